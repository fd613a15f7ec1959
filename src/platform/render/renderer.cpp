#include "platform/render/renderer.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <unordered_map>

#include "core/game_time.h"
#include "core/gui.h"
#include "core/log.h"
#include "core/runtime.h"
#include "platform/camera.h"
#include "platform/graphics_quality.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/effects.h"
#include "platform/render/gl.h"
#include "platform/render/meshes.h"
#include "platform/render/scaled_view.h"
#include "platform/render/shadow_map.h"
#include "platform/render/sky_pass.h"
#include "platform/render/ui_draw.h"
#include "platform/save_notice.h"
#include "platform/sky.h"
#include "platform/ui/cover.h"
#include "platform/ui/focus.h"
#include "platform/ui/pointer.h"
#include "platform/ui/ui.h"

namespace sp {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr int kShapeCount = 5;
// The flashes whose light the mesh shader adds (as many as its arrays hold), and how bright a
// flash's light is against the sun's.
constexpr size_t kFlashLights = 4;
constexpr float kFlashStrength = 2.5f;

const char* const kVertexShader = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_model;
uniform mat4 u_view_projection;
uniform mat3 u_normal_matrix;
out vec3 v_world;
out vec3 v_normal;
out vec2 v_uv;
void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    v_world = world.xyz;
    v_normal = u_normal_matrix * a_normal;
    v_uv = a_uv;
    gl_Position = u_view_projection * world;
}
)";

// Lit in linear light: the colour and texture decoded from sRGB (squared: gamma 2 is near
// enough and far cheaper per pixel than a power), the sun's diffuse plus a hemisphere of
// ambient (the sky's from above, the ground's bounce from below), a filmic curve that rolls
// bright walls off instead of clipping them, then encoded back. Distance fog mixes
// toward the horizon colour after that, so far walls meet the sky behind them exactly.
// The sun's shadow map takes the sun's diffuse share away (the ambient stays), and the nearest
// gun flashes add a short warm light falling off over a few metres. The shadow's look-ups are
// compiled in only with SUN_SHADOWS defined: a software renderer pays for both sides of a
// branch, so a frame without the map draws with the program that has none.
const char* const kFragmentShader = R"(
in vec3 v_world;
in vec3 v_normal;
in vec2 v_uv;
uniform vec4 u_colour;
uniform sampler2D u_texture;
uniform int u_textured;
uniform vec3 u_to_sun;
uniform vec3 u_sun_light;
uniform vec3 u_sky_light;
uniform vec3 u_ground_light;
uniform vec3 u_eye;
uniform vec3 u_fog_colour;
uniform float u_fog_density;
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
    vec4 base = u_colour;
    if (u_textured != 0) base *= texture(u_texture, v_uv);
    vec3 n = normalize(v_normal);
    float diffuse = max(dot(n, u_to_sun), 0.0) * sun_visibility(v_world, n);
    vec3 light = mix(u_ground_light, u_sky_light, 0.5 + 0.5 * n.y) + diffuse * u_sun_light +
                 flash_light(v_world, n);
    vec3 lit = sqrt(filmic(base.rgb * base.rgb * light));
    float fog = 1.0 - exp(-u_fog_density * length(v_world - u_eye));
    o_colour = vec4(mix(lit, u_fog_colour, clamp(fog, 0.0, 1.0)), base.a);
}
)";

// Effects are unlit: a flash or a tracer shows its own colour whatever the sun does.
const char* const kEffectVertexShader = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_colour;
uniform mat4 u_view_projection;
out vec2 v_uv;
out vec4 v_colour;
void main() {
    v_uv = a_uv;
    v_colour = a_colour;
    gl_Position = u_view_projection * vec4(a_position, 1.0);
}
)";

const char* const kEffectFragmentShader = R"(
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D u_texture;
uniform int u_textured;
out vec4 o_colour;
void main() {
    vec4 c = v_colour;
    if (u_textured != 0) c *= texture(u_texture, v_uv);
    o_colour = c;
}
)";

struct EffectVertex {
    Vec3 position;
    Vec2 uv;
    Vec4 colour;
};

ImU32 to_imgui(Vec4 c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.x, c.y, c.z, c.w)); }

// One shape to draw, from a MeshRenderer or standing in for a collider.
struct DrawItem {
    Mat4 model;
    MeshShape shape;
    Vec4 colour;
    const std::string* texture;  // may be null
    int32_t layer;
};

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
        out.push_back({m->model_matrix(), m->shape, m->colour, &m->texture.name, obj.layer()});
        drawn = true;
    }
    for (const GameObject* child : obj.children()) drawn = collect_items(*child, out) || drawn;
    if (!drawn) collect_colliders(obj, out);
    return drawn;
}

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
};

