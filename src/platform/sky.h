#pragma once
// A scene's sky, on its camera's object: the colours the renderer paints behind everything
// (a gradient from the horizon up to the zenith, a sun disc with its glow) and lights the
// world with (the sun from its direction, the sky from above, the ground's bounce from below).
// Far walls fade into the horizon colour. Colours are as seen on screen (sRGB). A camera
// without a sky shows its flat background, and the meshes take the default sky's light.

#include "core/component.h"
#include "core/fields.h"
#include "core/math.h"

namespace sp {

class Sky final : public Component {
public:
    Vec3 zenith{0.3f, 0.48f, 0.78f};
    Vec3 horizon{0.72f, 0.8f, 0.88f};
    Vec3 ground{0.42f, 0.4f, 0.36f};  // the light thrown back up from the ground
    Vec3 sun_colour{1.f, 0.95f, 0.85f};
    Vec3 sun_direction{0.3f, 0.8f, -0.5f};  // toward the sun; need not be unit length

    // Unit length; the default direction when `sun_direction` has none.
    Vec3 to_sun() const;

    static void describe(TypeBuilder<Sky>& t);
};

}  // namespace sp
