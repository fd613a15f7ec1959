#include "platform/render/view_shake.h"

#include <algorithm>
#include <cmath>

#include "core/game_object.h"
#include "core/runtime.h"
#include "platform/camera.h"

namespace sp {

namespace {

constexpr float kDegToRad = 3.14159265358979323846f / 180.f;
// Shakes a second about each axis: quick, and apart so the picture does not sway in a line.
constexpr float kYawRate = 2.f * 3.14159265358979323846f * 13.f;
constexpr float kPitchRate = 2.f * 3.14159265358979323846f * 17.f;

float game_time_of(const Component& c) { return c.runtime().time().time(); }

}  // namespace

float ViewShake::amount_at(Vec3 eye) const {
    if (reach <= 0.f || duration <= 0.f) return 0.f;
    const float near = std::max(0.f, 1.f - glm::length(eye - object().position()) / reach);
    const float young =
        std::max(0.f, 1.f - (game_time_of(*this) - started_at_) / duration);
    // Squared: strong close by and at first, then dying away smoothly.
    return strength * near * near * young * young;
}

void ViewShake::on_enable() { started_at_ = game_time_of(*this); }

void ViewShake::describe(TypeBuilder<ViewShake>& t) {
    t.field("strength", &ViewShake::strength);
    t.field("reach", &ViewShake::reach);
    t.field("duration", &ViewShake::duration);
}

Quat view_shake_turn(const Runtime& rt, const Camera& camera) {
    // A paused game holds its picture still rather than frozen mid-swing.
    if (!camera.takes_shakes || rt.time().paused()) return identity_rotation();
    const Vec3 eye = camera.object().position();
    const float now = rt.time().time();
    float yaw = 0.f, pitch = 0.f;
    for (const ViewShake* shake : rt.live<ViewShake>()) {
        const float amount = shake->amount_at(eye) * kDegToRad;
        if (amount <= 0.f) continue;
        yaw += amount * std::sin(now * kYawRate);
        pitch += amount * std::sin(now * kPitchRate + 1.f);
    }
    if (yaw == 0.f && pitch == 0.f) return identity_rotation();
    return glm::angleAxis(yaw, kUp) * glm::angleAxis(pitch, kRight);
}

}  // namespace sp
