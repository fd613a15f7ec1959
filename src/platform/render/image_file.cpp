#include "platform/render/image_file.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>

namespace sp {

bool load_png(const std::filesystem::path& file, RgbaImage& image, std::string& why) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* data = stbi_load(file.c_str(), &w, &h, &channels, 4);
    if (!data) {
        why = stbi_failure_reason() ? stbi_failure_reason() : "unreadable";
        return false;
    }
    image.width = w;
    image.height = h;
    image.pixels.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(data);
    return true;
}

bool write_png(const std::filesystem::path& file, const RgbaImage& image, std::string& why) {
    const size_t n = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    if (n == 0 || image.pixels.size() < n * 4) {
        why = "no picture to write";
        return false;
    }
    std::vector<uint8_t> rgb(n * 3);
    for (size_t i = 0; i < n; ++i) std::memcpy(&rgb[i * 3], &image.pixels[i * 4], 3);
    if (!stbi_write_png(file.c_str(), image.width, image.height, 3, rgb.data(), image.width * 3)) {
        why = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace sp
