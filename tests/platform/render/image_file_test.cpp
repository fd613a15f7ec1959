// Pictures read for textures: the size is checked from the header before any pixel is decoded,
// so a huge picture costs a clear message, not gigabytes.

#include "platform/render/image_file.h"

#include <stb_image_write.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime_fixture.h"

namespace sp {
namespace {

namespace fs = std::filesystem;

// A real PNG of the given size, every pixel (x, y, 7, 255) modulo 256.
fs::path write_picture(const fs::path& file, int width, int height) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) +
                                static_cast<size_t>(x)) *
                               4];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 7;
            p[3] = 255;
        }
    }
    EXPECT_NE(stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4), 0) << file;
    return file;
}

// The signature and header of a PNG claiming `width` x `height` RGBA pixels, then a tiny
// compressed stream and the end: what a picture bomb looks like from outside.
fs::path write_header_only(const fs::path& file, uint32_t width, uint32_t height) {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    auto be32 = [&](uint32_t v) {
        for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto chunk = [&](const char* type, const std::string& body) {
        be32(static_cast<uint32_t>(body.size()));
        out += type;
        out += body;
        be32(0);  // stb_image does not check the CRC
    };
    std::string ihdr;
    for (uint32_t v : {width, height})
        for (int i = 3; i >= 0; --i) ihdr.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    ihdr += std::string("\x08\x06\0\0\0", 5);  // 8 bits, RGBA, the standard methods
    chunk("IHDR", ihdr);
    chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    chunk("IEND", "");
    std::ofstream(file, std::ios::binary) << out;
    return file;
}

TEST(ImageFile, ReadsPicturesUpTo4096OnASide) {
    test::TempDir dir;
    const struct { int width, height; } cases[] = {{3, 2}, {kMaxImageSide, 1}, {1, kMaxImageSide}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const fs::path file = write_picture(dir.path() / "picture.png", c.width, c.height);
        RgbaImage image;
        std::string why;
        ASSERT_TRUE(load_png(file, image, why)) << why;
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        ASSERT_EQ(image.pixels.size(), static_cast<size_t>(c.width * c.height * 4));
        const size_t last = image.pixels.size() - 4;
        EXPECT_EQ(image.pixels[last], static_cast<uint8_t>(c.width - 1));
        EXPECT_EQ(image.pixels[last + 1], static_cast<uint8_t>(c.height - 1));
        EXPECT_EQ(image.pixels[last + 2], 7);
    }
}

TEST(ImageFile, RefusesPicturesLargerThan4096OnASideFromTheirHeader) {
    test::TempDir dir;
    const fs::path& d = dir.path();
    const struct {
        fs::path file;
        std::string why;
    } cases[] = {
        {write_header_only(d / "bomb.png", 16384, 16384),
         "is 16384x16384 pixels, larger than 4096 on a side"},
        {write_header_only(d / "wide_bomb.png", 100000, 1),
         "is 100000x1 pixels, larger than 4096 on a side"},
        {write_picture(d / "wide.png", kMaxImageSide + 1, 1),
         "is 4097x1 pixels, larger than 4096 on a side"},
        {write_picture(d / "tall.png", 1, kMaxImageSide + 1),
         "is 1x4097 pixels, larger than 4096 on a side"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        RgbaImage image;
        std::string why;
        EXPECT_FALSE(load_png(c.file, image, why));
        EXPECT_EQ(why, c.why);
        EXPECT_TRUE(image.pixels.empty());
    }
}

TEST(ImageFile, FileThatIsNoPictureSaysSo) {
    test::TempDir dir;
    const fs::path file = dir.path() / "notes.png";
    std::ofstream(file) << "these are notes, not a picture";
    RgbaImage image;
    std::string why;
    EXPECT_FALSE(load_png(file, image, why));
    EXPECT_TRUE(why.starts_with("is not a picture that can be read (")) << why;
}

}  // namespace
}  // namespace sp
