// The game binary draws a small scene under a virtual X server (Mesa's software renderer)
// and the screenshot it writes shows the box, the background, the stand-in for a bare collider and
// the UI where they belong, with the effects blended over the meshes, and a scene's sky and fog.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "core/store.h"
#include "platform/graphics_quality.h"
#include "platform/render/image_file.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

struct Rgb {
    int r, g, b;
};

Rgb pixel(const RgbaImage& image, int x, int y) {
    const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2]};
}

std::string run(const std::string& cmd, int& status) {
    std::string out;
    FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    int st = ::pclose(p);
    status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return out;
}

// Frame 5 at 320x240 of the scenes and textures under `assets` (the test scene by default),
// drawn at a graphics quality (none: the default); the game's log into `log` if given.
RgbaImage shoot(const test::TempDir& dir, std::optional<GraphicsQuality> quality = {},
                const std::string& assets = STRIKEPOINT_RENDER_FIXTURES,
                std::string* log = nullptr) {
    if (quality) {
        Store store(dir.path());
        store.write(GraphicsQualitySetting::kKey, static_cast<int32_t>(*quality));
    }
    const std::string shot = (dir.path() / "out.png").string();
    // In the sanitizer build, the system's D-Bus and GL driver libraries leave allocations
    // behind at exit (the driver is unloaded by then, so they cannot be suppressed by name).
    const std::string cmd =
        "ASAN_OPTIONS=detect_leaks=0 STRIKEPOINT_ASSETS=" + assets +
        " xvfb-run -a -s '-screen 0 1280x720x24' " STRIKEPOINT_BINARY " --screenshot " + shot +
        " --frames 5 --window 320x240 --seed 1 --save-dir " + dir.path().string();
    int status = -1;
    std::string output = run(cmd, status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("screenshot of frame 5"), std::string::npos) << output;
    if (log) *log = output;

    RgbaImage image;
    std::string why;
    EXPECT_TRUE(load_png(shot, image, why)) << why;
    return image;
}

// An asset folder under `dir` whose first scene is `splash_json`.
std::filesystem::path scene_assets(const test::TempDir& dir, const std::string& splash_json) {
    const std::filesystem::path assets = dir.path() / "assets";
    std::filesystem::create_directories(assets / "scenes");
    std::filesystem::create_directories(assets / "textures");
    std::ofstream(assets / "scenes" / "splash.json") << splash_json;
    return assets;
}

// The busiest frame's draw calls, from the figures the game logs as it stops; when they are
// missing, more than any bound.
int most_draw_calls(const std::string& log) {
    const size_t at = log.find("GL per frame: ");
    const size_t most = at == std::string::npos ? at : log.find(" draw calls (most ", at);
    if (most == std::string::npos) return std::numeric_limits<int>::max();
    return std::atoi(log.c_str() + most + std::string_view(" draw calls (most ").size());
}

int distance(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

TEST(ScreenshotTest, TestSceneShowsTheRedBoxTheBackgroundTheFlashAndTheCornerImage) {
    test::TempDir dir;
    const RgbaImage image = shoot(dir);
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 240);

    Rgb centre = pixel(image, 160, 120);  // the box
    EXPECT_GT(centre.r, 100);
    EXPECT_GT(centre.r, 2 * centre.g);
    EXPECT_GT(centre.r, 2 * centre.b);

    // An additive billboard behind the box is hidden by it (depth tested): still pure red.
    EXPECT_LT(centre.g, 40);

    // A bright additive billboard up and right of the box adds its red, 0.6, to the
    // background's (0.2, 0.3, 0.9), leaving green and blue as they were.
    Rgb flash = pixel(image, 251, 69);
    EXPECT_NEAR(flash.r, 204, 4);
    EXPECT_NEAR(flash.g, 77, 4);
    EXPECT_NEAR(flash.b, 230, 4);

    Rgb corner = pixel(image, 5, 5);  // the green image anchored top left
    EXPECT_GT(corner.g, 200);
    EXPECT_LT(corner.r, 40);
    EXPECT_LT(corner.b, 40);

    // A tall magenta bar turned a quarter turn about its centre (30, 150) lies across.
    Rgb across = pixel(image, 45, 150);
    EXPECT_GT(across.r, 200);
    EXPECT_LT(across.g, 40);
    EXPECT_GT(across.b, 200);
    Rgb upright = pixel(image, 30, 135);  // where the bar would be, unturned
    EXPECT_FALSE(upright.r > 200 && upright.g < 40 && upright.b > 200) << "the bar is not turned";

    Rgb background = pixel(image, 60, 120);  // the camera's background, (0.2, 0.3, 0.9)
    EXPECT_NEAR(background.r, 51, 3);
    EXPECT_NEAR(background.g, 77, 3);
    EXPECT_NEAR(background.b, 230, 3);

    Rgb floor = pixel(image, 60, 220);  // a box collider with no MeshRenderer, drawn grey
    EXPECT_GT(floor.r, 120);
    EXPECT_NEAR(floor.g, floor.r, 20);
    EXPECT_NEAR(floor.b, floor.r, 20);

    // A collider whose object has a modelled child is dressed by it: no grey stand-in where
    // the collider is, the child's cyan where the child is.
    Rgb post = pixel(image, 260, 160);
    EXPECT_NEAR(post.r, 51, 3);
    EXPECT_NEAR(post.b, 230, 3);
    Rgb model = pixel(image, 260, 124);
    EXPECT_LT(model.r, 60);
    EXPECT_GT(model.g, 150);
    EXPECT_GT(model.b, 150);
}

