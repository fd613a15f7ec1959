#include "platform/render/texture_cache.h"

#include <filesystem>

#include "core/log.h"
#include "core/runtime.h"
#include "platform/render/image_file.h"

namespace sp {

namespace {

GLuint upload(int width, int height, const uint8_t* rgba, float anisotropy) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::set_anisotropy(anisotropy);
    return t;
}

}  // namespace

TextureCache::TextureCache(const Runtime& rt) : rt_(rt) {
    const uint8_t white[4] = {255, 255, 255, 255};
    white_ = upload(1, 1, white, 1.f);
    // Straight out of the surface and matte.
    const uint8_t flat[4] = {128, 128, 255, 255};
    flat_normal_ = upload(1, 1, flat, 1.f);
    if (const float most = gl::max_anisotropy(); most > 1.f)
        log::info("renderer: anisotropic texture filtering up to ", most, "x");
    else
        log::info("renderer: no anisotropic texture filtering; textures filter trilinear");
}

TextureCache::~TextureCache() {
    for (auto& [name, t] : textures_)
        if (t) glDeleteTextures(1, &t);
    glDeleteTextures(1, &white_);
    glDeleteTextures(1, &flat_normal_);
}

GLuint TextureCache::get(const std::string& name) { return load(name, true); }

GLuint TextureCache::load(const std::string& name, bool needed) {
    if (name.empty()) return 0;
    auto [it, added] = textures_.try_emplace(name, 0);
    if (!added) return it->second;
    const std::filesystem::path file = rt_.asset_dir() / "textures" / (name + ".png");
    if (!needed && !std::filesystem::exists(file)) return 0;
    RgbaImage image;
    std::string why;
    if (!load_png(file, image, why)) {
        log::warn("texture \"", name, "\" (", file.string(), "): ", why, "; drawn in plain colour");
        return 0;
    }
    it->second = upload(image.width, image.height, image.pixels.data(), anisotropy_);
    return it->second;
}

SurfaceTextures TextureCache::surface(const std::string* name) {
    if (!name || name->empty()) return {white_, flat_normal_};
    auto [it, added] = surfaces_.try_emplace(*name);
    if (added) {
        const GLuint colour = get(*name), normal = load(*name + "_normal", false);
        it->second = {colour ? colour : white_, normal ? normal : flat_normal_};
    }
    return it->second;
}

void TextureCache::use_anisotropy(float amount) {
    if (amount == anisotropy_) return;
    anisotropy_ = amount;
    for (const auto& [name, t] : textures_) {
        if (!t) continue;
        glBindTexture(GL_TEXTURE_2D, t);
        gl::set_anisotropy(amount);
    }
}

}  // namespace sp
