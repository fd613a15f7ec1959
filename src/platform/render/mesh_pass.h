#pragma once
// The lit world: every MeshRenderer of the scene (and the colliders nothing dresses, in grey),
// drawn through a camera. Items are sorted by shape and texture, and each run of like items is
// one instanced draw: a map of a few hundred boxes costs a few dozen draw calls, not hundreds.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/math.h"
#include "platform/render/gl.h"
#include "platform/render/mesh_renderer.h"

namespace sp {

class Camera;
class Runtime;
class Sky;
class TextureCache;

// One shape to draw, from a MeshRenderer or standing in for a collider.
struct DrawItem {
    Mat4 model;
    MeshShape shape;
    Vec4 colour;
    const std::string* texture;  // may be null
    int32_t layer;
    float tile = 0.f;  // as MeshRenderer's
};

// Every shape the scene shows, in the order of its objects.
void collect_draw_items(const Runtime& rt, std::vector<DrawItem>& out);

class MeshPass {
public:
    MeshPass();
    ~MeshPass();
    MeshPass(const MeshPass&) = delete;
    MeshPass& operator=(const MeshPass&) = delete;

    // Draws the items `cam` shows, lit by `sky`, fading into `fog_colour` with distance.
    // Opaque items go in batches of one shape and texture; see-through ones after them, in
    // their own order.
    void draw(const Camera& cam, const Sky& sky, Vec3 fog_colour,
              const std::vector<DrawItem>& items, TextureCache& textures);

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
    };
    // What each instance carries to the vertex shader.
    struct Instance {
        Mat4 model;
        Vec4 colour;
        float tile;
    };
    struct Sorted {
        uint64_t key;
        uint32_t item;
        GLuint texture;
    };

    void build_program();
    void build_meshes();
    void set_light(const Camera& cam, const Sky& sky, Vec3 fog_colour) const;
    // Points the per-instance attributes of the bound vertex array at instance `first`.
    void point_instances(size_t first) const;

    GLuint program_ = 0, instance_vbo_ = 0;
    GLint u_view_projection_ = -1, u_texture_ = -1, u_to_sun_ = -1, u_sun_light_ = -1,
          u_sky_light_ = -1, u_ground_light_ = -1, u_eye_ = -1, u_fog_colour_ = -1,
          u_fog_density_ = -1;
    std::array<GpuMesh, 5> meshes_;
    // Kept between frames so drawing allocates nothing once they have grown.
    std::vector<Sorted> sorted_;
    std::vector<Instance> instances_;
};

}  // namespace sp