// Low quality draws the world at 0.6 of the screen's pixels and stretches it: flat areas keep
// their colours, the box's edges blur over more pixels, and the UI on top stays sharp.
TEST(ScreenshotTest, ALowerQualityStretchesAFewerPixelWorldUnderASharpUi) {
    test::TempDir high_dir, low_dir;
    const RgbaImage high = shoot(high_dir, GraphicsQuality::high);
    const RgbaImage low = shoot(low_dir, GraphicsQuality::low);
    ASSERT_EQ(low.width, 320);
    ASSERT_EQ(low.height, 240);
    for (auto [x, y] : {std::pair{160, 120}, {60, 120}, {60, 220}})
        EXPECT_TRUE(near(pixel(low, x, y), pixel(high, x, y), 3)) << x << "," << y;
    // The green corner image is 40 px square, its edge between two pixels at either quality.
    for (const RgbaImage* image : {&high, &low}) {
        EXPECT_TRUE(near(pixel(*image, 39, 20), Rgb{0, 255, 0}, 2));
        EXPECT_TRUE(near(pixel(*image, 40, 20), Rgb{51, 77, 230}, 3));
    }
    // Along the middle row, pixels that are neither the background nor the box's red: the
    // box's two sides, one pixel at most each at full size, more when stretched.
    const auto blurred = [](const RgbaImage& image) {
        int count = 0;
        for (int x = 60; x < 240; ++x) {
            const Rgb p = pixel(image, x, 120);
            const bool background = near(p, Rgb{51, 77, 230}, 6);
            const bool box = p.r > 100 && p.g < 40 && p.b < 40;
            count += !background && !box;
        }
        return count;
    };
    std::printf("[ quality ] pixels between background and box: high %d, low %d\n", blurred(high),
                blurred(low));
    EXPECT_LE(blurred(high), 2);
    EXPECT_GT(blurred(low), blurred(high));
}

// A billboard's picture is drawn the right way up: the top rows of the file at the top.
TEST(ScreenshotTest, ATexturedBillboardShowsItsPictureUpright) {
    test::TempDir dir;
    const std::filesystem::path assets = scene_assets(dir, R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -5],
         "components": [{"type": "Camera", "background": [0, 0, 0]}]},
        {"name": "Picture", "components": [
            {"type": "Billboard", "texture": "halves", "size": [3, 3]}]}
    ]})");
    RgbaImage halves;
    halves.width = halves.height = 8;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (uint8_t v :
                 {uint8_t(y < 4 ? 255 : 0), uint8_t(y < 4 ? 0 : 255), uint8_t(0), uint8_t(255)})
                halves.pixels.push_back(v);
    std::string why;
    ASSERT_TRUE(write_png(assets / "textures" / "halves.png", halves, why)) << why;
    const RgbaImage image = shoot(dir, {}, assets.string());
    ASSERT_EQ(image.width, 320);
    const Rgb top = pixel(image, 160, 90), bottom = pixel(image, 160, 150);
    EXPECT_GT(top.r, 200) << "red above";
    EXPECT_LT(top.g, 40);
    EXPECT_GT(bottom.g, 200) << "green below";
    EXPECT_LT(bottom.r, 40);
}

