#pragma once
// A headless runtime with physics, audio and the actor components registered, and helpers
// for the small scenes the actor tests build.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "actors/register.h"
#include "core/log.h"
#include "core/runtime.h"
#include "expect_vec.h"
#include "physics_fixture.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"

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

    // Sound files are optional assets; the missing-clip notes are not what these tests check.
    LogCapture log_{true};

private:
    Audio* audio_;
};

// Horizontal distance between two points.
inline float flat_distance(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

}  // namespace sp::test