// The point where a ray from the rectangle's centre, at `angle` clockwise from straight up,
// leaves the rectangle.
ImVec2 rect_edge(ImVec2 centre, float half_w, float half_h, float angle) {
    float dx = std::sin(angle), dy = -std::cos(angle);
    float t = FLT_MAX;
    if (std::abs(dx) > 1e-6f) t = std::min(t, half_w / std::abs(dx));
    if (std::abs(dy) > 1e-6f) t = std::min(t, half_h / std::abs(dy));
    return ImVec2(centre.x + dx * t, centre.y + dy * t);
}

// A pie of the rectangle from the top, clockwise, `amount` of the full turn. The rectangle's
// edges are straight between its corners, so the fan needs points only at the corners.
void add_radial_fill(ImDrawList* dl, const ScreenRect& r, ImTextureID texture, ImU32 colour,
                     float amount) {
    if (amount <= 0.f || r.width <= 0.f || r.height <= 0.f) return;
    const float hw = r.width * 0.5f, hh = r.height * 0.5f, end = amount * 2.f * kPi;
    const ImVec2 centre(r.x + hw, r.y + hh);
    const float corner = std::atan2(hw, hh);
    std::vector<float> angles{0.f};
    for (float a : {corner, kPi - corner, kPi + corner, 2.f * kPi - corner})
        if (a < end) angles.push_back(a);
    angles.push_back(end);

    const bool textured = texture != nullptr;
    const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
    auto uv = [&](ImVec2 p) {
        return textured ? ImVec2((p.x - r.x) / r.width, (p.y - r.y) / r.height) : white;
    };
    if (textured) dl->PushTextureID(texture);
    for (size_t i = 0; i + 1 < angles.size(); ++i) {
        ImVec2 a = rect_edge(centre, hw, hh, angles[i]);
        ImVec2 b = rect_edge(centre, hw, hh, angles[i + 1]);
        dl->PrimReserve(3, 3);
        dl->PrimVtx(centre, uv(centre), colour);
        dl->PrimVtx(a, uv(a), colour);
        dl->PrimVtx(b, uv(b), colour);
    }
    if (textured) dl->PopTextureID();
}

}  // namespace

struct Renderer::State {
    Runtime& rt;
    GLuint program = 0;  // the one of `programs` in use, whose uniforms are below
    std::array<GLuint, 2> programs{};  // without the sun's shadow map, and with it
    GLint u_model = -1, u_view_projection = -1, u_normal_matrix = -1, u_colour = -1, u_texture = -1,
          u_textured = -1, u_to_sun = -1, u_sun_light = -1, u_sky_light = -1,
          u_ground_light = -1, u_eye = -1, u_fog_colour = -1, u_fog_density = -1;
    GLint u_shadow_map = -1, u_world_to_shadow = -1, u_shadow_offset = -1,
          u_shadow_texel = -1, u_flash_count = -1, u_flash_position = -1, u_flash_light = -1;
    std::array<GpuMesh, kShapeCount> meshes;
    GLuint effect_program = 0, effect_vao = 0, effect_vbo = 0;
    GLint ue_view_projection = -1, ue_texture = -1, ue_textured = -1;
    std::unordered_map<std::string, GLuint> textures;  // 0: no usable file (reported once)
    ImGuiContext* imgui = nullptr;
    ImFont* font = nullptr;
    std::unique_ptr<UiDraw> ui_draw;  // after the fonts are added
    ScaledView scaled_view;
    std::unique_ptr<SkyPass> sky_pass;
    std::unique_ptr<ShadowMap> shadow_map;
    // This frame's: whether the sun's shadow map is drawn, and the flashes' lights.
    bool sun_shadows = false;
    std::vector<EffectLight> flash_lights;
    SaveNotice notice;

    explicit State(Runtime& r) : rt(r) {}

    void build_effects() {
        effect_program = gl::link_program(kEffectVertexShader, kEffectFragmentShader, "effect");
        ue_view_projection = glGetUniformLocation(effect_program, "u_view_projection");
        ue_texture = glGetUniformLocation(effect_program, "u_texture");
        ue_textured = glGetUniformLocation(effect_program, "u_textured");
        glGenVertexArrays(1, &effect_vao);
        glBindVertexArray(effect_vao);
        glGenBuffers(1, &effect_vbo);
        glBindBuffer(GL_ARRAY_BUFFER, effect_vbo);
        const auto stride = static_cast<GLsizei>(sizeof(EffectVertex));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(EffectVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(EffectVertex, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(EffectVertex, colour)));
        glBindVertexArray(0);
    }

