// The game binary as a user starts it: exit statuses and what it prints.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game_binary.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

using test::GameRun;
using test::run_game;

TEST(BinaryTest, RunsTheHeadlessLoopAndExitsCleanly) {
    test::TempDir save;
    GameRun r = run_game("--headless --frames 30 --seed 5 --save-dir " + save.path().string());
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("scene 0 started"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("stopped after 30 frames"), std::string::npos) << r.output;
}

TEST(BinaryTest, WithoutADisplayItSaysSoAndRunsHeadless) {
    test::TempDir save;
    // Both variables are set but empty, which hides a real display on the machine running the
    // test. The trailing space matters: run_game puts the binary's path right after this text.
    GameRun r =
        run_game("--frames 3 --save-dir " + save.path().string(), "DISPLAY= WAYLAND_DISPLAY= ");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("no display found: running headless"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("stopped after 3 frames"), std::string::npos) << r.output;
}

// Without `--screenshot` a missing display only means a headless run; here it has to be an error,
// and no image file may appear. The status is 1 and not 2 because the command line itself is well
// formed.
TEST(BinaryTest, ScreenshotWithoutADisplayFails) {
    test::TempDir save;
    GameRun r = run_game("--frames 3 --screenshot " + (save.path() / "x.png").string() +
                             " --save-dir " + save.path().string(),
                         "DISPLAY= WAYLAND_DISPLAY= ");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("--screenshot needs a display"), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(save.path() / "x.png"));
}

TEST(BinaryTest, BadArgumentsExitWithStatusTwoAndAMessage) {
    // `--scene 9` lies above the last build index, 5. `--screenshot a.png` is refused here with
    // status 2, while the test above, which adds `--frames 3`, gets as far as the missing display.
    // No save folder is given because each run should end at its arguments.
    for (const char* args :
         {"--bogus", "--frames", "--scene 9", "--frames=ten", "--window 5", "--screenshot a.png"}) {
        GameRun r = run_game(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.output.find("strikepoint: "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("usage:"), std::string::npos) << r.output;
    }
}

TEST(BinaryTest, HelpListsTheOptions) {
    GameRun r = run_game("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("--save-dir DIR"), std::string::npos) << r.output;
}

TEST(BinaryTest, ComponentListShowsTheRangesOfCounts) {
    GameRun r = run_game("--components");
    EXPECT_EQ(r.status, 0) << r.output;
    // The newlines around each entry make it match whole lines, so a longer line that merely
    // contains the text does not pass. The first entry also pins `count` directly below its type;
    // the others would match under any component.
    for (const char* listed : {"\nParticleBurst\n  count: a whole number [from 0 to 10000]\n",
                               "\n  amount: a whole number [from 0 to 1000]\n",
                               "\n  maxAmount: a whole number [from 0 to 1000]\n",
                               "\n  spacing: a number [from 0.1 to 100]\n"})
        EXPECT_NE(r.out.find(listed), std::string::npos) << listed << "\n" << r.out;
}

TEST(BinaryTest, AssetsOptionReadsScenesFromThatFolderBeforeTheVariable) {
    test::TempDir save, assets;
    test::write_file(assets.path() / "scenes/splash.json",
                     R"({"objects": [{"name": "Designer's camera",
                                      "components": [{"type": "Camera"}]}]})");
    // The variable names a folder that does not exist, so the scene can start only if `--assets`
    // wins.
    GameRun r = run_game("--headless --frames 3 --assets " + assets.path().string() +
                             " --save-dir " + save.path().string(),
                         "STRIKEPOINT_ASSETS=/nonexistent ");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("scene 0 started"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("stopped after 3 frames"), std::string::npos) << r.output;
}

TEST(BinaryTest, SceneThatCannotStartGivesNonZeroStatus) {
    test::TempDir save, assets;
    // fopen creates the file but not its folder.
    std::filesystem::create_directories(assets.path() / "scenes");
    FILE* f = std::fopen((assets.path() / "scenes/splash.json").c_str(), "w");
    // The outer brace is never closed and the name is a number; the test expects the syntax error
    // to be the one reported.
    std::fputs("{\"objects\": [ {\"name\": 3} ]", f);  // malformed and wrong
    std::fclose(f);
    // Here the folder comes through the variable, with no `--assets`, so this covers that route
    // too.
    GameRun r = run_game("--headless --frames 5 --save-dir " + save.path().string(),
                         "STRIKEPOINT_ASSETS=" + assets.path().string() + " ");
    EXPECT_EQ(r.status, 1) << r.output;
    const std::string& out = r.output;
    EXPECT_NE(out.find("malformed JSON"), std::string::npos) << out;
    EXPECT_NE(out.find("not started"), std::string::npos) << out;
}

}  // namespace
}  // namespace sp
