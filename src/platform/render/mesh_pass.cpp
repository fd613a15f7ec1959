#include "platform/render/mesh_pass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "core/runtime.h"
#include "platform/camera.h"
#include "platform/physics/physics.h"
#include "platform/render/meshes.h"
#include "platform/render/shadow_map.h"
#include "platform/render/texture_cache.h"
#include "platform/sky.h"

namespace sp {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// How bright a flash's light is against the sun's.
constexpr float kFlashStrength = 2.5f;

// The texture units: the colour, its normal map, the sun's shadow map.
constexpr GLint kColourUnit = 0, kNormalUnit = 1, kShadowUnit = 2;

// Attribute locations: the shape's vertex, then the instance's placement (a matrix takes four
// locations), colour and texture tile.
constexpr GLuint kPosition = 0, kNormal = 1, kUv = 2, kModel = 3, kColour = 7, kTile = 8;

// Normals turn by the cofactors of the placement: its inverse transpose up to scale, which a
// normalise removes, at three cross products a vertex instead of an inverse; it still gives a
// flat shape's face normal where one axis is scaled to nothing. A mirrored placement flips
// them back. A tiled face repeats its texture by its own extent: the unit box's faces and the
// plane run their u and v along the two axes across their normal.
const char* const kVertexShader = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in mat4 a_model;
layout(location = 7) in vec4 a_colour;
layout(location = 8) in float a_tile;
uniform mat4 u_view_projection;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_colour;
void main() {
    vec4 world = a_model * vec4(a_position, 1.0);
    mat3 m = mat3(a_model);
    mat3 cofactors = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    float handed = dot(m[0], cofactors[0]) < 0.0 ? -1.0 : 1.0;
    v_world = world.xyz;
    v_normal = handed * (cofactors * a_normal);
    v_uv = a_uv;
    if (a_tile > 0.0) {
        vec3 s = vec3(length(m[0]), length(m[1]), length(m[2]));
        vec2 extent = abs(a_normal.x) > 0.5 ? s.zy : (abs(a_normal.y) > 0.5 ? s.xz : s.xy);
        v_uv *= extent / a_tile;
    }
    v_colour = a_colour;
    gl_Position = u_view_projection * world;
}
)";

