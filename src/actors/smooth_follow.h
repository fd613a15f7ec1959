#pragma once
// SmoothFollow is the chase camera of the final shot: it follows the object tagged "Bot" from
// behind and above, turning with damping toward the target's heading and easing toward its
// height. 0.22 s after it starts, and again after each later enable, it stiffens its damping
// and puts the time scale back to 1, which ends the final shot's slow motion.

#include "core/component.h"
#include "core/fields.h"
#include "core/routine.h"

namespace sp {

// Interpolates from `from` toward `to` (degrees) by `t` clamped to 0..1, the shorter way
// round: the difference is wrapped to (-180, 180] first. The result is not wrapped.
float lerp_angle(float from, float to, float t);

class SmoothFollow final : public Component {
public:
    ObjRef target;  // found at start and at each later enable
    float distance = 10.f;
    float height = 5.f;
    float heightDamping = 2.f;
    float rotationDamping = 3.f;

    static void describe(TypeBuilder<SmoothFollow>& t);

protected:
    void on_create() override;
    void on_enable() override;
    void start() override;
    void late_update() override;

private:
    // Takes the first active "Bot" as the target and starts Chnage.
    void follow_bot();
    Routine Chnage();
};

}  // namespace sp
