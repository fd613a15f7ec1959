#pragma once
// The game's textures by name, each read from the assets' textures folder the first time it is
// drawn and kept on the GPU, mipmapped and filtered as the graphics quality says, for the
// renderer's life. A surface's colour texture "brick" has its normal map in "brick_normal"
// (roughness in its alpha); a surface without one is flat and matte.

#include <string>
#include <unordered_map>

#include "platform/render/gl.h"

namespace sp {

class Runtime;

// What a surface is drawn with: its colour (white for a shape in plain colour) and its normal
// map (flat when it has none).
struct SurfaceTextures {
    GLuint colour = 0;
    GLuint normal = 0;
};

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
    // The colour texture named `name` (none: plain colour) and its normal map, in one look-up.
    SurfaceTextures surface(const std::string* name);

    // Filters every texture, loaded and to come, with `amount` of anisotropy (1: trilinear).
    void use_anisotropy(float amount);

private:
    // As get(); a file that is not there at all is reported only when `needed`.
    GLuint load(const std::string& name, bool needed);

    const Runtime& rt_;
    std::unordered_map<std::string, GLuint> textures_;
    std::unordered_map<std::string, SurfaceTextures> surfaces_;
    GLuint white_ = 0, flat_normal_ = 0;
    float anisotropy_ = 1.f;
};

}  // namespace sp
