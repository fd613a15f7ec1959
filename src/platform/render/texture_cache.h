#pragma once
// The game's textures by name, each read from the assets' textures folder the first time it is
// drawn and kept on the GPU, mipmapped, for the renderer's life.

#include <string>
#include <unordered_map>

#include "platform/render/gl.h"

namespace sp {

class Runtime;

class TextureCache {
public:
    explicit TextureCache(const Runtime& rt);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The texture named `name`, loaded on first use; 0 for no name, or when there is no
    // usable file (reported once, and the thing is drawn in its plain colour).
    GLuint get(const std::string& name);
    // One white texel: what a shape in plain colour samples, so it draws with the textured ones.
    GLuint white() const { return white_; }

private:
    const Runtime& rt_;
    std::unordered_map<std::string, GLuint> textures_;
    GLuint white_ = 0;
};

}  // namespace sp
