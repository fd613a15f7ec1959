#include "frontend/locked_mission.h"

#include <cmath>

#include "core/log.h"
#include "core/runtime.h"

namespace sp {

namespace {
constexpr float kShakeHertz = 16.f;
constexpr float kTwoPi = 6.28318530718f;
}  // namespace

std::string LockedMission::why() const {
    return "CLEAR MISSION " + std::to_string(opened_by) + " FIRST";
}

float LockedMission::since_tap() const {
    return tapped_at_ < 0.0 ? -1.f
                            : static_cast<float>(runtime().time().unscaled_time() - tapped_at_);
}

float LockedMission::shake_offset() const {
    const float t = since_tap();
    if (t < 0.f || t >= kShakeSeconds) return 0.f;
    // A few quick swings that die away.
    return kShakePixels * std::sin(kTwoPi * kShakeHertz * t) * (1.f - t / kShakeSeconds);
}

void LockedMission::place(float dx) {
    if (auto* rect = object().get_component<UiRect>()) {
        rect->offset_min = rest_min_ + Vec2(dx, 0.f);
        rect->offset_max = rest_max_ + Vec2(dx, 0.f);
    }
}

void LockedMission::clear_message() {
    if (Text* t = message.get(); t && t->text == why()) t->text.clear();
}

void LockedMission::Tapped() {
    auto* rect = object().get_component<UiRect>();
    // Its place at rest is kept once, so taps in quick succession do not walk it away.
    if (rect && tapped_at_ < 0.0) {
        rest_min_ = rect->offset_min;
        rest_max_ = rect->offset_max;
    }
    tapped_at_ = runtime().time().unscaled_time();
    if (Text* t = message.get())
        t->text = why();
    else
        log::warn("LockedMission on \"", object().name(), "\": no message line to say \"", why(),
                  "\" on");
}

void LockedMission::update() {
    const float t = since_tap();
    if (t < 0.f) return;
    place(shake_offset());
    if (t >= kMessageSeconds) {
        clear_message();
        tapped_at_ = -1.0;
    }
}

void LockedMission::on_disable() {
    if (tapped_at_ < 0.0) return;
    place(0.f);
    clear_message();
    tapped_at_ = -1.0;
}

void LockedMission::describe(TypeBuilder<LockedMission>& t) {
    t.field("opened_by", &LockedMission::opened_by).range(1, 1000);
    t.field("message", &LockedMission::message);
    t.handler("Tapped", &LockedMission::Tapped);
}

}  // namespace sp
