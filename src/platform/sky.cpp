#include "platform/sky.h"

#include <glm/geometric.hpp>

namespace sp {

Vec3 Sky::to_sun() const {
    const float length = glm::length(sun_direction);
    if (length > 1e-6f) return sun_direction / length;
    return glm::normalize(Sky().sun_direction);
}

void Sky::describe(TypeBuilder<Sky>& t) {
    t.field("zenith", &Sky::zenith);
    t.field("horizon", &Sky::horizon);
    t.field("ground", &Sky::ground);
    t.field("sun_colour", &Sky::sun_colour);
    t.field("sun_direction", &Sky::sun_direction);
}

}  // namespace sp
