#include "platform/render/effect_pass.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <glm/gtc/type_ptr.hpp>

#include "core/runtime.h"
#include "platform/camera.h"
#include "platform/render/texture_cache.h"

namespace sp {

namespace {

// Effects are unlit: a flash or a tracer shows its own colour whatever the sun does.
const char* const kVertexShader = R"(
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

}  // namespace

EffectPass::EffectPass() {
    program_ = gl::link_program(kVertexShader, gl::kTintedPictureFragment, "effect");
    u_view_projection_ = glGetUniformLocation(program_, "u_view_projection");
    u_texture_ = glGetUniformLocation(program_, "u_texture");
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    const auto attribute = [&](GLuint location, GLint size, size_t offset) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offset));
    };
    attribute(0, 3, offsetof(Vertex, position));
    attribute(1, 2, offsetof(Vertex, uv));
    attribute(2, 4, offsetof(Vertex, colour));
    glBindVertexArray(0);
}

EffectPass::~EffectPass() {
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
}

void EffectPass::draw(const Runtime& rt, const Camera& cam, TextureCache& textures,
                      bool sun_shadows) {
    const GameObject& eye = cam.object();
    quads_ = collect_effect_quads(rt, eye.position(), eye.right(), eye.up(), sun_shadows);
    if (quads_.empty()) return;

    // See-through quads keep their back-to-front order; glowing ones follow, by picture.
    quad_textures_.clear();
    order_.clear();
    for (size_t i = 0; i < quads_.size(); ++i) {
        const EffectQuad& q = quads_[i];
        const GLuint tex = q.texture ? textures.get(q.texture->name) : 0;
        quad_textures_.push_back(tex ? tex : textures.white());
        order_.push_back(static_cast<uint32_t>(i));
    }
    const auto glowing = std::stable_partition(
        order_.begin(), order_.end(), [&](uint32_t i) { return !quads_[i].additive; });
    std::stable_sort(glowing, order_.end(), [&](uint32_t a, uint32_t b) {
        return quad_textures_[a] < quad_textures_[b];
    });

    // Texture rows are uploaded from the picture's top: v = 0 is its top edge, so the
    // quads' lower corners take v = 1 and the picture stands upright.
    const std::array<Vec2, 4> uv{Vec2(0.f, 1.f), Vec2(1.f, 1.f), Vec2(1.f, 0.f), Vec2(0.f, 0.f)};
    vertices_.clear();
    runs_.clear();
    for (uint32_t i : order_) {
        const EffectQuad& q = quads_[i];
        const auto first = static_cast<GLint>(vertices_.size());
        for (size_t corner : {0u, 1u, 2u, 0u, 2u, 3u})
            vertices_.push_back({q.corners[corner], uv[corner], q.colour});
        if (!runs_.empty() && runs_.back().texture == quad_textures_[i] &&
            runs_.back().additive == q.additive)
            runs_.back().count += 6;
        else
            runs_.push_back({quad_textures_[i], q.additive, first, 6});
    }

    glUseProgram(program_);
    const Mat4 view_projection = cam.projection_matrix() * cam.view_matrix();
    glUniformMatrix4fv(u_view_projection_, 1, GL_FALSE, glm::value_ptr(view_projection));
    glUniform1i(u_texture_, 0);
    glActiveTexture(GL_TEXTURE0);
    gl::bind_vertex_array(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                 vertices_.data(), GL_STREAM_DRAW);
    glDepthMask(GL_FALSE);
    // Pulls flat marks in front of the surface they lie on.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.f, -1.f);
    GLuint bound_texture = 0;
    for (const Run& run : runs_) {
        if (run.texture != bound_texture) {
            gl::bind_texture(run.texture);
            bound_texture = run.texture;
        }
        glBlendFunc(GL_SRC_ALPHA, run.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        gl::draw_arrays(run.first, run.count);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace sp