// Lit in linear light: the colour and texture decoded from sRGB (squared: gamma 2 is near
// enough and far cheaper per pixel than a power), the sun's diffuse plus a hemisphere of
// ambient (the sky's from above, the ground's bounce from below), a filmic curve that rolls
// bright walls off instead of clipping them, then encoded back. Distance fog mixes
// toward the horizon colour after that, so far walls meet the sky behind them exactly.
// With surface detail on, a surface takes its normal from its normal map and shows the sun's
// highlight as wide and faint as its roughness (the map's alpha) makes it; a surface without a
// map has a flat, matte one. The sun's shadow map takes the sun's diffuse share away (the
// ambient stays), and the nearest gun flashes add a short warm light falling off over a few
// metres. Surface detail and the shadow's look-ups are compiled in only when SURFACE_DETAIL
// and SUN_SHADOWS are defined: a software renderer pays for both sides of a branch, so a
// quality without them draws with a program that has none.
const char* const kFragmentShader = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D u_texture;
uniform vec3 u_to_sun;
uniform vec3 u_sun_light;
uniform vec3 u_sky_light;
uniform vec3 u_ground_light;
uniform vec3 u_eye;
uniform vec3 u_fog_colour;
uniform float u_fog_density;
uniform sampler2D u_normal_map;
uniform highp sampler2DShadow u_shadow_map;
uniform mat4 u_world_to_shadow;
uniform float u_shadow_offset;
uniform float u_shadow_texel;
uniform int u_flash_count;
uniform vec4 u_flash_position[4];
uniform vec3 u_flash_light[4];
out vec4 o_colour;
vec3 filmic(vec3 x) {
    return clamp(x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}
// The meshes carry no tangents: the directions the normal map is drawn along (u, v) come per
// pixel from how the world position and the uv change across the screen, solved for the
// change of position per unit of u and of v (so the screen's own handedness cancels out).
// Each is made unit length on its own, so a texture stretched over a long wall keeps its
// relief.
vec3 mapped_normal(vec3 n, vec4 map) {
    vec3 dp_x = dFdx(v_world), dp_y = dFdy(v_world);
    vec2 duv_x = dFdx(v_uv), duv_y = dFdy(v_uv);
    float side = sign(duv_x.x * duv_y.y - duv_x.y * duv_y.x);
    vec3 t = side * (dp_x * duv_y.y - dp_y * duv_x.y);
    vec3 b = side * (dp_y * duv_x.x - dp_x * duv_y.x);
    t -= n * dot(n, t);
    b -= n * dot(n, b);
    t *= inversesqrt(max(dot(t, t), 1e-30));
    b *= inversesqrt(max(dot(b, b), 1e-30));
    vec3 m = map.xyz * 2.0 - 1.0;
    return normalize(t * m.x + b * m.y + n * m.z);
}
// Blinn-Phong, normalised so a narrow highlight is a bright one; a matte surface (roughness 1)
// shows none. Only where the face itself looks at the sun: a bump cannot catch light through
// the wall.
float highlight(vec3 n, vec3 face, float roughness) {
    vec3 half_way = normalize(normalize(u_eye - v_world) + u_to_sun);
    float a = roughness * roughness;
    float power = clamp(2.0 / (a * a + 1e-4) - 2.0, 1.0, 512.0);
    float lit = step(0.0, dot(face, u_to_sun)) * max(dot(n, u_to_sun), 0.0);
    return 0.15 * (1.0 - roughness) * (power + 8.0) / 25.13 *
           pow(max(dot(n, half_way), 0.0), power) * lit;
}
// The share of the sun reaching the point: four filtered look-ups half a texel apart (each
// blends four texels' comparisons) for a soft edge, looked up a little off the surface so it
// does not shadow itself, and faded out toward the map's edges.
float sun_visibility(vec3 world, vec3 n) {
#ifndef SUN_SHADOWS
    return 1.0;
#else
    vec3 p = (u_world_to_shadow * vec4(world + n * u_shadow_offset, 1.0)).xyz;
    vec2 edge = abs(p.xy - 0.5) * 2.0;
    float fade = smoothstep(0.85, 1.0, max(edge.x, edge.y));
    if (fade >= 1.0 || p.z >= 1.0) return 1.0;
    float d = 0.5 * u_shadow_texel;
    float lit = texture(u_shadow_map, vec3(p.xy + vec2(-d, -d), p.z)) +
                texture(u_shadow_map, vec3(p.xy + vec2(d, -d), p.z)) +
                texture(u_shadow_map, vec3(p.xy + vec2(-d, d), p.z)) +
                texture(u_shadow_map, vec3(p.xy + vec2(d, d), p.z));
    return mix(0.25 * lit, 1.0, fade);
#endif
}
// Each flash lights what faces it, falling off smoothly to nothing at its reach (w): nearly
// whole over the first metre, so the ground under a gun held at the shoulder still catches it.
vec3 flash_light(vec3 world, vec3 n) {
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        if (i >= u_flash_count) break;
        vec3 to_flash = u_flash_position[i].xyz - world;
        float dist = length(to_flash);
        float share = dist / u_flash_position[i].w;
        float falloff = clamp(1.0 - share * share, 0.0, 1.0);
        float facing = max(dot(n, to_flash / max(dist, 0.001)), 0.0);
        sum += u_flash_light[i] * (falloff * falloff * facing);
    }
    return sum;
}
void main() {
    vec4 base = v_colour * texture(u_texture, v_uv);
    vec3 n = normalize(v_normal);
    float shine = 0.0;
#ifdef SURFACE_DETAIL
    vec4 map = texture(u_normal_map, v_uv);
    vec3 face = n;
    n = mapped_normal(face, map);
    shine = highlight(n, face, map.a);
#endif
    float diffuse = max(dot(n, u_to_sun), 0.0) * sun_visibility(v_world, n);
    vec3 light = mix(u_ground_light, u_sky_light, 0.5 + 0.5 * n.y) + diffuse * u_sun_light +
                 flash_light(v_world, n);
    vec3 lit = sqrt(filmic(base.rgb * base.rgb * light + shine * u_sun_light));
    float fog = 1.0 - exp(-u_fog_density * length(v_world - u_eye));
    o_colour = vec4(mix(lit, u_fog_colour, clamp(fog, 0.0, 1.0)), base.a);
}
)";

