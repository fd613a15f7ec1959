#include "platform/render/scaled_view.h"

#include "core/log.h"

namespace sp {

namespace {

// One triangle over the whole screen, made from the vertex number: no vertex data needed.
const char* const kVertexShader = R"(
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kFragmentShader = R"(
in vec2 v_uv;
uniform sampler2D u_view;
out vec4 o_colour;
void main() {
    o_colour = vec4(texture(u_view, v_uv).rgb, 1.0);
}
)";

}  // namespace

ScaledView::ScaledView() {
    program_ = gl::link_program(kVertexShader, kFragmentShader, "scaled view");
    u_view_ = glGetUniformLocation(program_, "u_view");
    glGenVertexArrays(1, &vao_);
}

ScaledView::~ScaledView() {
    release();
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
}

void ScaledView::release() {
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &colour_);
    glDeleteRenderbuffers(1, &depth_);
    framebuffer_ = colour_ = depth_ = 0;
    width_ = height_ = 0;
}

bool ScaledView::begin(int width, int height) {
    if (failed_) return false;
    if (width != width_ || height != height_) {
        release();
        glGenTextures(1, &colour_);
        glBindTexture(GL_TEXTURE_2D, colour_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            log::error("renderer: cannot draw the 3D view at ", width, "x", height,
                       " (framebuffer status ", status, "); drawing it at the screen's size");
            release();
            failed_ = true;
            return false;
        }
        width_ = width;
        height_ = height;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
    return true;
}

void ScaledView::present(int screen_width, int screen_height) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screen_width, screen_height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(program_);
    glUniform1i(u_view_, 0);
    glActiveTexture(GL_TEXTURE0);
    gl::bind_texture(colour_);
    gl::bind_vertex_array(vao_);
    gl::draw_arrays(0, 3);
    gl::bind_vertex_array(0);
    glEnable(GL_BLEND);
}

}  // namespace sp