// A camera with a sky, looking level, the sun behind it: the sky darkens from the horizon up
// toward the zenith's deep blue, below the horizon it is the horizon colour, and of two dark boxes
// alike the far one has faded most of the way into that colour while the near one keeps its own.
TEST(ScreenshotTest, TheSkyRisesFromTheHorizonToTheZenithAndFarWallsFadeIntoIt) {
    test::TempDir dir;
    const std::filesystem::path assets = scene_assets(dir, R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "components": [
            {"type": "Camera", "background": [0, 0, 0]},
            {"type": "Sky", "zenith": [0.1, 0.2, 0.7], "horizon": [0.9, 0.8, 0.6],
             "sun_direction": [0, 0.5, -1]}]},
        {"name": "Near box", "position": [-1.5, 0, 6], "components": [
            {"type": "MeshRenderer", "shape": "box", "colour": [0.1, 0.1, 0.1, 1]}]},
        {"name": "Far box", "position": [150, 0, 400], "components": [
            {"type": "MeshRenderer", "shape": "box", "colour": [0.1, 0.1, 0.1, 1],
             "size": [60, 60, 60]}]}
    ]})");
    const RgbaImage image = shoot(dir, {}, assets.string());
    ASSERT_EQ(image.width, 320);
    const Rgb horizon{230, 204, 153};
    EXPECT_TRUE(near(pixel(image, 40, 200), horizon, 3)) << "below the horizon";
    const Rgb top = pixel(image, 40, 3), low = pixel(image, 40, 112);
    EXPECT_LT(distance(low, horizon), 40) << "just over the horizon";
    EXPECT_LT(top.r, low.r - 50) << "less red above";
    EXPECT_LT(top.g, low.g - 30) << "less green above";
    EXPECT_LT(distance(top, Rgb{26, 51, 179}), distance(low, Rgb{26, 51, 179}));

    const Rgb near_box = pixel(image, 108, 120), far_box = pixel(image, 238, 120);
    EXPECT_LT(near_box.r, 60) << "the near box keeps its own dark colour";
    EXPECT_LT(2 * distance(far_box, horizon), distance(near_box, horizon));
    EXPECT_GT(distance(far_box, horizon), 15) << "the far box still shows";
}

// The game's muzzle flash adds light: no pixel gets darker (blended over, its warm colour would
// dim the blue background), its middle shines, and what it
// lights stays inside its quad (measured against a plain square of the same size beside it)
// and covers well under the quad, its shape coming from the picture's alpha.
TEST(ScreenshotTest, TheMuzzleFlashBrightensASmallStarInsideItsQuad) {
    test::TempDir dir;
    const std::filesystem::path assets = scene_assets(dir, R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -5],
         "components": [{"type": "Camera", "background": [0.2, 0.25, 0.8]}]},
        {"name": "Square", "position": [-1, 0, 0], "components": [
            {"type": "Billboard", "colour": [0, 0, 0, 1], "size": [1.5, 1.5]}]},
        {"name": "Flash", "position": [1, 0, 0], "components": [
            {"type": "Billboard", "texture": "muzzle_flash", "colour": [1, 0.85, 0.55, 1],
             "size": [1.5, 1.5], "additive": true}]}
    ]})");
    std::filesystem::copy_file(
        std::filesystem::path(STRIKEPOINT_GAME_TEXTURES) / "muzzle_flash.png",
        assets / "textures" / "muzzle_flash.png");
    const RgbaImage image = shoot(dir, {}, assets.string());
    ASSERT_EQ(image.width, 320);
    const Rgb background = pixel(image, 2, 2);
    ASSERT_GT(background.r, 40);
    // The square's extent on screen: the black pixels.
    int sq_x0 = image.width, sq_x1 = -1, sq_y0 = image.height, sq_y1 = -1;
    int lit_x0 = image.width, lit_x1 = -1, lit_y0 = image.height, lit_y1 = -1, lit = 0;
    int darker = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const Rgb p = pixel(image, x, y);
            if (p.r < 10 && p.g < 10 && p.b < 10) {
                sq_x0 = std::min(sq_x0, x), sq_x1 = std::max(sq_x1, x);
                sq_y0 = std::min(sq_y0, y), sq_y1 = std::max(sq_y1, y);
            } else if (p.r < background.r - 2 || p.g < background.g - 2 ||
                       p.b < background.b - 2) {
                ++darker;
            } else if (p.r > background.r + 8) {
                ++lit;
                lit_x0 = std::min(lit_x0, x), lit_x1 = std::max(lit_x1, x);
                lit_y0 = std::min(lit_y0, y), lit_y1 = std::max(lit_y1, y);
            }
        }
    ASSERT_GT(sq_x1, sq_x0 + 20) << "the reference square is drawn";
    ASSERT_GT(lit, 0) << "the flash lights something";
    EXPECT_EQ(darker, 0) << "an additive flash never darkens";
    const int side = sq_x1 - sq_x0 + 1;
    const int centre_x = image.width - 1 - (sq_x0 + sq_x1) / 2;  // the mirror of the square's
    const int centre_y = (sq_y0 + sq_y1) / 2;
    const Rgb middle = pixel(image, centre_x, centre_y);
    EXPECT_GT(middle.r, 230);
    EXPECT_GT(middle.g, background.g + 120);
    EXPECT_GE(lit_x0, centre_x - side / 2 - 1);
    EXPECT_LE(lit_x1, centre_x + side / 2 + 1);
    EXPECT_GE(lit_y0, sq_y0 - 1);
    EXPECT_LE(lit_y1, sq_y1 + 1);
    EXPECT_LT(lit, side * side / 3) << "a star, not the whole quad";
    // The quad's corners add nothing.
    const Rgb corner = pixel(image, centre_x - side / 2 + 2, sq_y0 + 2);
    EXPECT_LE(corner.r, background.r + 2);
}