// Level geometry that has colliders but no MeshRenderer still shows, in plain grey.
constexpr Vec4 kColliderColour{0.7f, 0.7f, 0.7f, 1.f};

void collect_colliders(const GameObject& obj, std::vector<DrawItem>& out) {
    const Mat4 placement = obj.local_to_world();
    for (const auto& c : obj.components()) {
        auto* col = dynamic_cast<const Collider*>(c.get());
        if (!col || !col->enabled() || col->is_trigger) continue;
        Mat4 m = glm::translate(placement, col->center);
        if (auto* box = dynamic_cast<const BoxCollider*>(col)) {
            out.push_back(
                {glm::scale(m, box->size), MeshShape::box, kColliderColour, nullptr, obj.layer()});
        } else if (auto* ball = dynamic_cast<const SphereCollider*>(col)) {
            out.push_back({glm::scale(m, Vec3(2.f * ball->radius)), MeshShape::sphere,
                           kColliderColour, nullptr, obj.layer()});
        } else if (auto* cap = dynamic_cast<const CapsuleCollider*>(col)) {
            // The unit capsule runs along y; turn it onto the collider's axis.
            if (cap->direction == Axis::x)
                m = glm::rotate(m, 0.5f * kPi, Vec3(0.f, 0.f, 1.f));
            else if (cap->direction == Axis::z)
                m = glm::rotate(m, 0.5f * kPi, Vec3(1.f, 0.f, 0.f));
            const float d = 2.f * cap->radius;
            out.push_back({glm::scale(m, Vec3(d, 0.5f * std::max(cap->height, d), d)),
                           MeshShape::capsule, kColliderColour, nullptr, obj.layer()});
        }
    }
}

// True when the object or something under it was drawn as a mesh. Colliders show in grey only
// where nothing dresses them: a soldier's capsule under its modelled body stays unseen.
bool collect_items(const GameObject& obj, std::vector<DrawItem>& out) {
    if (!obj.active_in_hierarchy()) return false;
    bool drawn = false;
    for (const MeshRenderer* m : obj.get_components<MeshRenderer>()) {
        if (!m->enabled()) continue;
        const bool flat_faces = m->shape == MeshShape::box || m->shape == MeshShape::plane;
        out.push_back({m->model_matrix(), m->shape, m->colour, &m->texture.name, obj.layer(),
                       flat_faces ? std::max(m->tile, 0.f) : 0.f});
        drawn = true;
    }
    for (const GameObject* child : obj.children()) drawn = collect_items(*child, out) || drawn;
    if (!drawn) collect_colliders(obj, out);
    return drawn;
}

}  // namespace

void collect_draw_items(const Runtime& rt, std::vector<DrawItem>& out) {
    for (const GameObject* root : rt.roots()) collect_items(*root, out);
}

MeshPass::MeshPass() {
    build_programs();
    glGenBuffers(1, &instance_vbo_);
    build_meshes();
}

MeshPass::~MeshPass() {
    for (GpuMesh& m : meshes_) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        glDeleteVertexArrays(1, &m.vao);
    }
    glDeleteBuffers(1, &instance_vbo_);
    for (const Program& p : programs_) glDeleteProgram(p.id);
}

void MeshPass::build_programs() {
    for (size_t v = 0; v < programs_.size(); ++v) {
        const bool detail = (v & kDetailVariant) != 0, shadows = (v & kShadowVariant) != 0;
        const std::string fragment = std::string(detail ? "#define SURFACE_DETAIL\n" : "") +
                                     (shadows ? "#define SUN_SHADOWS\n" : "") + kFragmentShader;
        Program& p = programs_[v];
        p.id = gl::link_program(kVertexShader, fragment.c_str(), "mesh");
        auto at = [&](const char* n) { return glGetUniformLocation(p.id, n); };
        p.u_view_projection = at("u_view_projection");
        p.u_to_sun = at("u_to_sun");
        p.u_sun_light = at("u_sun_light");
        p.u_sky_light = at("u_sky_light");
        p.u_ground_light = at("u_ground_light");
        p.u_eye = at("u_eye");
        p.u_fog_colour = at("u_fog_colour");
        p.u_fog_density = at("u_fog_density");
        p.u_world_to_shadow = at("u_world_to_shadow");
        p.u_shadow_offset = at("u_shadow_offset");
        p.u_shadow_texel = at("u_shadow_texel");
        p.u_flash_count = at("u_flash_count");
        p.u_flash_position = at("u_flash_position");
        p.u_flash_light = at("u_flash_light");
        // The samplers' units never change.
        glUseProgram(p.id);
        glUniform1i(at("u_texture"), kColourUnit);
        glUniform1i(at("u_normal_map"), kNormalUnit);
        glUniform1i(at("u_shadow_map"), kShadowUnit);
    }
    glUseProgram(0);
}

