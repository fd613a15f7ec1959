// The built-in player on the shipped content, headless and seeded: it clears mode 1's first
// mission and the next launch's menu shows the cleared lock gone and the coins earned; in team
// play the allies come along; standing still in a crowded mission it loses; and a game killed
// right after a kill keeps the kill's coins.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/autopilot.h"
#include "app/game.h"
#include "app/pause_key.h"
#include "core/log.h"
#include "core/statics.h"
#include "core/store.h"
#include "frontend/main_menu.h"
#include "game_binary.h"
#include "match/game_manager.h"
#include "match/progress.h"
#include "match/records.h"
#include "platform/ui/ui.h"
#include "runtime_fixture.h"

extern char** environ;

namespace sp {
namespace {

namespace fs = std::filesystem;
using Values = std::map<std::string, int32_t, std::less<>>;

// What the game pays: the one-time reward of the menu and each kill.
constexpr int32_t kReward = 500;
constexpr int32_t kBodyKillCoins = 50;
constexpr int32_t kHeadKillCoins = 100;

// A report line of the autopilot, read back ("mode 1 mission 1: cleared, 11.6 s, ...").
std::optional<app::MissionReport> parse_report(const std::string& line, std::string& outcome) {
    app::MissionReport r;
    char word[16] = {};
    if (std::sscanf(line.c_str(),
                    "mode %d mission %d: %15[a-z], %lf s, %d kills, %d head shots, %d hits "
                    "taken, %d coins (balance %d)",
                    &r.mode, &r.mission, word, &r.seconds, &r.kills, &r.headshots, &r.hits_taken,
                    &r.coins_earned, &r.coins) != 9)
        return std::nullopt;
    outcome = word;
    return r;
}

std::unique_ptr<Runtime> shipped_game(const fs::path& save, uint64_t seed) {
    RuntimeOptions o;
    o.seed = seed;
    o.save_dir = save;  // the assets stay the game's own folder
    return app::make_game_runtime(o);
}

MainMenuController* menu_controller(const Runtime& rt) {
    for (GameObject* root : rt.roots())
        if (auto* menu = root->get_component_in_children<MainMenuController>()) return menu;
    return nullptr;
}

class RealGameTest : public ::testing::Test {
protected:
    RealGameTest() { reset_statics(); }
    ~RealGameTest() override { reset_statics(); }
    test::TempDir save{"strikepoint-save"};
};

TEST_F(RealGameTest, ClearsTheFirstMissionAndTheNextLaunchShowsIt) {
    const test::GameRun run = test::run_game(
        "--headless --autopilot --mode 1 --missions 1 --seed 3 --save-dir " + save.path().string());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string first_line = run.out.substr(0, run.out.find('\n'));
    std::string outcome;
    const std::optional<app::MissionReport> r = parse_report(first_line, outcome);
    ASSERT_TRUE(r) << run.out;
    EXPECT_EQ(r->mode, 1);
    EXPECT_EQ(r->mission, 1);
    EXPECT_EQ(outcome, "cleared") << first_line;
    EXPECT_GE(r->kills, 3) << "with 2 enemies owed, the third kill clears the mission";
    EXPECT_LE(r->headshots, r->kills);
    EXPECT_EQ(r->coins_earned,
              (r->kills - r->headshots) * kBodyKillCoins + r->headshots * kHeadKillCoins)
        << first_line;
    EXPECT_EQ(r->coins, kReward + r->coins_earned) << "no gun is cheap enough to buy yet";
    std::printf("figures: %s\n", first_line.c_str());

    {
        LogCapture log(true);
        Store store(save.path());
        EXPECT_EQ(store.read("Unlock0"), 1) << "the next button saved the clear";
        EXPECT_EQ(store.read("Unlock1"), 0);
        EXPECT_EQ(store.read(progress::kRewardCollected), 1);
        EXPECT_EQ(progress::coins(store), r->coins);
        EXPECT_FALSE(log.contains("", LogLevel::warn)) << log.joined();
    }

    // The next launch, on the same save (in this process: the binary shows no lock state): the
    // menu starts with the lock of the cleared mission hidden and the balance on show.
    LogCapture log(true);
    auto rt = shipped_game(save.path(), 4);
    ASSERT_TRUE(rt->load_scene_now(1)) << rt->failure();
    rt->step_frame(1.0 / 60);
    const MainMenuController* menu = menu_controller(*rt);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->started());
    ASSERT_GE(menu->locks.size(), 2u);
    ASSERT_NE(menu->locks[0].get(), nullptr);
    EXPECT_FALSE(menu->locks[0]->active_self()) << "mission 1 is cleared";
    EXPECT_TRUE(menu->locks[1]->active_self()) << "mission 2 is not";
    ASSERT_NE(menu->CoinsText.get(), nullptr);
    EXPECT_EQ(menu->CoinsText->text, std::to_string(r->coins));
    EXPECT_FALSE(log.contains("", LogLevel::warn)) << log.joined();
    rt.reset();  // that launch ends: the save is one running copy's at a time

