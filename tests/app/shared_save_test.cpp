// Saved progress against what players do to it: two copies of the game on one save folder, a
// hang-up or a broken pipe, an impatient second Ctrl-C, a folder that cannot be written.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/log.h"
#include "core/store.h"
#include "game_binary.h"
#include "match/progress.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

namespace fs = std::filesystem;

// Waits until the game says it runs the scene (so it holds its save), at most 30 s.
bool wait_for_start(test::BackgroundGame& game) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < give_up && !game.exited()) {
        if (game.output().find("scene 1 started") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A player's progress: coins and the first missions of mode 1 cleared.
void write_progress(const fs::path& folder) {
    Store s(folder);
    s.write(progress::kCoins, 9300);
    s.write(progress::kRewardCollected, 1);
    for (int k = 0; k < 5; ++k) s.write("Unlock" + std::to_string(k), 1);
    ASSERT_TRUE(s.flush());
}

void expect_progress_kept(const fs::path& folder) {
    LogCapture log;
    Store s(folder);
    EXPECT_EQ(s.read(progress::kCoins), 9300);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(s.read("Unlock" + std::to_string(k)), 1) << k;
    EXPECT_TRUE(s.damaged_copy().empty());
    EXPECT_FALSE(log.contains("", LogLevel::warn)) << log.joined();
}

TEST(SharedSave, ASecondCopySaysTheProgressIsInUseAndChangesNothing) {
    test::TempDir save("strikepoint-save"), capture("strikepoint-run");
    write_progress(save.path());
    test::BackgroundGame first({"--headless", "--scene", "1", "--save-dir", save.path().string()},
                               capture.path());
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(wait_for_start(first)) << first.output();

    // The second copy clears a mission and earns coins it cannot keep, and says so.
    const test::GameRun second = test::run_game(
        "--headless --autopilot --mode 1 --missions 1 "
        "--seed 2 --save-dir '" +
        save.path().string() + "'");
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_NE(second.output.find("in use by another running copy"), std::string::npos)
        << second.output;
    EXPECT_NE(second.output.find("progress could not be saved"), std::string::npos)
        << second.output;

    // A hang-up (the terminal closed) ends the first copy as cleanly as SIGTERM.
    first.send(SIGHUP);
    const test::GameRun ended = first.wait();
    EXPECT_EQ(ended.status, 0) << ended.output;
    EXPECT_NE(ended.output.find("stopped after"), std::string::npos) << ended.output;
    expect_progress_kept(save.path());
    EXPECT_FALSE(fs::exists(save.path() / Store::kTempName));
}

TEST(SharedSave, ABrokenPipeDoesNotEndTheGame) {
    test::TempDir save("strikepoint-save"), capture("strikepoint-run");
    // The autopilot writes a report line per mission to stdout.
    test::BackgroundGame game({"--headless", "--autopilot", "--mode", "1", "--missions", "1",
                               "--seed", "2", "--save-dir", save.path().string()},
                              capture.path(), true);
    ASSERT_TRUE(game.started());
    const test::GameRun r = game.wait(120);
    EXPECT_EQ(r.signal, 0) << r.output;
    LogCapture log;
    Store s(save.path());
    EXPECT_EQ(s.read("Unlock0"), 1) << "the cleared mission was saved:\n" << r.output;
}

TEST(SharedSave, ASecondInterruptEndsTheGameAtOnce) {
    test::TempDir save("strikepoint-save"), capture("strikepoint-run");
    test::BackgroundGame game({"--headless", "--scene", "1", "--save-dir", save.path().string()},
                              capture.path());
    ASSERT_TRUE(wait_for_start(game)) << game.output();
    // Both arrive together, as when a busy game is interrupted twice.
    game.send(SIGSTOP);
    game.send(SIGTERM);
    game.send(SIGINT);
    game.send(SIGCONT);
    const test::GameRun r = game.wait();
    EXPECT_TRUE(r.status == 128 + SIGINT || r.status == 128 + SIGTERM) << r.status << r.output;
    EXPECT_EQ(r.output.find("stopped after"), std::string::npos) << "no clean stop: " << r.output;
}

TEST(SharedSave, AHeadlessRunThatCouldNotSaveFails) {
    test::TempDir scratch("strikepoint-scratch");
    const fs::path not_a_folder = scratch.path() / "plain-file";
    test::write_file(not_a_folder, "x");
    const test::GameRun r = test::run_game("--headless --scene 1 --frames 60 --save-dir '" +
                                           not_a_folder.string() + "'");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("progress could not be saved"), std::string::npos) << r.output;
    EXPECT_EQ(test::read_file(not_a_folder), "x");
}

}  // namespace
}  // namespace sp
