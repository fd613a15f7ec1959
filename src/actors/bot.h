#pragma once
// Bot hovers a rigid body on thrusters: each pushes along its up axis, harder the closer the
// ground under it. The body falls without air drag until it first drops below the parachute
// height, where the drag it was given in the scene comes back.

#include <vector>

#include "core/component.h"
#include "core/fields.h"

namespace sp {

class Bot final : public Component {
public:
    float thrusterStrength = 0.f;
    float thrusterDistance = 0.f;  // reach of each thruster's ground probe
    float additionalMass = 0.f;    // added to the body's mass when the thrust is scaled
    float parachuteHeight = 50.f;  // world height
    std::vector<ObjRef> thrusters;

    // The body's drag from the scene, restored below the parachute height.
    float scene_drag() const { return tempDrag; }

    static void describe(TypeBuilder<Bot>& t);

protected:
    void start() override;
    void fixed_update() override;

private:
    float tempDrag = 0.f;
};

}  // namespace sp
