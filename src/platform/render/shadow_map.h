#pragma once
// The sun's shadow: one depth map drawn from the sun over a box of the world around the eye,
// which the mesh shader compares each pixel against to leave the sun's light out where
// something stands between. The box is fitted to the camera each frame and moved in whole
// texels, so shadow edges stay put as the camera moves instead of crawling.

#include "core/math.h"
#include "platform/render/gl.h"

namespace sp {

// Half the side of the box the map covers, in metres, and how far it is pushed ahead of the
// eye: most of what the camera sees near enough for a shadow to read lies in front of it.
inline constexpr float kShadowHalfWidth = 35.f;
inline constexpr float kShadowPushAhead = 15.f;

// The sun's view and projection of the box for a map of `size` texels, a sun in direction
// `to_sun` (unit length) and an eye at `eye` looking along `forward`: world to clip space,
// -1 to 1 across the box on each axis. The box's centre moves in whole texels only.
Mat4 fit_shadow_box(Vec3 to_sun, Vec3 eye, Vec3 forward, int size);

// False for a unit shape placed by `model` that lies wholly beside the box `box` (as
// fit_shadow_box makes) as the sun sees it: its shadow cannot fall inside, so it need not be
// drawn into the map.
bool casts_into_shadow_box(const Mat4& box, const Mat4& model);

class ShadowMap {
public:
    ShadowMap();
    ~ShadowMap();
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    // Makes the map `size` texels square, or drops it for 0. Where this GL cannot draw depth
    // into a texture the map stays off, logged once, and ready() is false.
    void resize(int size);
    bool ready() const { return size_ > 0; }

    // Draws depth from the sun into the map for the box of fit_shadow_box, with its own
    // program in use: then the shapes that throw a shadow (MeshPass::cast_shadows), then
    // end(), which leaves the default framebuffer bound.
    void begin(Vec3 to_sun, Vec3 eye, Vec3 forward);
    // casts_into_shadow_box for this frame's box.
    bool may_cast(const Mat4& model) const;
    void end() const;

    // World to the map's texture coordinates (x, y) and depth (z), 0 to 1 inside the box.
    const Mat4& world_to_map() const { return world_to_map_; }
    GLuint texture() const { return texture_; }
    // A texel's side in metres: receivers look up the map this far off their surface, which
    // keeps a lit surface from shadowing itself.
    float texel_size() const { return 2.f * kShadowHalfWidth / static_cast<float>(size_); }

private:
    void release();

    GLuint program_ = 0, framebuffer_ = 0, texture_ = 0;
    GLint u_view_projection_ = -1;
    int size_ = 0;
    bool unsupported_ = false;  // reported once; no map from then on
    Mat4 view_projection_{1.f}, world_to_map_{1.f};
};

}  // namespace sp
