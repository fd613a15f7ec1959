#pragma once
// The sky behind the world: one screen-filling triangle on the far plane, drawn after the
// opaque meshes (depth tested, so only where they left the background) and before the
// blended effects, without writing depth.

#include "core/math.h"
#include "platform/render/gl.h"

namespace sp {

class Sky;

class SkyPass {
public:
    SkyPass();
    ~SkyPass();
    SkyPass(const SkyPass&) = delete;
    SkyPass& operator=(const SkyPass&) = delete;

    // Paints `sky` as seen through `view_projection` from `eye`.
    void draw(const Sky& sky, const Mat4& view_projection, Vec3 eye) const;

private:
    GLuint program_ = 0, vao_ = 0;
    GLint u_inverse_view_projection_ = -1, u_eye_ = -1, u_zenith_ = -1, u_horizon_ = -1,
          u_sun_colour_ = -1, u_to_sun_ = -1;
};

}  // namespace sp
