#pragma once
// SmoothFollow is the action camera of the final shot. When it takes the object tagged "Bot"
// (the shot) it looks along the shot's flight for what the shot will strike. With something
// there it frames both: it rides beside and behind the shot looking at the struck point, and
// once the shot is gone it circles that spot slowly and nearly level until it is switched
// off; a wall (not a soldier) between the camera and the shot, or the spot once the shot is
// gone, pulls the camera in. With nothing on the path it is a chase camera: from behind and
// above, turning with damping toward the target's heading and easing toward its height.
// 0.22 s after it starts, and again after each later enable, it stiffens its damping and
// puts the time scale back to 1, which ends the final shot's slow motion.

#include <optional>

#include "core/component.h"
#include "core/fields.h"
#include "core/math.h"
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
    // Framing a shot with a struck point: metres behind the shot along its flight, to its
    // right and above its path.
    float frameBack = 2.5f;
    float frameSide = 1.2f;
    float frameRise = 0.5f;
    // Circling the struck point after the shot: the radius and height above the point it
    // eases to, and degrees per real second.
    float orbitDistance = 6.f;
    float orbitHeight = 0.6f;
    float orbitSpeed = 12.f;

    // The point the shot will strike, found when the shot is taken; nullopt for a chase.
    const std::optional<Vec3>& focus() const { return focus_; }

    static void describe(TypeBuilder<SmoothFollow>& t);

protected:
    void on_create() override;
    void on_enable() override;
    void start() override;
    void late_update() override;

private:
    // Takes the first active "Bot" as the target, looks for what it will strike and starts
    // Chnage.
    void follow_bot();
    Routine Chnage();
    void chase(const GameObject& shot, float dt);
    void frame_shot(const GameObject& shot);
    void circle_focus();
    // `wanted` moved toward `from` to just short of the first piece of level geometry between
    // them, looking from `start` metres out from `from`.
    Vec3 clear_of_walls(Vec3 from, Vec3 wanted, float start) const;
    // Puts the camera at `at`, held back from walls toward `anchor`, looking at the focus.
    void place(Vec3 anchor, Vec3 at, float start);

    std::optional<Vec3> focus_;
    bool circling_ = false;     // the shot is gone: circling the focus
    float orbit_angle_ = 0.f;   // degrees about the focus, from +z toward +x
    float orbit_radius_ = 0.f;  // flat distance from the focus
    float orbit_rise_ = 0.f;    // height above the focus
};

}  // namespace sp
