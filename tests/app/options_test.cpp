// The game's command line.

#include <gtest/gtest.h>

#include "app/options.h"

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
    };
    for (const Case& c : cases) {
        ParseResult r = parse_options(c.args);
        EXPECT_NE(r.error.find(c.message), std::string::npos)
            << "args[0]=" << c.args[0] << " gave: " << r.error;
    }
}

TEST(OptionsTest, UsageListsEveryOption) {
    for (const char* o : {"--headless", "--frames", "--scene", "--save-dir", "--seed", "--help"})
        EXPECT_NE(usage().find(o), std::string::npos) << o;
}

}  // namespace
}  // namespace sp::app
