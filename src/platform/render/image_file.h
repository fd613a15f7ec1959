#pragma once
// PNG files in and out (stb_image, stb_image_write): textures and screenshots.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sp {

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // rows from the top, four bytes per pixel
};

// False (with why) when the file is missing or not an image stb_image reads.
bool load_png(const std::filesystem::path& file, RgbaImage& image, std::string& why);
// Writes the colour channels (no alpha: a screenshot is opaque).
bool write_png(const std::filesystem::path& file, const RgbaImage& image, std::string& why);

}  // namespace sp
