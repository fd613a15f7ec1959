#include "platform/render/gl.h"

#include <array>

#include "core/log.h"

namespace sp::gl {

DrawCounts& frame_counts() {
    static DrawCounts counts;
    return counts;
}

GLuint compile_shader(GLenum kind, const char* source) {
    GLuint s = glCreateShader(kind);
    // GLSL wants #version ahead of other code, so the header is the first string.
    const char* parts[] = {kShaderHeader, source};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        std::array<char, 1024> text{};
        glGetShaderInfoLog(s, static_cast<GLsizei>(text.size()), nullptr, text.data());
        log::error("renderer: shader does not compile: ", text.data());
    }
    return s;
}

GLuint link_program(const char* vertex, const char* fragment, const char* what) {
    GLuint vs = compile_shader(GL_VERTEX_SHADER, vertex);
    GLuint fs = compile_shader(GL_FRAGMENT_SHADER, fragment);
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // GL puts off deleting an attached shader until its program is gone, so the linked program
    // keeps working.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) log::error("renderer: the ", what, " shader does not link");
    return p;
}

}  // namespace sp::gl
