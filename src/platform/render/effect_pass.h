#pragma once
// The blended effects over the lit world: flashes, tracers, particles, marks. Depth tested so
// walls hide them, never depth written so they never hide each other. The see-through ones go
// back to front, as blending needs; the glowing (additive) ones after them, grouped by picture,
// since light adds up the same in any order.

#include <vector>

#include "core/math.h"
#include "platform/render/effects.h"
#include "platform/render/gl.h"

namespace sp {

class Camera;
class Runtime;
class TextureCache;

class EffectPass {
public:
    EffectPass();
    ~EffectPass();
    EffectPass(const EffectPass&) = delete;
    EffectPass& operator=(const EffectPass&) = delete;

    void draw(const Runtime& rt, const Camera& cam, TextureCache& textures);

private:
    struct Vertex {
        Vec3 position;
        Vec2 uv;
        Vec4 colour;
    };
    struct Run {
        GLuint texture;
        bool additive;
        GLint first;  // vertex
        GLsizei count;
    };

    GLuint program_ = 0, vao_ = 0, vbo_ = 0;
    GLint u_view_projection_ = -1, u_texture_ = -1;
    // Kept between frames so drawing allocates nothing once they have grown.
    std::vector<EffectQuad> quads_;
    std::vector<GLuint> quad_textures_;
    std::vector<uint32_t> order_;
    std::vector<Vertex> vertices_;
    std::vector<Run> runs_;
};

}  // namespace sp
