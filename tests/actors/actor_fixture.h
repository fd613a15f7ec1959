#pragma once
// A headless runtime with physics, audio and the actor components registered, and helpers
// for the small scenes the actor tests build.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "actors/register.h"
#include "physics_fixture.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/log.h"
#include "platform/runtime.h"

namespace sp::test {

inline constexpr float kFixedStep = static_cast<float>(GameTime::kFixedStep);

class ActorTest : public PhysicsTest {
protected:
    ActorTest() {
        register_audio_components();
        register_animation_components();
        register_actor_components();
        audio_ = &rt().add_service(std::make_unique<Audio>(rt()));
    }

    Audio& audio() { return *audio_; }

    // Runs frames of one fixed step each until `n` more fixed steps have run.
    void run_fixed_steps(uint64_t n) {
        const uint64_t target = rt().time().fixed_step_count() + n;
        for (uint64_t guard = 0; rt().time().fixed_step_count() < target && guard < 4 * n + 8;
             ++guard)
            rt().step_frame(kFixedStep);
        ASSERT_EQ(rt().time().fixed_step_count(), target);
    }

    // Sound files are optional assets; the missing-clip notes are not what these tests check.
    LogCapture log_{true};

private:
    Audio* audio_;
};

inline ::testing::AssertionResult near_vec(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
    if (glm::length(actual - expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << actual.x << ", " << actual.y << ", " << actual.z << "), want ("
           << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

inline ::testing::AssertionResult same_rotation(Quat actual, Quat expected,
                                                float tolerance = 1e-5f) {
    if (std::abs(glm::dot(actual, expected)) > 1.f - tolerance)
        return ::testing::AssertionSuccess();
    const Vec3 a = to_euler(actual), e = to_euler(expected);
    return ::testing::AssertionFailure() << "got Euler (" << a.x << ", " << a.y << ", " << a.z
                                         << "), want (" << e.x << ", " << e.y << ", " << e.z << ")";
}

// Horizontal distance between two points.
inline float flat_distance(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

}  // namespace sp::test
