#pragma once
// The lit world: every MeshRenderer of the scene (and the colliders nothing dresses, in grey),
// drawn through a camera. Items are sorted by shape and texture, and each run of like items is
// one instanced draw: a map of a few hundred boxes costs a few dozen draw calls, not hundreds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/math.h"
#include "platform/render/effects.h"
#include "platform/render/gl.h"
#include "platform/render/mesh_renderer.h"

namespace sp {

class Camera;
class Runtime;
class ShadowMap;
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

// The flashes whose light the mesh shader adds: as many as its arrays hold.
inline constexpr size_t kFlashLights = 4;

// How this frame lights the meshes beyond the sky's colours.
struct MeshLighting {
    bool surface_detail = true;        // normal maps and the sun's highlights
    const ShadowMap* shadow = nullptr;  // the sun's shadow map, drawn this frame; none: unshadowed
    std::span<const EffectLight> flashes;  // nearest first; past kFlashLights are left out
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
              const std::vector<DrawItem>& items, TextureCache& textures,
              const MeshLighting& lighting);
    // Draws the depth of the items `main` shows into the sun's map, between its begin() and
    // end(); shapes whose shadow cannot fall in its box are left out.
    void cast_shadows(ShadowMap& map, const Camera& main, const std::vector<DrawItem>& items);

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
        GLuint texture, normal_map;
    };

    // One program for each of: with surface detail or not, with the sun's shadows or not.
    static constexpr size_t kDetailVariant = 1, kShadowVariant = 2;
    struct Program {
        GLuint id = 0;
        GLint u_view_projection = -1, u_to_sun = -1, u_sun_light = -1, u_sky_light = -1,
              u_ground_light = -1, u_eye = -1, u_fog_colour = -1, u_fog_density = -1,
              u_world_to_shadow = -1, u_shadow_offset = -1, u_shadow_texel = -1,
              u_flash_count = -1, u_flash_position = -1, u_flash_light = -1;
    };

    void build_programs();
    void build_meshes();
    void set_light(const Program& p, const Camera& cam, const Sky& sky, Vec3 fog_colour,
                   const MeshLighting& lighting) const;
    // Sorts sorted_ by key and puts its items' instances in the instance buffer.
    void upload_sorted(const std::vector<DrawItem>& items);
    // One instanced draw per run of equal keys (see-through items one by one), calling
    // `begin_batch(first item of the run)` before each.
    template <class BeginBatch>
    void draw_sorted(const std::vector<DrawItem>& items, BeginBatch begin_batch);
    // Points the per-instance attributes of the bound vertex array at instance `first`.
    void point_instances(size_t first) const;

    std::array<Program, 4> programs_;
    GLuint instance_vbo_ = 0;
    std::array<GpuMesh, 5> meshes_;
    // Kept between frames so drawing allocates nothing once they have grown.
    std::vector<Sorted> sorted_;
    std::vector<Instance> instances_;
};

}  // namespace sp