// A field of like boxes is drawn in one instanced batch, yet each box keeps its own colour and
// place, and a mirrored one is lit as its neighbours are (its normals not turned inside out).
TEST(ScreenshotTest, LikeBoxesDrawInOneBatchEachInItsOwnColourAndLight) {
    constexpr int kColumns = 8, kRows = 5;
    constexpr float kDepth = 20.f, kSpacing = 2.f;
    const auto box_x = [](int c) { return (static_cast<float>(c) - 3.5f) * kSpacing; };
    const auto box_y = [](int r) { return (static_cast<float>(r) - 2.f) * kSpacing; };
    std::string objects = R"({"name": "Main Camera", "tag": "MainCamera", "components": [
        {"type": "Camera", "background": [0, 0, 0]},
        {"type": "Sky", "sun_direction": [0, 0.3, -1]}]})";
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const bool red = (r + c) % 2 == 0;
            // The first box is mirrored across its width.
            const char* size = r == 0 && c == 0 ? "[-1.2, 1.2, 1.2]" : "[1.2, 1.2, 1.2]";
            objects += ", {\"name\": \"Box\", \"position\": [" + std::to_string(box_x(c)) +
                       ", " + std::to_string(box_y(r)) + ", " + std::to_string(kDepth) +
                       "], \"components\": [{\"type\": \"MeshRenderer\", \"shape\": \"box\", " +
                       "\"size\": " + size + ", \"colour\": " +
                       (red ? "[0.9, 0.1, 0.1, 1]" : "[0.1, 0.2, 0.9, 1]") + "}]}";
        }
    test::TempDir dir;
    const std::filesystem::path assets = scene_assets(dir, "{\"objects\": [" + objects + "]}");
    std::string log;
    const RgbaImage image = shoot(dir, GraphicsQuality::high, assets.string(), &log);
    ASSERT_EQ(image.width, 320);

    // Where a box's centre falls: a 60 degree view, 4:3.
    const float half_height = kDepth * std::tan(3.14159265f / 6.f);
    const auto on_screen = [&](int c, int r) {
        return std::pair{static_cast<int>(160.f + box_x(c) / (half_height * 4.f / 3.f) * 160.f),
                         static_cast<int>(120.f - box_y(r) / half_height * 120.f)};
    };
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const auto [x, y] = on_screen(c, r);
            const Rgb p = pixel(image, x, y);
            if ((r + c) % 2 == 0)
                EXPECT_GT(p.r, 2 * p.b + 20) << "red box at column " << c << ", row " << r;
            else
                EXPECT_GT(p.b, 2 * p.r + 20) << "blue box at column " << c << ", row " << r;
        }
    const auto [mx, my] = on_screen(0, 0);
    const auto [nx, ny] = on_screen(2, 0);
    EXPECT_LE(distance(pixel(image, mx, my), pixel(image, nx, ny)), 6)
        << "the mirrored box is lit as the one beside it";

    // 40 boxes, the sky and the empty UI: a handful of draws a frame, not one per box.
    EXPECT_LE(most_draw_calls(log), 4) << log;
}

