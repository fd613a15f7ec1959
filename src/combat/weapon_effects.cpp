// The weapon's feel and its missile target: the recoil recovery of the aiming head, the kick,
// slide return and spin of the gun's moving part, and the target lock.

#include <algorithm>

#include "combat/weapon.h"
#include "core/log.h"
#include "core/runtime.h"
#include "platform/input/input.h"

namespace sp {

namespace {
constexpr float kSpinSmoothTime = 0.5f;  // seconds
}  // namespace

void Weapon::RecoilRecovery() {
    const Vec3 rest = object().root().forward();
    if (!(initRecoilSpeed < recoilSpeed)) return;
    // The upward kick is added again on every step, so the aim first rises, then settles.
    newDirCam = Head->forward() + Vec3(0.f, recoilVertical * 0.5f, 0.f);
    const float w = std::clamp(initRecoilSpeed / recoilSpeed, 0.f, 1.f);
    const Vec3 d = newDirCam + (rest - newDirCam) * w;
    Head->set_rotation(look_rotation(d, kUp));
    initRecoilSpeed += runtime().time().delta_time();
}

void Weapon::MovableEffect() {
    if (!MovableModel) return;
    if (sliderDis > 0.f) {
        initSliderSpeed = 0.2f;
        reloadOffset = Vec3(0.f, 0.f, -sliderDis);
    }
    // The spin does not depend on the slide.
    if (sliderTorque > 0.f) currentTorque = sliderTorque;
}

void Weapon::SlideReturn() {
    GameObject* part = MovableModel.get();
    if (!(sliderDis > 0.f) || !part) return;
    const Vec3 rest = part->parent()->position();
    if (!(initSliderSpeed < sliderSpeed)) return;
    reloadOffsetWorld = object().transform_direction(reloadOffset);
    newPosMovable = part->position() + reloadOffsetWorld;
    const float w = std::clamp(initSliderSpeed / sliderSpeed, 0.f, 1.f);
    part->set_position(newPosMovable + (rest - newPosMovable) * w);
    initSliderSpeed += runtime().time().delta_time();
}

void Weapon::Spin() {
    GameObject* part = MovableModel.get();
    if (!(currentTorque > 0.f) || !part) return;
    part->rotate(Vec3(currentTorque, 0.f, 0.f));
    // Critically damped easing toward 0, without a speed limit.
    const float dt = runtime().time().delta_time();
    const float omega = 2.f / kSpinSmoothTime;
    const float x = omega * dt;
    const float k = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float c = currentTorque;
    const float t = (refVel + omega * c) * dt;
    refVel = (refVel - omega * t) * k;
    currentTorque = (c + t) * k;
    if (currentTorque <= 0.f) {
        currentTorque = 0.f;
        refVel = 0.f;
    }
}

void Weapon::LocateTarget() {
    if (!target) {
        cast(Head->position(), Head->forward(), lockDistance);
        if (hit) {
            GameObject& obj = *hit.hit_object();
            for (const std::string& tag : enemyTags) {
                if (obj.compare_tag(tag)) {
                    target = obj.ref();
                    log::info("Target Name: ", obj.name());
                    break;
                }
            }
        }
    }
    // Also right after a lock: the press in this very step wins.
    if (Input::of(runtime())->mouse_button_down(1)) target = ObjRef();
}

}  // namespace sp
