#pragma once
// PNG files in and out (stb_image, stb_image_write): textures and screenshots.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sp {

// The widest and tallest picture read: 4096 x 4096 decodes to 64 MiB, and phones' GPUs take
// no larger textures anyway.
inline constexpr int kMaxImageSide = 4096;

struct RgbaImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // rows from the top, four bytes per pixel
};

// False (with why, worded to follow the file's name) when the file is missing, not a regular
// file, not an image stb_image reads, or larger than kMaxImageSide on a side; the size is
// checked from the header before any pixel is decoded.
bool load_png(const std::filesystem::path& file, RgbaImage& image, std::string& why);
// Writes the colour channels (no alpha: a screenshot is opaque).
bool write_png(const std::filesystem::path& file, const RgbaImage& image, std::string& why);

}  // namespace sp
