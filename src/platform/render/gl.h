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

// Compiles one shader stage (logged when it does not compile).
GLuint compile_shader(GLenum kind, const char* source);
// Links a program from two stages; `what` names it in the log when it does not link.
GLuint link_program(const char* vertex, const char* fragment, const char* what);
// The bound 2D texture filtered linearly, without mipmaps, its edges clamped: a picture drawn
// once per frame and read back whole (the scaled view, the shadow map).
void filter_linear_clamped();

}  // namespace sp::gl
