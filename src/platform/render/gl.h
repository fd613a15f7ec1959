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

#ifdef STRIKEPOINT_GLES
inline constexpr const char* kShaderHeader =
    "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
inline constexpr const char* kShaderHeader = "#version 330 core\n";
#endif

// Compiles one shader stage (logged when it does not compile).
GLuint compile_shader(GLenum kind, const char* source);
// Links a program from two stages; `what` names it in the log when it does not link.
GLuint link_program(const char* vertex, const char* fragment, const char* what);

}  // namespace sp::gl