    // And a second process on that save: mission 2's button is no longer under its lock (the
    // autopilot presses only what a person could), and the balance goes on from the first run.
    const test::GameRun second = test::run_game(
        "--headless --autopilot --mode 1 --missions 2 --seed 4 --save-dir " + save.path().string());
    ASSERT_EQ(second.status, 0) << second.output;
    const std::string line = second.out.substr(0, second.out.find('\n'));
    const std::optional<app::MissionReport> r2 = parse_report(line, outcome);
    ASSERT_TRUE(r2) << second.out;
    EXPECT_EQ(r2->mission, 2);
    EXPECT_EQ(r2->coins, r->coins + r2->coins_earned) << line;
}

// In team play the menu's team button brings the three allies into the mission; they leave
// their spawn points to keep with the player, and the mission is cleared as alone.
TEST_F(RealGameTest, InTeamPlayTheAlliesComeAlongAndTheMissionIsCleared) {
    auto rt = shipped_game(save.path(), 3);
    ASSERT_TRUE(rt->load_scene_now(0)) << rt->failure();
    app::AutopilotPlan plan;
    plan.modes = {1};
    plan.first_mission = plan.last_mission = 1;
    plan.team = true;
    app::Autopilot pilot(*rt, plan);
    std::vector<std::pair<const GameObject*, Vec3>> spawned_at;
    float farthest_walk = 0.f;
    for (int frame = 0; frame < 60 * 300 && !pilot.finished() && !rt->has_failed(); ++frame) {
        pilot.drive();
        rt->step_frame(1.0 / 60);
        const GameManager* manager = active_game_manager(*rt);
        if (!manager || !manager->TeamDeath->active_in_hierarchy()) continue;
        if (spawned_at.empty())
            for (const GameObject* ally : manager->TeamDeath->children())
                spawned_at.emplace_back(ally, ally->position());
        for (const auto& [ally, at] : spawned_at)
            if (!ally->removal_pending())
                farthest_walk = std::max(farthest_walk, glm::length(ally->position() - at));
    }
    ASSERT_FALSE(rt->has_failed()) << rt->failure();
    ASSERT_TRUE(pilot.finished()) << pilot.status();
    ASSERT_EQ(pilot.reports().size(), 1u);
    const app::MissionReport& r = pilot.reports()[0];
    EXPECT_EQ(r.outcome, app::Outcome::cleared) << app::format_report(r);
    EXPECT_EQ(spawned_at.size(), 3u) << "the team was in the mission";
    EXPECT_GT(farthest_walk, 5.f) << "metres an ally walked from its spawn point";
    std::printf("figures: team play %s; an ally walked %.1f m\n", app::format_report(r).c_str(),
                farthest_walk);
}

// Mission 15 of mode 1 (16 enemies to beat) with the player standing still and never firing:
// the enemies hunt it down. It takes them over five minutes of game time, longer than the
// autopilot's usual limit of 240 s.
TEST_F(RealGameTest, StandingStillInTheLastMissionEmptiesThePowerBar) {
    {
        Store store(save.path());
        for (int32_t m = 0; m < 14; ++m)
            store.write(progress::indexed_key(game_mode(0).unlock_prefix, m), 1);
        ASSERT_TRUE(store.flush());
    }
    auto rt = shipped_game(save.path(), 11);
    ASSERT_TRUE(rt->load_scene_now(0)) << rt->failure();
    app::AutopilotPlan plan;
    plan.modes = {1};
    plan.first_mission = plan.last_mission = 15;
    plan.passive = true;
    plan.mission_time_limit = 600;
    app::Autopilot pilot(*rt, plan);
    for (int frame = 0; frame < 60 * 900 && !pilot.finished() && !rt->has_failed(); ++frame) {
        pilot.drive();
        rt->step_frame(1.0 / 60);
    }
    ASSERT_FALSE(rt->has_failed()) << rt->failure();
    ASSERT_TRUE(pilot.finished()) << pilot.status();
    EXPECT_EQ(pilot.stuck(), "");
    ASSERT_EQ(pilot.reports().size(), 1u);
    const app::MissionReport& r = pilot.reports()[0];
    EXPECT_EQ(r.mission, 15);
    ASSERT_EQ(r.outcome, app::Outcome::failed) << app::format_report(r);
    EXPECT_EQ(r.kills, 0);
    EXPECT_EQ(r.coins_earned, 0);
    // Each hit takes 0.0065 off the bar.
    int32_t hits_to_empty = 0;
    for (float power = 1.f; power > 0.f; power -= GameManager::kPowerPerHit) ++hits_to_empty;
    EXPECT_EQ(r.hits_taken, hits_to_empty);
    std::printf("figures: %s\n", app::format_report(r).c_str());

    const GameManager* manager = active_game_manager(*rt);
    ASSERT_NE(manager, nullptr) << "the failure screen is still up";
    ASSERT_NE(manager->img.get(), nullptr);
    EXPECT_EQ(manager->img->fill_amount(), 0.f);
    ASSERT_NE(manager->FailedLevel.get(), nullptr);
    EXPECT_TRUE(manager->FailedLevel->active_in_hierarchy());
    EXPECT_FALSE(manager->ClearLevel->active_in_hierarchy());
    EXPECT_EQ(rt->store().read("Unlock14"), 0);
}

// The save as it is on disk now, read through a copy so the reader never writes into the
// folder of the running game (a store opened between the two renames of a flush would
// rewrite the save from the backup).
std::optional<Values> save_on_disk(const fs::path& folder, const fs::path& scratch) {
    std::error_code ec;
    fs::copy_file(folder / Store::kFileName, scratch / Store::kFileName,
                  fs::copy_options::overwrite_existing, ec);
    if (ec) return std::nullopt;
    LogCapture quiet(true);
    Store copy(scratch);
    if (!copy.damaged_copy().empty()) return std::nullopt;
    return copy.values();
}

int32_t value(const Values& values, const std::string& key) {
    const auto it = values.find(key);
    return it == values.end() ? 0 : it->second;
}

TEST_F(RealGameTest, AGameKilledRightAfterAKillKeepsItsCoins) {
    test::TempDir scratch("strikepoint-scratch"), capture("strikepoint-run");
    // The whole of mode 1, so the game is still playing long after its first kill.
    const std::string save_dir = save.path().string(), out = (capture.path() / "out").string();
    std::vector<std::string> args = {STRIKEPOINT_BINARY, "--headless", "--autopilot", "--mode", "1",
                                     "--seed",           "5",          "--save-dir",  save_dir};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    ASSERT_EQ(spawned, 0) << "cannot start " << argv[0];

    // Polled every millisecond: the headless game plays thousands of frames a second.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::optional<Values> paid;  // the first save holding a kill's coins
    int status = 0;
    bool exited = false;
    while (!paid && !exited && std::chrono::steady_clock::now() < give_up) {
        std::optional<Values> now = save_on_disk(save.path(), scratch.path());
        if (now && value(*now, progress::kCoins) > kReward)
            paid = std::move(now);
        else if (!(exited = waitpid(child, &status, WNOHANG) == child))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!exited) {
        kill(child, SIGKILL);
        ASSERT_EQ(waitpid(child, &status, 0), child);
    }
    const std::string output = test::read_file(out);
    ASSERT_TRUE(paid) << (exited ? "the game ended before any kill was paid:\n"
                                 : "no kill was paid within 120 s:\n")
                      << output;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the game ended on its own before it was killed:\n"
        << output;

    // Paid and flushed by the kill itself, in the fight: the clear's flush was still to come.
    const int32_t paid_coins = value(*paid, progress::kCoins);
    EXPECT_EQ(value(*paid, "Unlock0"), 0) << "the coins reached the disk only with the clear";
    EXPECT_EQ((paid_coins - kReward) % kBodyKillCoins, 0) << paid_coins;

    LogCapture log(true);
    Store after(save.path());
    EXPECT_GE(progress::coins(after), paid_coins);
    EXPECT_EQ(after.read(progress::kRewardCollected), 1);
    EXPECT_TRUE(after.damaged_copy().empty());
    EXPECT_FALSE(log.contains("", LogLevel::warn)) << log.joined();
    std::printf("figures: %d coins on disk after the first kill; %d read after SIGKILL\n",
                paid_coins, progress::coins(after));
}

}  // namespace
}  // namespace sp
