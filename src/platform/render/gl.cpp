#include "platform/render/gl.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/log.h"

namespace sp::gl {

DrawCounts& frame_counts() {
    static DrawCounts counts;
    return counts;
}

GLuint compile_shader(GLenum kind, const char* source) {
    GLuint s = glCreateShader(kind);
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
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) log::error("renderer: the ", what, " shader does not link");
    return p;
}

namespace {

// From GL_EXT_texture_filter_anisotropic (the same values in the ARB form and in core 4.6).
constexpr GLenum kTextureMaxAnisotropy = 0x84FE;
constexpr GLenum kMaxTextureMaxAnisotropy = 0x84FF;

bool has_extension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* ext =
            reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (ext && std::strcmp(ext, name) == 0) return true;
    }
    return false;
}

}  // namespace

float max_anisotropy() {
    static const float most = [] {
        if (!has_extension("GL_EXT_texture_filter_anisotropic") &&
            !has_extension("GL_ARB_texture_filter_anisotropic"))
            return 1.f;
        GLfloat value = 1.f;
        glGetFloatv(kMaxTextureMaxAnisotropy, &value);
        return std::max(1.f, value);
    }();
    return most;
}

void set_anisotropy(float amount) {
    const float most = max_anisotropy();
    if (most > 1.f)
        glTexParameterf(GL_TEXTURE_2D, kTextureMaxAnisotropy, std::clamp(amount, 1.f, most));
}

void filter_linear_clamped() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace sp::gl