void MeshPass::build_meshes() {
    for (size_t i = 0; i < meshes_.size(); ++i) {
        const MeshData data = build_mesh(static_cast<MeshShape>(i));
        GpuMesh& m = meshes_[i];
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &m.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
        const auto vertex_attribute = [&](GLuint location, GLint size, size_t offset) {
            glEnableVertexAttribArray(location);
            glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(offset));
        };
        vertex_attribute(kPosition, 3, offsetof(MeshVertex, position));
        vertex_attribute(kNormal, 3, offsetof(MeshVertex, normal));
        vertex_attribute(kUv, 2, offsetof(MeshVertex, uv));
        glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
        for (GLuint l = kModel; l <= kTile; ++l) {
            glEnableVertexAttribArray(l);
            glVertexAttribDivisor(l, 1);
        }
        point_instances(0);
        m.count = static_cast<GLsizei>(data.indices.size());
    }
    glBindVertexArray(0);
}

// GL ES 3.0 has no draw that starts at an instance, so each batch points the attributes at
// its first one instead.
void MeshPass::point_instances(size_t first) const {
    const auto stride = static_cast<GLsizei>(sizeof(Instance));
    const size_t base = first * sizeof(Instance);
    for (GLuint column = 0; column < 4; ++column)
        glVertexAttribPointer(kModel + column, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(Instance, model) +
                                                      column * sizeof(Vec4)));
    glVertexAttribPointer(kColour, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(Instance, colour)));
    glVertexAttribPointer(kTile, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(Instance, tile)));
}

void MeshPass::set_light(const Program& p, const Camera& cam, const Sky& sky, Vec3 fog_colour,
                         const MeshLighting& lighting) const {
    const Mat4 view_projection = cam.projection_matrix() * cam.view_matrix();
    glUniformMatrix4fv(p.u_view_projection, 1, GL_FALSE, glm::value_ptr(view_projection));
    glUniform3fv(p.u_to_sun, 1, glm::value_ptr(sky.to_sun()));
    // Light from the whole dome, not the deep blue overhead alone, and only half its tint:
    // walls in the shade look cool, not painted blue.
    const Vec3 dome = 0.5f * (sky.zenith + sky.horizon);
    const float dome_grey = glm::dot(dome, Vec3(0.2126f, 0.7152f, 0.0722f));
    const Vec3 sky_light = glm::mix(Vec3(dome_grey), dome, 0.5f);
    // The light's strengths in linear terms, decoded here once rather than per pixel.
    const auto decoded = [](Vec3 c, float strength) { return strength * c * c; };
    glUniform3fv(p.u_sun_light, 1, glm::value_ptr(decoded(sky.sun_colour, 1.5f)));
    glUniform3fv(p.u_sky_light, 1, glm::value_ptr(decoded(sky_light, 1.1f)));
    glUniform3fv(p.u_ground_light, 1, glm::value_ptr(decoded(sky.ground, 1.1f)));
    glUniform3fv(p.u_eye, 1, glm::value_ptr(cam.object().position()));
    glUniform3fv(p.u_fog_colour, 1, glm::value_ptr(fog_colour));
    glUniform1f(p.u_fog_density, 0.004f);

    if (const ShadowMap* map = lighting.shadow) {
        glUniformMatrix4fv(p.u_world_to_shadow, 1, GL_FALSE, glm::value_ptr(map->world_to_map()));
        glUniform1f(p.u_shadow_offset, 1.5f * map->texel_size());
        glUniform1f(p.u_shadow_texel, map->texel_size() / (2.f * kShadowHalfWidth));
        glActiveTexture(GL_TEXTURE0 + kShadowUnit);
        gl::bind_texture(map->texture());
    }
    std::array<Vec4, kFlashLights> positions{};
    std::array<Vec3, kFlashLights> colours{};
    const size_t flashes = std::min(lighting.flashes.size(), kFlashLights);
    for (size_t i = 0; i < flashes; ++i) {
        const EffectLight& f = lighting.flashes[i];
        positions[i] = Vec4(f.position, f.range);
        colours[i] = kFlashStrength * f.colour * f.colour;  // decoded to linear light
    }
    glUniform1i(p.u_flash_count, static_cast<GLint>(flashes));
    glUniform4fv(p.u_flash_position, static_cast<GLsizei>(kFlashLights),
                 glm::value_ptr(positions[0]));
    glUniform3fv(p.u_flash_light, static_cast<GLsizei>(kFlashLights), glm::value_ptr(colours[0]));
}

