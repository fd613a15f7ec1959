#include "platform/render/texture_cache.h"

#include <filesystem>

#include "core/log.h"
#include "core/runtime.h"
#include "platform/render/image_file.h"

namespace sp {

namespace {

GLuint upload(int width, int height, const uint8_t* rgba) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return t;
}

}  // namespace

TextureCache::TextureCache(const Runtime& rt) : rt_(rt) {
    const uint8_t white[4] = {255, 255, 255, 255};
    white_ = upload(1, 1, white);
}

TextureCache::~TextureCache() {
    for (auto& [name, t] : textures_)
        if (t) glDeleteTextures(1, &t);
    glDeleteTextures(1, &white_);
}

GLuint TextureCache::get(const std::string& name) {
    if (name.empty()) return 0;
    auto [it, added] = textures_.try_emplace(name, 0);
    if (!added) return it->second;
    const std::filesystem::path file = rt_.asset_dir() / "textures" / (name + ".png");
    RgbaImage image;
    std::string why;
    if (!load_png(file, image, why)) {
        log::warn("texture \"", name, "\" (", file.string(), "): ", why, "; drawn in plain colour");
        return 0;
    }
    it->second = upload(image.width, image.height, image.pixels.data());
    return it->second;
}

}  // namespace sp
