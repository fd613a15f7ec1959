// The page address as the browser build's command line.

#include "app/page_arguments.h"

#include <gtest/gtest.h>

#include "app/options.h"

namespace sp::app {
namespace {

using Args = std::vector<std::string>;

TEST(PageArguments, AQueryReadsAsOptions) {
    struct Case {
        const char* query;
        Args args;
    };
    for (const Case& c : {
             Case{"", {}},
             Case{"?", {}},
             Case{"?autopilot", {"--autopilot"}},
             Case{"autopilot&mode=1&missions=1-3",
                  {"--autopilot", "--mode", "1", "--missions", "1-3"}},
             Case{"?seed=42&&autopilot&", {"--seed", "42", "--autopilot"}},
             Case{"?missions=1%2D2&x=a+b", {"--missions", "1-2", "--x", "a b"}},
             Case{"?mode=%4", {"--mode", "%4"}},  // a broken escape stays as written
             Case{"?mode=%zz1", {"--mode", "%zz1"}},
             Case{"?mode=", {"--mode", ""}},
         }) {
        EXPECT_EQ(arguments_from_query(c.query), c.args) << c.query;
    }
}

TEST(PageArguments, TheOptionParserJudgesThem) {
    const ParseResult good = parse_options(arguments_from_query("?autopilot&mode=2&missions=1"));
    EXPECT_TRUE(good.error.empty()) << good.error;
    EXPECT_TRUE(good.options.autopilot);
    EXPECT_EQ(good.options.mode, 2);
    const ParseResult bad = parse_options(arguments_from_query("?mode=9"));
    EXPECT_FALSE(bad.error.empty());
    EXPECT_FALSE(parse_options(arguments_from_query("?rm%20-rf")).error.empty());
}

}  // namespace
}  // namespace sp::app
