#pragma once
// A blast's kick to the view: cameras that take shakes (the player's) show their picture
// turned a little, back and forth, while a blast near them is young. Only the picture
// moves: the camera's object, its rays and with them the aim and the autopilot keep their
// axes, so the game plays the same.

#include "core/component.h"
#include "core/fields.h"
#include "core/math.h"

namespace sp {

class Camera;
class Runtime;

class ViewShake final : public Component {
public:
    float strength = 1.5f;  // degrees of turn at the blast's centre as it starts
    float reach = 15.f;     // metres from the blast at which the shake has died away
    float duration = 0.4f;  // seconds of game time it lasts

    // Degrees of turn it gives a camera at `eye` now: falling off with the distance to 0 at
    // `reach` and with the time to 0 at `duration`.
    float amount_at(Vec3 eye) const;

    static void describe(TypeBuilder<ViewShake>& t);

protected:
    void on_enable() override;

private:
    float started_at_ = 0.f;
};

// The turn of `camera`'s picture from every shake near it now; none for a camera that does
// not take shakes (the final shot's) or while the game is paused.
Quat view_shake_turn(const Runtime& rt, const Camera& camera);

}  // namespace sp
