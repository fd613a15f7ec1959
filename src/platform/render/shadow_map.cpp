#include "platform/render/shadow_map.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "core/log.h"

namespace sp {

namespace {

// How far the map reaches toward the sun past the box's centre, and away from it: casters up
// the sun's line (a tall wall outside the box) still throw their shadow into it.
constexpr float kTowardSun = 100.f;
constexpr float kAwayFromSun = 60.f;

// Depth of a slope grows across each texel; pushing it back by its slope (plus a few steps)
// keeps a lit surface from shadowing itself in stripes.
constexpr float kSlopeBias = 2.f;
constexpr float kConstantBias = 4.f;

// The shapes come as the mesh pass's instanced batches: each instance's placement in
// attribute 3, as there.
const char* const kDepthVertexShader = R"(
layout(location = 0) in vec3 a_position;
layout(location = 3) in mat4 a_model;
uniform mat4 u_view_projection;
void main() {
    gl_Position = u_view_projection * (a_model * vec4(a_position, 1.0));
}
)";

const char* const kDepthFragmentShader = R"(
void main() {}
)";

}  // namespace

Mat4 fit_shadow_box(Vec3 to_sun, Vec3 eye, Vec3 forward, int size) {
    Vec3 ahead(forward.x, 0.f, forward.z);
    const float reach = glm::length(ahead);
    ahead = reach > 1e-4f ? ahead / reach : Vec3(0.f);
    const Vec3 centre = eye + ahead * kShadowPushAhead;
    // The sun's turn alone, the same every frame: moving the box is then a shift in its plane.
    const Vec3 up = std::abs(to_sun.y) > 0.99f ? Vec3(0.f, 0.f, 1.f) : kUp;
    const Mat4 turn = glm::lookAt(Vec3(0.f), -to_sun, up);
    Vec3 c = Vec3(turn * Vec4(centre, 1.f));
    const float texel = 2.f * kShadowHalfWidth / static_cast<float>(size);
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    // The view looks down -z: the centre is at depth -c.z.
    const Mat4 box = glm::ortho(c.x - kShadowHalfWidth, c.x + kShadowHalfWidth,
                                c.y - kShadowHalfWidth, c.y + kShadowHalfWidth,
                                -c.z - kTowardSun, -c.z + kAwayFromSun);
    return box * turn;
}

bool casts_into_shadow_box(const Mat4& box, const Mat4& model) {
    // Every unit shape fits in a ball of radius 1.25 about its centre (the capsule, 2 tall, is
    // the widest), and the sun's view keeps lengths: the ball's size on the map is its own.
    const float scale = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])),
                                  glm::length(Vec3(model[2]))});
    const float reach = 1.f + 1.25f * scale / kShadowHalfWidth;
    const Vec4 centre = box * model[3];
    return std::abs(centre.x) < reach && std::abs(centre.y) < reach;
}

ShadowMap::ShadowMap() {
    program_ = gl::link_program(kDepthVertexShader, kDepthFragmentShader, "shadow depth");
    u_view_projection_ = glGetUniformLocation(program_, "u_view_projection");
}

ShadowMap::~ShadowMap() {
    release();
    glDeleteProgram(program_);
}

void ShadowMap::release() {
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &texture_);
    framebuffer_ = texture_ = 0;
    size_ = 0;
}

void ShadowMap::resize(int size) {
    if (unsupported_ || size == size_) return;
    release();
    if (size <= 0) return;
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // 24-bit depth as unsigned ints draws into a texture on GL 3.3 and GLES 3.0 alike.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    // Compared in hardware, and filtered: each look-up blends four texels' answers.
    gl::filter_linear_clamped();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture_, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log::warn("renderer: this GL cannot draw a ", size, "-texel depth map (framebuffer status ",
                  status, "); soft patches stand in for the sun's shadows");
        release();
        unsupported_ = true;
        return;
    }
    size_ = size;
}

void ShadowMap::begin(Vec3 to_sun, Vec3 eye, Vec3 forward) {
    view_projection_ = fit_shadow_box(to_sun, eye, forward, size_);
    // Clip space's -1..1 to the texture's 0..1, on every axis.
    const Mat4 to_texture = glm::scale(glm::translate(Mat4(1.f), Vec3(0.5f)), Vec3(0.5f));
    world_to_map_ = to_texture * view_projection_;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, size_, size_);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(kSlopeBias, kConstantBias);
    glUseProgram(program_);
    glUniformMatrix4fv(u_view_projection_, 1, GL_FALSE, glm::value_ptr(view_projection_));
}

bool ShadowMap::may_cast(const Mat4& model) const {
    return casts_into_shadow_box(view_projection_, model);
}

void ShadowMap::end() const {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace sp
