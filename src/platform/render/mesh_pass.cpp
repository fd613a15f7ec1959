#include "platform/render/mesh_pass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "core/runtime.h"
#include "platform/camera.h"
#include "platform/physics/physics.h"
#include "platform/render/meshes.h"
#include "platform/render/texture_cache.h"
#include "platform/sky.h"

namespace sp {

namespace {

constexpr float kPi = 3.14159265358979323846f;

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
out vec4 o_colour;
vec3 filmic(vec3 x) {
    return clamp(x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}
void main() {
    vec4 base = v_colour * texture(u_texture, v_uv);
    vec3 n = normalize(v_normal);
    float diffuse = max(dot(n, u_to_sun), 0.0);
    vec3 light = mix(u_ground_light, u_sky_light, 0.5 + 0.5 * n.y) + diffuse * u_sun_light;
    vec3 lit = sqrt(filmic(base.rgb * base.rgb * light));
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
    build_program();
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
    glDeleteProgram(program_);
}

void MeshPass::build_program() {
    program_ = gl::link_program(kVertexShader, kFragmentShader, "mesh");
    auto at = [&](const char* n) { return glGetUniformLocation(program_, n); };
    u_view_projection_ = at("u_view_projection");
    u_texture_ = at("u_texture");
    u_to_sun_ = at("u_to_sun");
    u_sun_light_ = at("u_sun_light");
    u_sky_light_ = at("u_sky_light");
    u_ground_light_ = at("u_ground_light");
    u_eye_ = at("u_eye");
    u_fog_colour_ = at("u_fog_colour");
    u_fog_density_ = at("u_fog_density");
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

void MeshPass::set_light(const Camera& cam, const Sky& sky, Vec3 fog_colour) const {
    const Mat4 view_projection = cam.projection_matrix() * cam.view_matrix();
    glUniformMatrix4fv(u_view_projection_, 1, GL_FALSE, glm::value_ptr(view_projection));
    glUniform3fv(u_to_sun_, 1, glm::value_ptr(sky.to_sun()));
    // Light from the whole dome, not the deep blue overhead alone, and only half its tint:
    // walls in the shade look cool, not painted blue.
    const Vec3 dome = 0.5f * (sky.zenith + sky.horizon);
    const float dome_grey = glm::dot(dome, Vec3(0.2126f, 0.7152f, 0.0722f));
    const Vec3 sky_light = glm::mix(Vec3(dome_grey), dome, 0.5f);
    // The light's strengths in linear terms, decoded here once rather than per pixel.
    const auto decoded = [](Vec3 c, float strength) { return strength * c * c; };
    glUniform3fv(u_sun_light_, 1, glm::value_ptr(decoded(sky.sun_colour, 1.5f)));
    glUniform3fv(u_sky_light_, 1, glm::value_ptr(decoded(sky_light, 1.1f)));
    glUniform3fv(u_ground_light_, 1, glm::value_ptr(decoded(sky.ground, 1.1f)));
    glUniform3fv(u_eye_, 1, glm::value_ptr(cam.object().position()));
    glUniform3fv(u_fog_colour_, 1, glm::value_ptr(fog_colour));
    glUniform1f(u_fog_density_, 0.004f);
    glUniform1i(u_texture_, 0);
}

void MeshPass::draw(const Camera& cam, const Sky& sky, Vec3 fog_colour,
                    const std::vector<DrawItem>& items, TextureCache& textures) {
    sorted_.clear();
    for (size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        if (!cam.draws_layer(item.layer)) continue;
        GLuint tex = item.texture ? textures.get(*item.texture) : 0;
        if (!tex) tex = textures.white();
        // Opaque items by shape, then texture; see-through ones after all of them, in the
        // scene's order, for blending.
        const bool see_through = item.colour.a < 1.f;
        const uint64_t key = see_through ? (uint64_t{1} << 63)
                                         : (static_cast<uint64_t>(item.shape) << 32) | tex;
        sorted_.push_back({key, static_cast<uint32_t>(i), tex});
    }
    if (sorted_.empty()) return;
    std::sort(sorted_.begin(), sorted_.end(), [](const Sorted& a, const Sorted& b) {
        return a.key != b.key ? a.key < b.key : a.item < b.item;
    });
    instances_.clear();
    for (const Sorted& s : sorted_) {
        const DrawItem& item = items[s.item];
        instances_.push_back({item.model, item.colour, item.tile});
    }

    glUseProgram(program_);
    set_light(cam, sky, fog_colour);
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)),
                 instances_.data(), GL_STREAM_DRAW);
    GLuint bound_texture = 0;
    int bound_shape = -1;
    for (size_t first = 0; first < sorted_.size();) {
        const DrawItem& head = items[sorted_[first].item];
        const GLuint tex = sorted_[first].texture;
        size_t end = first + 1;
        while (end < sorted_.size() && items[sorted_[end].item].shape == head.shape &&
               sorted_[end].texture == tex)
            ++end;
        const GpuMesh& mesh = meshes_[static_cast<size_t>(head.shape)];
        if (static_cast<int>(head.shape) != bound_shape) {
            gl::bind_vertex_array(mesh.vao);
            bound_shape = static_cast<int>(head.shape);
        }
        point_instances(first);
        if (tex != bound_texture) {
            gl::bind_texture(tex);
            bound_texture = tex;
        }
        gl::draw_elements_instanced(mesh.count, GL_UNSIGNED_INT,
                                    static_cast<GLsizei>(end - first));
        first = end;
    }
}

}  // namespace sp