    // After the opaque meshes: depth tested so walls hide effects, not depth written so
    // effects never hide each other, farthest first for blending.
    void draw_effects(const Camera& cam) {
        const GameObject& eye = cam.object();
        std::vector<EffectQuad> quads =
            collect_effect_quads(rt, eye.position(), eye.right(), eye.up(), sun_shadows);
        if (quads.empty()) return;
        std::vector<EffectVertex> vertices;
        vertices.reserve(quads.size() * 6);
        // Texture rows are uploaded from the picture's top: v = 0 is its top edge, so the
        // quads' lower corners take v = 1 and the picture stands upright.
        const std::array<Vec2, 4> uv{Vec2(0.f, 1.f), Vec2(1.f, 1.f), Vec2(1.f, 0.f),
                                     Vec2(0.f, 0.f)};
        for (const EffectQuad& q : quads)
            for (size_t i : {0u, 1u, 2u, 0u, 2u, 3u})
                vertices.push_back({q.corners[i], uv[i], q.colour});
        glUseProgram(effect_program);
        const Mat4 view_projection = cam.projection_matrix() * cam.view_matrix();
        glUniformMatrix4fv(ue_view_projection, 1, GL_FALSE, glm::value_ptr(view_projection));
        glUniform1i(ue_texture, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(effect_vao);
        glBindBuffer(GL_ARRAY_BUFFER, effect_vbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(vertices.size() * sizeof(EffectVertex)),
                     vertices.data(), GL_STREAM_DRAW);
        glDepthMask(GL_FALSE);
        // Pulls flat marks in front of the surface they lie on.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.f, -1.f);
        for (size_t i = 0; i < quads.size(); ++i) {
            const EffectQuad& q = quads[i];
            GLuint tex = q.texture ? texture(q.texture->name) : 0;
            glUniform1i(ue_textured, tex != 0);
            glBindTexture(GL_TEXTURE_2D, tex);
            glBlendFunc(GL_SRC_ALPHA, q.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(i * 6), 6);
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDepthMask(GL_TRUE);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBindVertexArray(0);
    }

    void build_programs() {
        programs[0] = gl::link_program(kVertexShader, kFragmentShader, "mesh");
        const std::string shadowed = std::string("#define SUN_SHADOWS\n") + kFragmentShader;
        programs[1] = gl::link_program(kVertexShader, shadowed.c_str(), "shadowed mesh");
        use_mesh_program(false);
    }

    // Looks the uniforms up again only when the program changes (with the quality).
    void use_mesh_program(bool shadowed) {
        if (program == programs[shadowed]) return;
        program = programs[shadowed];
        auto at = [&](const char* n) { return glGetUniformLocation(program, n); };
        u_model = at("u_model");
        u_view_projection = at("u_view_projection");
        u_normal_matrix = at("u_normal_matrix");
        u_colour = at("u_colour");
        u_texture = at("u_texture");
        u_textured = at("u_textured");
        u_to_sun = at("u_to_sun");
        u_sun_light = at("u_sun_light");
        u_sky_light = at("u_sky_light");
        u_ground_light = at("u_ground_light");
        u_eye = at("u_eye");
        u_fog_colour = at("u_fog_colour");
        u_fog_density = at("u_fog_density");
        u_shadow_map = at("u_shadow_map");
        u_world_to_shadow = at("u_world_to_shadow");
        u_shadow_offset = at("u_shadow_offset");
        u_shadow_texel = at("u_shadow_texel");
        u_flash_count = at("u_flash_count");
        u_flash_position = at("u_flash_position");
        u_flash_light = at("u_flash_light");
    }

    void build_meshes() {
        for (int i = 0; i < kShapeCount; ++i) {
            MeshData data = build_mesh(static_cast<MeshShape>(i));
            GpuMesh& m = meshes[static_cast<size_t>(i)];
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
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(offsetof(MeshVertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
            m.count = static_cast<GLsizei>(data.indices.size());
        }
        glBindVertexArray(0);
    }

    // The texture named `name`, loaded on first use; 0 when there is no usable file.
    GLuint texture(const std::string& name) {
        if (name.empty()) return 0;
        auto [it, added] = textures.try_emplace(name, 0);
        if (!added) return it->second;
        std::filesystem::path file = rt.asset_dir() / "textures" / (name + ".png");
        RgbaImage image;
        std::string why;
        if (!load_png(file, image, why)) {
            log::warn("texture \"", name, "\" (", file.string(), "): ", why,
                      "; drawn in plain colour");
            return 0;
        }
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, image.pixels.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        it->second = t;
        return t;
    }

    // The sun's depth over the box around the main camera's eye, from the shapes that camera
    // draws (the held gun, on its own camera, throws none); false when there is no map.
    bool draw_sun_shadow(const Camera& main, const Sky& sky, const std::vector<DrawItem>& items,
                         int size) {
        shadow_map->resize(size);
        if (!shadow_map->ready()) return false;
        const GameObject& eye = main.object();
        shadow_map->begin(sky.to_sun(), eye.position(), eye.forward());
        for (const DrawItem& item : items) {
            if (!main.draws_layer(item.layer) || !shadow_map->may_cast(item.model)) continue;
            const GpuMesh& g = meshes[static_cast<size_t>(item.shape)];
            shadow_map->cast(item.model, g.vao, g.count);
        }
        shadow_map->end();
        return true;
    }

    // The shadow map (on texture unit 1) and the flashes' lights, for the mesh program.
    void bind_shadow_and_flashes() {
        glUniform1i(u_shadow_map, 1);
        if (sun_shadows) {
            glUniformMatrix4fv(u_world_to_shadow, 1, GL_FALSE,
                               glm::value_ptr(shadow_map->world_to_map()));
            glUniform1f(u_shadow_offset, 1.5f * shadow_map->texel_size());
            glUniform1f(u_shadow_texel, shadow_map->texel_size() / (2.f * kShadowHalfWidth));
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, shadow_map->texture());
        }
        std::array<Vec4, kFlashLights> positions{};
        std::array<Vec3, kFlashLights> colours{};
        for (size_t i = 0; i < flash_lights.size(); ++i) {
            const EffectLight& f = flash_lights[i];
            positions[i] = Vec4(f.position, f.range);
            colours[i] = kFlashStrength * f.colour * f.colour;  // decoded to linear light
        }
        const auto count = static_cast<GLsizei>(flash_lights.size());
        glUniform1i(u_flash_count, count);
        glUniform4fv(u_flash_position, static_cast<GLsizei>(kFlashLights),
                     glm::value_ptr(positions[0]));
        glUniform3fv(u_flash_light, static_cast<GLsizei>(kFlashLights),
                     glm::value_ptr(colours[0]));
    }

    // `sky` lights the meshes, which fade into `fog_colour` with distance.
    void draw_meshes(const Camera& cam, const Sky& sky, Vec3 fog_colour,
                     const std::vector<DrawItem>& items) {
        const Mat4 view_projection = cam.projection_matrix() * cam.view_matrix();
        const Vec3 to_sun = sky.to_sun();
        const Vec3 eye = cam.object().position();
        glUseProgram(program);
        glUniformMatrix4fv(u_view_projection, 1, GL_FALSE, glm::value_ptr(view_projection));
        glUniform3fv(u_to_sun, 1, glm::value_ptr(to_sun));
        // Light from the whole dome, not the deep blue overhead alone, and only half its tint:
        // walls in the shade look cool, not painted blue.
        const Vec3 dome = 0.5f * (sky.zenith + sky.horizon);
        const float dome_grey = glm::dot(dome, Vec3(0.2126f, 0.7152f, 0.0722f));
        const Vec3 sky_light = glm::mix(Vec3(dome_grey), dome, 0.5f);
        // The light's strengths in linear terms, decoded here once rather than per pixel.
        const auto decoded = [](Vec3 c, float strength) { return strength * c * c; };
        glUniform3fv(u_sun_light, 1, glm::value_ptr(decoded(sky.sun_colour, 1.5f)));
        glUniform3fv(u_sky_light, 1, glm::value_ptr(decoded(sky_light, 1.1f)));
        glUniform3fv(u_ground_light, 1, glm::value_ptr(decoded(sky.ground, 1.1f)));
        glUniform3fv(u_eye, 1, glm::value_ptr(eye));
        glUniform3fv(u_fog_colour, 1, glm::value_ptr(fog_colour));
        glUniform1f(u_fog_density, 0.004f);
        bind_shadow_and_flashes();
        glUniform1i(u_texture, 0);
        glActiveTexture(GL_TEXTURE0);
        for (const DrawItem& item : items) {
            if (!cam.draws_layer(item.layer)) continue;
            const Mat4& model = item.model;
            glm::mat3 linear(model);
            glm::mat3 normal_matrix = std::abs(glm::determinant(linear)) > 1e-12f
                                          ? glm::transpose(glm::inverse(linear))
                                          : linear;
            GLuint tex = item.texture ? texture(*item.texture) : 0;
            glUniformMatrix4fv(u_model, 1, GL_FALSE, glm::value_ptr(model));
            glUniformMatrix3fv(u_normal_matrix, 1, GL_FALSE, glm::value_ptr(normal_matrix));
            glUniform4fv(u_colour, 1, glm::value_ptr(item.colour));
            glUniform1i(u_textured, tex != 0);
            glBindTexture(GL_TEXTURE_2D, tex);
            const GpuMesh& g = meshes[static_cast<size_t>(item.shape)];
            glBindVertexArray(g.vao);
            glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
        }
        glBindVertexArray(0);
    }

    void draw_image(ImDrawList* dl, const Image& image, const ScreenRect& r, ButtonLook look) {
        GLuint tex = texture(image.texture);
        ImTextureID id = tex ? reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)) : nullptr;
        const ImU32 col = to_imgui(button_colour(image.colour, look));
        ImVec2 p0(r.x, r.y), p1(r.x + r.width, r.y + r.height), uv1(1.f, 1.f);
        if (image.fill_method == FillMethod::none && image.rotation != 0.f) {
            draw_turned(dl, id, col, r, image.rotation);
            return;
        }
        switch (image.fill_method) {
            case FillMethod::radial:
                add_radial_fill(dl, r, id, col, image.fill_amount());
                return;
            case FillMethod::horizontal:
                p1.x = r.x + r.width * image.fill_amount();
                uv1.x = image.fill_amount();
                break;
            case FillMethod::none:
                break;
        }
        if (id)
            dl->AddImage(id, p0, p1, ImVec2(0.f, 0.f), uv1, col);
        else
            dl->AddRectFilled(p0, p1, col);
    }

    // The rectangle's corners turned about its centre; y runs down, so a positive angle turns
    // clockwise on the screen.
    static void draw_turned(ImDrawList* dl, ImTextureID id, ImU32 col, const ScreenRect& r,
                            float degrees) {
        const float a = glm::radians(degrees), c = std::cos(a), s = std::sin(a);
        const ImVec2 centre(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
        auto corner = [&](float dx, float dy) {
            return ImVec2(centre.x + dx * c - dy * s, centre.y + dx * s + dy * c);
        };
        const float hw = r.width * 0.5f, hh = r.height * 0.5f;
        const ImVec2 tl = corner(-hw, -hh), tr = corner(hw, -hh), br = corner(hw, hh),
                     bl = corner(-hw, hh);
        if (id)
            dl->AddImageQuad(id, tl, tr, br, bl, ImVec2(0.f, 0.f), ImVec2(1.f, 0.f),
                             ImVec2(1.f, 1.f), ImVec2(0.f, 1.f), col);
        else
            dl->AddQuadFilled(tl, tr, br, bl, col);
    }

    void draw_text(ImDrawList* dl, const Text& text, const ScreenRect& r) {
        if (text.text.empty()) return;
        const float size = text_pixel_size(rt, text);
        ImFont* f = font ? font : ImGui::GetFont();
        ImVec2 extent = f->CalcTextSizeA(size, FLT_MAX, 0.f, text.text.c_str());
        float x = r.x;
        if (text.alignment == TextAlign::center) x = r.x + (r.width - extent.x) * 0.5f;
        if (text.alignment == TextAlign::right) x = r.x + r.width - extent.x;
        float y = r.y + (r.height - extent.y) * 0.5f;
        dl->AddText(f, size, ImVec2(x, y), to_imgui(text.colour), text.text.c_str());
    }

    // Translucent, so the game stays visible through them; drawn under the UI elements, which
    // take touches first.
    void draw_touch_controls(ImDrawList* dl) {
        const Input* input = Input::of(rt);
        if (!input || !input->touch_controls().visible) return;
        const TouchControls& c = input->touch_controls();
        // The player's opacity fades the controls whole.
        const auto white = [&](float alpha) {
            return to_imgui(Vec4(1.f, 1.f, 1.f, alpha * c.opacity));
        };
        const ImU32 rim = white(0.6f);
        const float thickness = std::max(2.f, static_cast<float>(rt.screen_height()) / 360.f);
        const auto at = [](Vec2 p) { return ImVec2(p.x, p.y); };
        if (c.joystick_held) {
            dl->AddCircleFilled(at(c.joystick_base), c.joystick_radius, white(0.12f));
            dl->AddCircle(at(c.joystick_base), c.joystick_radius, rim, 0, thickness);
            dl->AddCircleFilled(at(c.joystick_knob), c.joystick_radius * 0.4f, white(0.45f));
        }
        ImFont* f = font ? font : ImGui::GetFont();
        for (const TouchControls::Button& b : c.buttons) {
            // A disabled button is faded whole and shows no press: touching it does nothing.
            const float fade = b.enabled ? 1.f : 0.35f;
            const float fill = b.pressed && b.enabled ? 0.45f : 0.2f;
            dl->AddCircleFilled(at(b.centre), b.radius, white(fill * fade));
            dl->AddCircle(at(b.centre), b.radius, white(0.6f * fade), 0, thickness);
            const char* begin = b.label.data();
            const char* end = begin + b.label.size();
            const float size = b.radius * 0.5f;
            const ImVec2 extent = f->CalcTextSizeA(size, FLT_MAX, 0.f, begin, end);
            dl->AddText(f, size, ImVec2(b.centre.x - extent.x * 0.5f, b.centre.y - extent.y * 0.5f),
                        white(0.85f * fade), begin, end);
        }
    }

    // A band near the top, over everything: the player must see that progress is not saved.
    void draw_notice(ImDrawList* dl, const std::string& text) {
        if (text.empty()) return;
        const float h = static_cast<float>(rt.screen_height());
        const float w = static_cast<float>(rt.screen_width());
        const float size = std::max(14.f, h / 28.f);
        ImFont* f = font ? font : ImGui::GetFont();
        const ImVec2 extent = f->CalcTextSizeA(size, FLT_MAX, w * 0.9f, text.c_str());
        const float pad = size * 0.4f;
        // Below the top row of the mission's screen (health, automatic fire, pause).
        const ImVec2 p0((w - extent.x) * 0.5f - pad, h * 0.11f);
        const ImVec2 p1(p0.x + extent.x + 2.f * pad, p0.y + extent.y + 2.f * pad);
        dl->AddRectFilled(p0, p1, to_imgui(Vec4(0.f, 0.f, 0.f, 0.75f)), pad);
        dl->AddText(f, size, ImVec2(p0.x + pad, p0.y + pad), to_imgui(Vec4(1.f, 0.85f, 0.3f, 1.f)),
                    text.c_str(), nullptr, w * 0.9f);
    }

    // Over everything, dimming the game below: a phone held upright, turning sideways.
    void draw_cover(ImDrawList* dl, const ScreenCover& cover) {
        const float w = static_cast<float>(rt.screen_width());
        const float h = static_cast<float>(rt.screen_height());
        dl->AddRectFilled(ImVec2(0.f, 0.f), ImVec2(w, h),
                          to_imgui(Vec4(0.02f, 0.03f, 0.05f, 0.92f)));
        const float unit = std::min(w, h) / 10.f;
        const ImU32 ink = to_imgui(Vec4(1.f, 1.f, 1.f, 0.9f));
        const ImU32 accent = to_imgui(Vec4(1.f, 0.62f, 0.2f, 1.f));
        const float thickness = std::max(2.f, unit * 0.08f);
        const ImVec2 centre(w * 0.5f, h * 0.36f);
        // The phone as it is held, and as it should be.
        const ImVec2 upright(centre.x - unit * 1.6f, centre.y);
        const ImVec2 sideways(centre.x + unit * 1.6f, centre.y);
        dl->AddRect(ImVec2(upright.x - unit * 0.5f, upright.y - unit * 0.9f),
                    ImVec2(upright.x + unit * 0.5f, upright.y + unit * 0.9f), ink, unit * 0.15f, 0,
                    thickness);
        dl->AddRect(ImVec2(sideways.x - unit * 0.9f, sideways.y - unit * 0.5f),
                    ImVec2(sideways.x + unit * 0.9f, sideways.y + unit * 0.5f), accent,
                    unit * 0.15f, 0, thickness);
        // A quarter turn between them, clockwise, with its arrow head.
        const float r = unit * 0.45f;
        dl->PathArcTo(centre, r, kPi * 1.15f, kPi * 1.85f, 12);
        dl->PathStroke(ink, 0, thickness);
        const ImVec2 tip(centre.x + r * std::cos(kPi * 1.85f),
                         centre.y + r * std::sin(kPi * 1.85f));
        dl->AddTriangleFilled(tip, ImVec2(tip.x - unit * 0.25f, tip.y - unit * 0.05f),
                              ImVec2(tip.x - unit * 0.02f, tip.y + unit * 0.25f), ink);
        ImFont* f = font ? font : ImGui::GetFont();
        const auto centred = [&](const std::string& text, float size, float y, ImU32 colour) {
            const ImVec2 extent = f->CalcTextSizeA(size, FLT_MAX, w * 0.9f, text.c_str());
            dl->AddText(f, size, ImVec2((w - extent.x) * 0.5f, y), colour, text.c_str(), nullptr,
                        w * 0.9f);
            return extent.y;
        };
        const float title = std::max(18.f, unit * 0.55f);
        const float below = centre.y + unit * 1.5f;
        const float used = centred(cover.title(), title, below, ink);
        centred(cover.line(), title * 0.6f, below + used + title * 0.4f,
                to_imgui(Vec4(1.f, 1.f, 1.f, 0.7f)));
    }

    // The key focus: a bright ring around the element with a dark one outside it, so it reads
    // on a light plate and a dark backdrop alike, thick enough to see on a phone and a large
    // monitor.
    void draw_focus(ImDrawList* dl, const ScreenRect& r) {
        const float ring = std::max(3.f, 5.f * canvas_scale(rt));
        const auto outline = [&](float out, ImU32 colour, float thickness) {
            dl->AddRect(ImVec2(r.x - out, r.y - out),
                        ImVec2(r.x + r.width + out, r.y + r.height + out), colour, ring, 0,
                        thickness);
        };
        outline(ring * 1.5f, to_imgui(Vec4(0.f, 0.f, 0.f, 0.85f)), ring);
        outline(ring * 0.5f, to_imgui(Vec4(1.f, 0.85f, 0.1f, 1.f)), ring);
    }

    void draw_ui() {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize =
            ImVec2(static_cast<float>(rt.screen_width()), static_cast<float>(rt.screen_height()));
        io.DisplayFramebufferScale = ImVec2(1.f, 1.f);
        // No ImGui widgets animate; any positive value does.
        io.DeltaTime = static_cast<float>(GameTime::kFrameTime);
        ImGui::NewFrame();
        ImDrawList* dl = ImGui::GetBackgroundDrawList();
        draw_touch_controls(dl);
        const UiPointer* pointer = UiPointer::of(rt);
        const UiFocus* focus = UiFocus::of(rt);
        const GameObject* focused = focus ? focus->shown() : nullptr;
        for (GameObject* obj : ui_elements(rt)) {
            const ScreenRect r = obj->get_component<UiRect>()->screen_rect();
            ButtonLook look = pointer ? pointer->look_of(*obj) : ButtonLook::normal;
            if (obj == focused && look == ButtonLook::normal) look = ButtonLook::hovered;
            if (auto* image = obj->get_component<Image>(); image && image->enabled())
                draw_image(dl, *image, r, look);
            if (auto* text = obj->get_component<Text>(); text && text->enabled())
                draw_text(dl, *text, r);
        }
        if (focused) draw_focus(dl, focus_ring_rect(*focused));
        for (const GuiDraw& d : Gui::of(rt)->draws()) {
            GLuint tex = texture(d.texture.name);
            if (!tex) continue;
            dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)),
                         ImVec2(d.rect.x, d.rect.y),
                         ImVec2(d.rect.x + d.rect.width, d.rect.y + d.rect.height));
        }
        notice.update(rt.store(), rt.scene_index(), rt.time().unscaled_delta_time());
        draw_notice(ImGui::GetForegroundDrawList(), notice.text());
        if (const ScreenCover* cover = ScreenCover::of(rt); cover && cover->shown())
            draw_cover(ImGui::GetForegroundDrawList(), *cover);
        ImGui::Render();
        ui_draw->draw(*ImGui::GetDrawData());
    }
};

