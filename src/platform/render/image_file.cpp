/*
 * Decodes picture files into RGBA memory and writes RGBA memory out as RGB PNG files. Loading goes
 * from cheap checks to the costly one: byte count, header dimensions, then the decode, and a
 * failure fills `why` and leaves the image untouched.
 */
#include "platform/render/image_file.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>
#include <limits>

#include "core/asset_file.h"

namespace sp {

bool load_png(const std::filesystem::path& file, RgbaImage& image, std::string& why) {
    std::string bytes;
    if (read_asset_file(file, bytes, why) != AssetRead::read) return false;
    // stb_image takes the length as an int, so a longer file could not be described to it.
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        why = "is too large to be read as a picture";
        return false;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    auto failure = [] {
        return std::string("is not a picture that can be read (") +
               (stbi_failure_reason() ? stbi_failure_reason() : "unknown format") + ")";
    };
    if (!stbi_info_from_memory(data, length, &w, &h, &channels)) {
        why = failure();
        return false;
    }
    if (w > kMaxImageSide || h > kMaxImageSide) {
        why = "is " + std::to_string(w) + "x" + std::to_string(h) + " pixels, larger than " +
              std::to_string(kMaxImageSide) + " on a side";
        return false;
    }
    // The final 4 asks for RGBA whatever the file holds, which is why the copy below counts four
    // bytes per pixel and ignores `channels`.
    stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
    if (!pixels) {
        why = failure();
        return false;
    }
    image.width = w;
    image.height = h;
    image.pixels.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(pixels);
    return true;
}

bool write_png(const std::filesystem::path& file, const RgbaImage& image, std::string& why) {
    const size_t n = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    if (n == 0 || image.pixels.size() < n * 4) {
        why = "no picture to write";
        return false;
    }
    std::vector<uint8_t> rgb(n * 3);
    // Drops alpha: pixel 2 moves from bytes 8 to 10 to bytes 6 to 8.
    for (size_t i = 0; i < n; ++i) std::memcpy(&rgb[i * 3], &image.pixels[i * 4], 3);
    if (!stbi_write_png(file.c_str(), image.width, image.height, 3, rgb.data(), image.width * 3)) {
        why = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace sp
