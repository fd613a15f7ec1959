#pragma once
// Cameras: a perspective view from an object, looking along its forward axis. The main camera
// is the first active one on an object tagged "MainCamera".

#include "core/component.h"
#include "core/fields.h"
#include "core/math.h"

namespace sp {

struct Ray {
    Vec3 origin{0.f};
    Vec3 direction{0.f, 0.f, 1.f};  // unit length
};

class Camera final : public Component {
public:
    float field_of_view = 60.f;  // vertical, degrees
    float near_clip = 0.3f;
    float far_clip = 1000.f;
    int32_t depth = 0;  // cameras draw in rising depth; the deepest is drawn last, on top
    Vec3 background{0.45f, 0.6f, 0.8f};
    // The object layers this camera draws, one bit per layer (all by default). The held gun
    // sits on a layer of its own that only the gun camera draws, over the world.
    int32_t culling_mask = -1;
    // Whether a blast near it shakes its picture (the player's view does; the final shot's
    // camera holds still).
    bool takes_shakes = false;
    // A turn of the picture alone, which the renderer sets for a shake: the view matrix
    // carries it, while rays, screen points and with them the aim keep the camera's own axes.
    Quat view_turn = identity_rotation();

    bool draws_layer(int32_t layer) const {
        return layer >= 0 && layer < 32 && (static_cast<uint32_t>(culling_mask) >> layer & 1u);
    }

    // The main camera of the current runtime, or nullptr.
    static Camera* main();

    // The ray from the near plane through a viewport point ((0, 0) bottom left, (1, 1) top
    // right, (0.5, 0.5) the centre).
    Ray viewport_point_to_ray(Vec2 viewport) const;
    // A world point in screen pixels, origin bottom left; z is the distance in front of the
    // camera (negative behind it).
    Vec3 world_to_screen_point(Vec3 world) const;
    Vec2 world_to_viewport_point(Vec3 world) const;

    int pixel_width() const;
    int pixel_height() const;
    float aspect() const;
    // World to camera, camera looking along -z (GL style), turned by `view_turn`.
    Mat4 view_matrix() const;
    Mat4 projection_matrix() const;  // GL clip space

    static void describe(TypeBuilder<Camera>& t);
};

}  // namespace sp
