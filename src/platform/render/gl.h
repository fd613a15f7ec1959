#pragma once
// The one place the renderer meets OpenGL. The desktop build draws with OpenGL 3.3 core
// (through epoxy); a build that defines STRIKEPOINT_GLES draws with OpenGL ES 3.0, which is
// what WebGL 2 offers. Shaders are written once, in the language both share, after the header
// of the build's own version.

#ifdef STRIKEPOINT_GLES
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#include "platform/render/draw_counts.h"

namespace sp::gl {

// The context the window asks for, and the first lines of every shader.
#ifdef STRIKEPOINT_GLES
inline constexpr bool kEmbedded = true;
inline constexpr int kMajorVersion = 3, kMinorVersion = 0;
inline constexpr const char* kName = "OpenGL ES 3.0";
inline constexpr const char* kShaderHeader =
    "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
inline constexpr bool kEmbedded = false;
inline constexpr int kMajorVersion = 3, kMinorVersion = 3;
inline constexpr const char* kName = "OpenGL 3.3 core";
inline constexpr const char* kShaderHeader = "#version 330 core\n";
#endif

// What the frame asked of GL so far. Every draw and bind of a frame goes through the counting
// calls below; the renderer starts the count afresh each frame.
DrawCounts& frame_counts();

inline void bind_texture(GLuint texture) {
    ++frame_counts().texture_binds;
    glBindTexture(GL_TEXTURE_2D, texture);
}
inline void bind_vertex_array(GLuint vao) {
    ++frame_counts().vertex_array_binds;
    glBindVertexArray(vao);
}
inline void draw_arrays(GLint first, GLsizei count) {
    ++frame_counts().draw_calls;
    glDrawArrays(GL_TRIANGLES, first, count);
}
inline void draw_elements(GLsizei count, GLenum type, const void* offset) {
    ++frame_counts().draw_calls;
    glDrawElements(GL_TRIANGLES, count, type, offset);
}
inline void draw_elements_instanced(GLsizei count, GLenum type, GLsizei instances) {
    ++frame_counts().draw_calls;
    glDrawElementsInstanced(GL_TRIANGLES, count, type, nullptr, instances);
}

// Compiles one shader stage (logged when it does not compile).
GLuint compile_shader(GLenum kind, const char* source);
// Links a program from two stages; `what` names it in the log when it does not link.
GLuint link_program(const char* vertex, const char* fragment, const char* what);
// The fragment stage of what is drawn unlit, in its vertex colour times its picture (effects,
// the UI): its vertex stage hands on `v_uv` and `v_colour`.
inline constexpr const char* kTintedPictureFragment = R"(
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D u_texture;
out vec4 o_colour;
void main() { o_colour = v_colour * texture(u_texture, v_uv); }
)";
// The bound 2D texture filtered linearly, without mipmaps, its edges clamped: a picture drawn
// once per frame and read back whole (the scaled view, the shadow map).
void filter_linear_clamped();

// Anisotropic filtering keeps a texture sharp where it is seen at a grazing angle (the ground
// ahead). It is an extension (a browser offers it only when its GPU does): the largest
// anisotropy the driver takes, 1 when it has none; asked of the driver once.
float max_anisotropy();
// Sets the bound 2D texture's anisotropy to `amount` (clamped to what the driver takes); does
// nothing when the driver has no anisotropic filtering.
void set_anisotropy(float amount);

}  // namespace sp::gl