namespace {

template <class T>
void collect_active(GameObject& obj, std::vector<T*>& out) {
    if (!obj.active_in_hierarchy()) return;
    for (T* c : obj.get_components<T>())
        if (c->enabled()) out.push_back(c);
    for (GameObject* child : obj.children()) collect_active(*child, out);
}

}  // namespace

std::vector<Camera*> cameras_in_draw_order(const Runtime& rt) {
    std::vector<Camera*> cameras;
    for (GameObject* root : rt.roots()) collect_active(*root, cameras);
    const Camera* main = Camera::main();
    std::stable_sort(cameras.begin(), cameras.end(), [&](const Camera* a, const Camera* b) {
        if ((a == main) != (b == main)) return a == main;
        return a->depth < b->depth;
    });
    return cameras;
}

Renderer::Renderer(Runtime& rt) : state_(std::make_unique<State>(rt)) {
    State& s = *state_;
    s.build_programs();
    s.build_meshes();
    s.build_effects();
    s.sky_pass = std::make_unique<SkyPass>();
    s.shadow_map = std::make_unique<ShadowMap>();
    IMGUI_CHECKVERSION();
    s.imgui = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no ImGui windows to remember
    if (std::filesystem::exists(STRIKEPOINT_FONT_FILE))
        s.font = io.Fonts->AddFontFromFileTTF(STRIKEPOINT_FONT_FILE, 48.f);
    if (!s.font) {
        log::warn("renderer: font ", STRIKEPOINT_FONT_FILE, " not found; using ImGui's own");
        s.font = io.Fonts->AddFontDefault();
    }
    s.ui_draw = std::make_unique<UiDraw>();
}

