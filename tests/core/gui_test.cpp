// The GUI draw list: what on_gui callbacks draw each frame, and texture sizes.

#include "core/gui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/log.h"
#include "core/runtime.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

namespace fs = std::filesystem;

// Draws its textures every frame, and `once` on the first frame only.
struct Hud : Component {
    std::vector<std::pair<ScreenRect, TextureRef>> each_frame;
    TextureRef once;
    bool drawn_once = false;
    void on_gui() override {
        for (const auto& [rect, tex] : each_frame) gui::draw_texture(rect, tex);
        // The flag is set only after a real draw, so a texture assigned in a later frame would
        // still get its one draw.
        if (!once.empty() && !drawn_once) {
            gui::draw_texture(ScreenRect{600, 320, 80, 80}, once);
            drawn_once = true;
        }
    }
};

// Draws from update, which is not a GUI callback, to provoke the dropped draw and its report.
struct Meddler : Component {
    void update() override { gui::draw_texture(ScreenRect{0, 0, 10, 10}, TextureRef{"stray"}); }
};

// Answers each lookup with an unset reference and leaves the error text alone. Loading a texture
// name needs some resolver as an argument, but the cases here hold no object references.
struct NoRefs final : RefResolver {
    ObjRef object(std::string_view, std::string&) override { return {}; }
    ObjRef template_root(std::string_view, std::string&) override { return {}; }
    const fs::path& asset_dir() const override { return dir; }
    fs::path dir;
};

// Builds its own runtime because the tests need an asset directory they can write textures into.
class GuiTest : public ::testing::Test {
protected:
    GuiTest() {
        RuntimeOptions o;
        o.save_dir = save_.path();
        o.asset_dir = assets_.path();
        runtime_ = test::make_headless_runtime(o);
    }
    Runtime& rt() { return *runtime_; }
    Gui& gui() { return *Gui::of(rt()); }

    // The signature and IHDR chunk of a PNG, then a few bytes standing in for the rest.
    void write_png(const std::string& name, uint32_t width, uint32_t height) {
        std::string out("\x89PNG\r\n\x1a\n", 8);
        // PNG stores its numbers with the high byte first: 300 goes out as 00 00 01 2c.
        auto be32 = [&](uint32_t v) {
            for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        };
        // The length of the IHDR data: 4 bytes of width, 4 of height and the 5 that follow. The
        // chunk type and the CRC are not counted.
        be32(13);
        out += "IHDR";
        be32(width);
        be32(height);
        // The length is given because the text holds zero bytes; without it the string would end
        // at the first one and the chunk would be too short.
        out += std::string("\x08\x06\0\0\0", 5);  // depth, colour type, methods
        be32(0xdeadbeef);                         // the CRC is not checked
        write_file("textures/" + name + ".png", out);
    }
    void write_file(const std::string& rel, const std::string& bytes) {
        fs::path p = assets_.path() / rel;
        fs::create_directories(p.parent_path());
        // The unnamed stream closes at the end of the statement, so the bytes are on file before a
        // test reads them. Binary mode keeps the newline bytes of the PNG signature as they are.
        std::ofstream(p, std::ios::binary) << bytes;
    }

    // Both directories are declared before the runtime, so they exist when the constructor body
    // asks for their paths and outlive the runtime on the way down.
    test::TempDir save_{"strikepoint-save"};
    test::TempDir assets_{"strikepoint-assets"};
    std::unique_ptr<Runtime> runtime_;
};

void expect_draw(const GuiDraw& d, const char* texture, ScreenRect r) {
    EXPECT_EQ(d.texture.name, texture);
    EXPECT_FLOAT_EQ(d.rect.x, r.x);
    EXPECT_FLOAT_EQ(d.rect.y, r.y);
    EXPECT_FLOAT_EQ(d.rect.width, r.width);
    EXPECT_FLOAT_EQ(d.rect.height, r.height);
}