void MeshPass::upload_sorted(const std::vector<DrawItem>& items) {
    std::sort(sorted_.begin(), sorted_.end(), [](const Sorted& a, const Sorted& b) {
        return a.key != b.key ? a.key < b.key : a.item < b.item;
    });
    instances_.clear();
    for (const Sorted& s : sorted_) {
        const DrawItem& item = items[s.item];
        instances_.push_back({item.model, item.colour, item.tile});
    }
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)),
                 instances_.data(), GL_STREAM_DRAW);
}

template <class BeginBatch>
void MeshPass::draw_sorted(const std::vector<DrawItem>& items, BeginBatch begin_batch) {
    int bound_shape = -1;
    for (size_t first = 0; first < sorted_.size();) {
        const Sorted& head = sorted_[first];
        size_t end = first + 1;
        while (end < sorted_.size() && sorted_[end].key == head.key &&
               (head.key >> 63) == 0)
            ++end;
        const MeshShape shape = items[head.item].shape;
        const GpuMesh& mesh = meshes_[static_cast<size_t>(shape)];
        if (static_cast<int>(shape) != bound_shape) {
            gl::bind_vertex_array(mesh.vao);
            bound_shape = static_cast<int>(shape);
        }
        point_instances(first);
        begin_batch(head);
        gl::draw_elements_instanced(mesh.count, GL_UNSIGNED_INT,
                                    static_cast<GLsizei>(end - first));
        first = end;
    }
}

void MeshPass::draw(const Camera& cam, const Sky& sky, Vec3 fog_colour,
                    const std::vector<DrawItem>& items, TextureCache& textures,
                    const MeshLighting& lighting) {
    sorted_.clear();
    for (size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        if (!cam.draws_layer(item.layer)) continue;
        // A colour texture has one normal map: batches of one texture share it too.
        const SurfaceTextures surface = textures.surface(item.texture);
        // Opaque items by shape, then texture; see-through ones after all of them, one at a
        // time in the scene's order, for blending.
        const bool see_through = item.colour.a < 1.f;
        const uint64_t key = see_through ? (uint64_t{1} << 63)
                                         : (static_cast<uint64_t>(item.shape) << 32) |
                                               surface.colour;
        sorted_.push_back({key, static_cast<uint32_t>(i), surface.colour, surface.normal});
    }
    if (sorted_.empty()) return;
    upload_sorted(items);

    const size_t variant = (lighting.surface_detail ? kDetailVariant : 0) |
                           (lighting.shadow ? kShadowVariant : 0);
    const Program& program = programs_[variant];
    glUseProgram(program.id);
    set_light(program, cam, sky, fog_colour, lighting);
    GLuint bound_texture = 0;
    draw_sorted(items, [&](const Sorted& batch) {
        if (batch.texture == bound_texture) return;
        if (lighting.surface_detail) {
            glActiveTexture(GL_TEXTURE0 + kNormalUnit);
            gl::bind_texture(batch.normal_map);
        }
        glActiveTexture(GL_TEXTURE0 + kColourUnit);
        gl::bind_texture(batch.texture);
        bound_texture = batch.texture;
    });
}

void MeshPass::cast_shadows(ShadowMap& map, const Camera& main,
                            const std::vector<DrawItem>& items) {
    // By shape alone: depth needs no texture. The held gun, on its own camera, throws none.
    sorted_.clear();
    for (size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        if (!main.draws_layer(item.layer) || !map.may_cast(item.model)) continue;
        sorted_.push_back({static_cast<uint64_t>(item.shape) << 32, static_cast<uint32_t>(i), 0, 0});
    }
    if (sorted_.empty()) return;
    upload_sorted(items);
    draw_sorted(items, [](const Sorted&) {});
}

}  // namespace sp