Renderer::~Renderer() {
    State& s = *state_;
    s.ui_draw.reset();
    s.sky_pass.reset();
    s.shadow_map.reset();
    ImGui::DestroyContext(s.imgui);
    for (auto& [name, t] : s.textures)
        if (t) glDeleteTextures(1, &t);
    for (GpuMesh& m : s.meshes) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        glDeleteVertexArrays(1, &m.vao);
    }
    for (GLuint p : s.programs) glDeleteProgram(p);
    glDeleteBuffers(1, &s.effect_vbo);
    glDeleteVertexArrays(1, &s.effect_vao);
    glDeleteProgram(s.effect_program);
}

void Renderer::draw(Runtime& rt) {
    State& s = *state_;
    const int width = rt.screen_width(), height = rt.screen_height();
    const GraphicsPreset& preset = GraphicsSettings::preset_of(rt);
    const float share = preset.resolution_scale;
    const auto scaled = [share](int pixels) {
        return std::max(1, static_cast<int>(std::lround(static_cast<float>(pixels) * share)));
    };
    Camera* main = Camera::main();
    std::vector<Camera*> cameras = cameras_in_draw_order(rt);
    std::vector<DrawItem> items;
    for (GameObject* root : rt.roots()) collect_items(*root, items);
    // The main camera's sky lights every camera's view (the held gun's too); only the main
    // camera paints it, the others draw over its picture.
    const Sky* scene_sky = main ? main->object().get_component<Sky>() : nullptr;
    const Sky default_sky;
    const Sky& sky = scene_sky ? *scene_sky : default_sky;
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    // Before the view's framebuffer is bound: the shadow map draws into its own.
    s.sun_shadows = main && s.draw_sun_shadow(*main, sky, items, preset.shadow_map_size);
    s.use_mesh_program(s.sun_shadows);
    s.flash_lights.clear();
    if (main) s.flash_lights = collect_effect_lights(rt, main->object().position(), kFlashLights);

    const bool offscreen = share < 1.f && s.scaled_view.begin(scaled(width), scaled(height));
    if (!offscreen) glViewport(0, 0, width, height);
    Vec3 bg = main ? main->background : Vec3(0.1f);
    glClearColor(bg.x, bg.y, bg.z, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (size_t i = 0; i < cameras.size(); ++i) {
        if (i > 0) glClear(GL_DEPTH_BUFFER_BIT);
        // Without a sky, far walls fade into the flat background instead.
        s.draw_meshes(*cameras[i], sky, scene_sky ? sky.horizon : cameras[i]->background, items);
        if (scene_sky && cameras[i] == main)
            s.sky_pass->draw(sky,
                             cameras[i]->projection_matrix() * cameras[i]->view_matrix(),
                             cameras[i]->object().position());
        s.draw_effects(*cameras[i]);
    }
    if (offscreen) s.scaled_view.present(width, height);
    glDisable(GL_DEPTH_TEST);
    s.draw_ui();
}

RgbaImage Renderer::read_frame() const {
    const Runtime& rt = state_->rt;
    RgbaImage image;
    image.width = rt.screen_width();
    image.height = rt.screen_height();
    std::vector<uint8_t> bottom_up(static_cast<size_t>(image.width) *
                                   static_cast<size_t>(image.height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    // GL's rows run from the bottom; PNG's from the top.
    const size_t row = static_cast<size_t>(image.width) * 4;
    image.pixels.resize(bottom_up.size());
    for (int y = 0; y < image.height; ++y)
        std::copy_n(&bottom_up[static_cast<size_t>(image.height - 1 - y) * row], row,
                    &image.pixels[static_cast<size_t>(y) * row]);
    return image;
}

}  // namespace sp
