// The game's command line.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/options.h"
#include "game_binary.h"
#include "runtime_fixture.h"

namespace sp::app {
namespace {

TEST(OptionsTest, GoodCommandLines) {
    ParseResult r = parse_options({"--headless", "--frames", "120", "--scene=3", "--save-dir",
                                   "/tmp/x", "--seed", "18446744073709551615"});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(r.options.frames, 120);
    EXPECT_EQ(r.options.scene, 3);
    EXPECT_EQ(r.options.save_dir, "/tmp/x");
    EXPECT_EQ(r.options.seed, UINT64_MAX);

    ParseResult d = parse_options({});
    EXPECT_EQ(d.error, "");
    EXPECT_FALSE(d.options.frames);
    EXPECT_EQ(d.options.scene, 0);
    EXPECT_TRUE(parse_options({"--help"}).options.help);
    EXPECT_EQ(d.options.window_width, 1280);
    EXPECT_EQ(d.options.window_height, 720);
    EXPECT_FALSE(d.options.fullscreen);
    EXPECT_FALSE(d.options.touch_controls);
    EXPECT_TRUE(d.options.screenshot.empty());
}

TEST(OptionsTest, WindowAndScreenshotOptions) {
    ParseResult r = parse_options({"--window", "640x480", "--fullscreen", "--screenshot=shot.png",
                                   "--frames", "5", "--touch-controls", "--graphics", "medium"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.window_width, 640);
    EXPECT_EQ(r.options.window_height, 480);
    EXPECT_TRUE(r.options.fullscreen);
    EXPECT_TRUE(r.options.touch_controls);
    EXPECT_EQ(r.options.screenshot, "shot.png");
    EXPECT_EQ(r.options.graphics, 1);
    EXPECT_FALSE(r.options.headless);
    EXPECT_FALSE(parse_options({}).options.graphics);
}

TEST(OptionsTest, BadCommandLinesSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"extra"}, "unknown option 'extra'"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "-3"}, "--frames needs a whole number"},
        {{"--frames", "12x"}, "--frames needs a whole number"},
        {{"--frames", "99999999999999999999999"}, "--frames needs a whole number"},
        {{"--scene", "6"}, "build index from 0 to 5"},
        {{"--scene", "one"}, "build index from 0 to 5"},
        {{"--seed", "-1"}, "--seed needs a whole number"},
        {{"--save-dir", ""}, "--save-dir needs a folder"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--window", "640"}, "--window needs a size such as 1280x720"},
        {{"--window", "0x480"}, "--window needs a size such as 1280x720"},
        {{"--window", "wide"}, "--window needs a size such as 1280x720"},
        {{"--window", "640x480x2"}, "--window needs a size such as 1280x720"},
        {{"--window"}, "--window needs a value"},
        {{"--fullscreen=1"}, "--fullscreen takes no value"},
        {{"--graphics", "ultra"}, "--graphics needs low, medium or high, got 'ultra'"},
        {{"--screenshot", ""}, "--screenshot needs a file name"},
        {{"--screenshot", "a.png"}, "--screenshot needs --frames N"},
        {{"--screenshot", "a.png", "--frames", "0"}, "--screenshot needs --frames N"},
        {{"--screenshot", "a.png", "--frames", "3", "--headless"}, "--screenshot needs a window"},
    };
    for (const Case& c : cases) {
        ParseResult r = parse_options(c.args);
        EXPECT_NE(r.error.find(c.message), std::string::npos)
            << "args[0]=" << c.args[0] << " gave: " << r.error;
    }
}

TEST(OptionsTest, UsageListsEveryOption) {
    for (const char* o : {"--headless", "--frames", "--scene", "--save-dir", "--assets", "--seed",
                          "--window", "--fullscreen", "--touch-controls", "--graphics", "--screenshot",
                          "--help"})
        EXPECT_NE(usage().find(o), std::string::npos) << o;
}

// The README's command-line block is what --help prints, so the two cannot drift apart.
TEST(OptionsTest, TheReadmeShowsTheUsageAsItIs) {
    std::ifstream in(STRIKEPOINT_README);
    ASSERT_TRUE(in) << STRIKEPOINT_README;
    const std::string readme{std::istreambuf_iterator<char>(in), {}};
    // Includes the opening fence and its newline, so the text after it starts exactly at the first
    // line of the usage.
    const std::string heading = "## Command line\n\n```\n";
    const size_t start = readme.find(heading);
    ASSERT_NE(start, std::string::npos) << "no command-line section";
    const size_t body = start + heading.size();
    // Searching from body skips the opening fence, which would otherwise be found first.
    const size_t end = readme.find("```", body);
    ASSERT_NE(end, std::string::npos);
    // The comparison is exact, down to the newline before the closing fence.
    EXPECT_EQ(readme.substr(body, end - body), usage())
        << "update the README's block from `strikepoint --help`";
}

TEST(OptionsTest, AssetsMustBeAnExistingFolder) {
    test::TempDir dir;
    const std::string folder = dir.path().string();
    const std::string file = (dir.path() / "scene.json").string();
    // An empty file is enough: it exists but is no folder, which separates "is not one" from "does
    // not exist".
    test::write_file(file, "");

    ParseResult good = parse_options({"--assets", folder});
    ASSERT_EQ(good.error, "");
    EXPECT_EQ(good.options.asset_dir, dir.path());
    // Without the option the folder stays empty instead of being filled with a default path.
    EXPECT_TRUE(parse_options({}).options.asset_dir.empty());

    EXPECT_NE(parse_options({"--assets", folder + "/gone"}).error.find("does not exist"),
              std::string::npos);
    EXPECT_NE(parse_options({"--assets=" + file}).error.find("'" + file + "' is not one"),
              std::string::npos);
    // A value that is given but empty and a value that is missing get different messages.
    EXPECT_NE(parse_options({"--assets", ""}).error.find("--assets needs a folder"),
              std::string::npos);
    EXPECT_NE(parse_options({"--assets"}).error.find("--assets needs a value"), std::string::npos);
}

}  // namespace
}  // namespace sp::app