// A tiled face repeats its texture by its size (a black and white texture 1 m across shows a
// stripe pair every metre of an 8 m wall), an untiled one stretches it once, and a tile on a
// shape without flat faces is ignored.
TEST(ScreenshotTest, ATiledWallRepeatsItsTextureEveryTileAndAnUntiledOneStretchesIt) {
    test::TempDir dir;
    const std::filesystem::path assets = scene_assets(dir, R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "components": [
            {"type": "Camera", "background": [0.2, 0.2, 0.8]}]},
        {"name": "Tiled", "position": [0, 1.2, 8], "components": [
            {"type": "MeshRenderer", "shape": "box", "texture": "stripes", "tile": 1,
             "size": [8, 2, 0.2]}]},
        {"name": "Stretched", "position": [0, -1.2, 8], "components": [
            {"type": "MeshRenderer", "shape": "box", "texture": "stripes", "size": [8, 2, 0.2]}]}
    ]})");
    RgbaImage stripes;
    stripes.width = 2;
    stripes.height = 1;
    stripes.pixels = {0, 0, 0, 255, 255, 255, 255, 255};
    std::string why;
    ASSERT_TRUE(write_png(assets / "textures" / "stripes.png", stripes, why)) << why;
    const RgbaImage image = shoot(dir, GraphicsQuality::high, assets.string());
    ASSERT_EQ(image.width, 320);
    // Dark-to-light changes along a row through each wall.
    const auto changes = [&](int y) {
        int count = 0;
        bool light = pixel(image, 0, y).r > 128;
        for (int x = 1; x < image.width; ++x) {
            const Rgb p = pixel(image, x, y);
            if (p.b > p.r + 60) continue;  // the background beside the wall
            const bool now = p.r > 128;
            count += now != light;
            light = now;
        }
        return count;
    };
    const int tiled = changes(120 - 34), stretched = changes(120 + 34);
    EXPECT_GE(tiled, 14) << "eight black and white pairs";
    EXPECT_LE(tiled, 18);
    // One pair over the whole wall, the filter's wrap softening its two ends.
    EXPECT_LE(stretched, 3);
}

// Effects at mixed depths, glowing and see-through in turn, draw in a run of each kind, and the
// see-through ones still blend from the back: a half-clear red in front of an opaque blue shows
// both, where the wrong order would show the blue alone.
TEST(ScreenshotTest, MixedEffectsDrawInAFewRunsAndStillBlendFromTheBack) {
    std::string objects = R"({"name": "Main Camera", "tag": "MainCamera", "components": [
        {"type": "Camera", "background": [0, 0, 0]}]},
        {"name": "Far blue", "position": [0, 0, 12], "components": [
            {"type": "Billboard", "colour": [0, 0, 1, 1], "size": [3, 3]}]},
        {"name": "Near red", "position": [0, 0, 6], "components": [
            {"type": "Billboard", "colour": [1, 0, 0, 0.5], "size": [1, 1]}]})";
    for (int k = 0; k < 20; ++k)
        objects += ", {\"name\": \"Spark\", \"position\": [" + std::to_string(-4 + (k % 5) * 2) +
                   ", 2.5, " + std::to_string(8 + k) +
                   "], \"components\": [{\"type\": \"Billboard\", \"size\": [0.3, 0.3], " +
                   "\"colour\": [0.3, 0.3, 0.3, 0.6], \"additive\": " +
                   (k % 2 ? "true" : "false") + "}]}";
    test::TempDir dir;
    const std::filesystem::path assets = scene_assets(dir, "{\"objects\": [" + objects + "]}");
    std::string log;
    const RgbaImage image = shoot(dir, GraphicsQuality::high, assets.string(), &log);
    ASSERT_EQ(image.width, 320);
    const Rgb both = pixel(image, 160, 120);
    EXPECT_NEAR(both.r, 128, 12);
    EXPECT_NEAR(both.b, 128, 12);
    EXPECT_LE(most_draw_calls(log), 3) << log;
}

}  // namespace
}  // namespace sp