TEST_F(GuiTest, DrawsAreRecordedInCallOrderAndClearedTheNextFrame) {
    auto& hud = rt().create_object("Hud").add_component<Hud>();
    hud.each_frame = {{ScreenRect{620, 340, 40, 40}, TextureRef{"crosshair"}},
                      {ScreenRect{20, 650, 200, 50}, TextureRef{"ui/ammo"}}};
    auto& marker = rt().create_object("HitMarker").add_component<Hud>();
    marker.once = TextureRef{"hit"};
    EXPECT_TRUE(gui().draws().empty());

    rt().run_frames(1);
    // An assertion, not an expectation, because the lines below index into the list.
    ASSERT_EQ(gui().draws().size(), 3u);
    expect_draw(gui().draws()[0], "crosshair", {620, 340, 40, 40});
    expect_draw(gui().draws()[1], "ui/ammo", {20, 650, 200, 50});
    expect_draw(gui().draws()[2], "hit", {600, 320, 80, 80});

    rt().run_frames(1);
    // Two, not five: each frame starts a new list instead of adding to the three draws of the last
    // one.
    ASSERT_EQ(gui().draws().size(), 2u) << "the hit marker drew only in the first frame";
    expect_draw(gui().draws()[1], "ui/ammo", {20, 650, 200, 50});

    hud.set_enabled(false);
    rt().run_frames(1);
    EXPECT_TRUE(gui().draws().empty());
}

TEST_F(GuiTest, DrawsOutsideGuiCallbacksAreDroppedAndReportedOnce) {
    LogCapture log;
    rt().create_object("Meddler").add_component<Meddler>();
    // With the three updates this makes four stray draws, two kinds of them, yet a single report
    // is expected.
    gui::draw_texture(ScreenRect{0, 0, 5, 5}, TextureRef{"between_frames"});
    rt().run_frames(3);
    EXPECT_TRUE(gui().draws().empty());
    long reports = std::count_if(log.lines().begin(), log.lines().end(), [](const LogLine& l) {
        return l.text.find("outside a GUI callback") != std::string::npos;
    });
    EXPECT_EQ(reports, 1);
}

TEST_F(GuiTest, TextureSizeComesFromThePngHeader) {
    // Width and height differ, and 300 needs two bytes, so swapped fields or a wrong byte order
    // would show.
    write_png("ui/crosshair", 300, 150);
    write_png("wide", 2048, 16);
    EXPECT_EQ(gui::texture_size(TextureRef{"ui/crosshair"}), (TextureSize{300, 150}));
    EXPECT_EQ(gui::texture_size(TextureRef{"wide"}), (TextureSize{2048, 16}));
    EXPECT_EQ(gui::texture_size(TextureRef{}), (TextureSize{0, 0})) << "no texture, no size";
}

TEST_F(GuiTest, TextureWithoutReadablePngCountsAs64AndIsReportedOnce) {
    LogCapture log;
    write_file("textures/fake.png", "GIF89a and then some more bytes");
    // The signature is right here but the width is zero, which reaches the size check that the
    // fake file never gets to.
    write_png("empty", 0, 10);
    // The second pass must give the same sizes without new messages: six lookups, three lines in
    // the log.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(gui::texture_size(TextureRef{"missing"}), (TextureSize{64, 64}));
        EXPECT_EQ(gui::texture_size(TextureRef{"fake"}), (TextureSize{64, 64}));
        EXPECT_EQ(gui::texture_size(TextureRef{"empty"}), (TextureSize{64, 64}));
    }
    EXPECT_EQ(log.lines().size(), 3u) << log.joined();
    EXPECT_TRUE(log.contains("there is no file textures/missing.png", LogLevel::warn));
    EXPECT_TRUE(log.contains("textures/fake.png is not a PNG file", LogLevel::warn));
    EXPECT_TRUE(log.contains("textures/empty.png gives an impossible size", LogLevel::warn));
}

TEST_F(GuiTest, TextureReferencesFromSceneData) {
    struct Case {
        nlohmann::json j;
        bool ok;
        // The expected name when the load succeeds, otherwise a piece of the expected error.
        const char* name_or_error;
    };
    const Case cases[] = {
        {"hud/health", true, "hud/health"},       {nullptr, true, ""},
        {42, false, "expected a texture name"},   {"../../etc/passwd", false, "is not allowed"},
        {"hud//health", false, "is not allowed"},
    };
    NoRefs refs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.j.dump());
        // Starts with a name so that the null case has to clear it; left untouched, it would still
        // read "before".
        TextureRef t{"before"};
        std::string err;
        ASSERT_EQ(FieldCodec<TextureRef>::load(t, c.j, refs, err), c.ok) << err;
        if (c.ok)
            EXPECT_EQ(t.name, c.name_or_error);
        else
            EXPECT_NE(err.find(c.name_or_error), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace sp
