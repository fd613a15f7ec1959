// Every scene and template the game ships passes the scene loader's checks with the game's
// own component types, and every one of the sixty missions sets itself up and runs for a few
// seconds without a warning, so a data mistake fails here instead of at a player's launch.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/game.h"
#include "core/log.h"
#include "core/scene_loader.h"
#include "core/statics.h"
#include "match/game_manager.h"
#include "match/records.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

TEST(ShippedScenesTest, EverySceneOfTheGameShipsAndLoadsWithoutProblems) {
    test::TempDir save;
    RuntimeOptions o;
    o.save_dir = save.path();
    auto rt = app::make_game_runtime(o);
    for (const char* file : app::kSceneFiles) {
        ASSERT_TRUE(std::filesystem::exists(rt->asset_dir() / file)) << file;
        SceneLoadResult r = load_scene_file(*rt, file);
        std::string all;
        for (const std::string& e : r.errors) all += e + "\n";
        EXPECT_TRUE(r.ok()) << file << ":\n" << all;
        for (GameObject* g : r.roots) SceneBuilder::discard(*rt, *g);
    }
}

TEST(ShippedScenesTest, SplashAndMenuRunWithoutWarnings) {
    test::TempDir save;
    RuntimeOptions o;
    o.save_dir = save.path();
    o.seed = 5;
    auto rt = app::make_game_runtime(o);
    LogCapture log;
    ASSERT_TRUE(rt->load_scene_now(0)) << rt->failure();
    rt->run_seconds(6.5);
    EXPECT_EQ(rt->scene_index(), 1) << "the splash hands over to the menu";
    rt->run_seconds(2);
    for (const LogLine& line : log.lines()) EXPECT_LT(line.level, LogLevel::warn) << line.text;
}

struct MissionCase {
    int mode;     // 0 to 3
    int mission;  // 0 to 14
};

std::string case_name(const ::testing::TestParamInfo<MissionCase>& info) {
    return "Mode" + std::to_string(info.param.mode + 1) + "Mission" +
           std::to_string(info.param.mission + 1);
}

class ShippedMission : public ::testing::TestWithParam<MissionCase> {
protected:
    ShippedMission() { reset_statics(); }
    ~ShippedMission() override { reset_statics(); }
};

// The mission chosen in the menu is shown with its enemies, the player stands at its start
// point with the chosen gun, and a few seconds of play (enemies taking cover and shooting)
// log no warning or error. Guns and single/team play vary across the cases.
TEST_P(ShippedMission, SetsUpAndRunsWithoutWarnings) {
    const MissionCase c = GetParam();
    test::TempDir save;
    RuntimeOptions o;
    o.save_dir = save.path();
    o.seed = static_cast<uint64_t>(c.mode * 100 + c.mission);
    auto rt = app::make_game_runtime(o);
    SelectionRecord::ModeCounter = c.mode;
    *game_mode(c.mode).mission_counter = c.mission;
    SelectionRecord::GunCount = c.mission % 7;
    SelectionRecord::TeamDeath = c.mission % 2;
    LogCapture log;
    ASSERT_TRUE(rt->load_scene_now(game_mode(c.mode).scene)) << rt->failure();
    rt->step_frame(0.0);

    auto* manager = rt->find_by_name("Game manager");
    ASSERT_NE(manager, nullptr);
    GameManager& gm = *manager->get_component<GameManager>();
    EXPECT_EQ(MatchRecord::enemycounter, gm.enemies[static_cast<size_t>(c.mission)]);
    EXPECT_TRUE(gm.levels[static_cast<size_t>(c.mission)]->active_self());
    GameObject& player = *gm.player.get();
    EXPECT_TRUE(player.active_self());
    EXPECT_LT(
        glm::length(player.position() - gm.lvlspos[static_cast<size_t>(c.mission)]->position()),
        0.5f);
    EXPECT_TRUE(gm.guns[static_cast<size_t>(SelectionRecord::GunCount)]->active_self());
    EXPECT_EQ(gm.TeamDeath->active_self(), c.mission % 2 == 1);
    EXPECT_GE(rt->find_all_with_tag("HitBox").size(), 2u) << "the mission's first enemies";

    rt->run_seconds(3);
    EXPECT_FALSE(rt->has_failed()) << rt->failure();
    for (const LogLine& line : log.lines()) EXPECT_LT(line.level, LogLevel::warn) << line.text;
}

std::vector<MissionCase> all_missions() {
    std::vector<MissionCase> out;
    for (int m = 0; m < kModeCount; ++m)
        for (int k = 0; k < kMissionsPerMode; ++k) out.push_back({m, k});
    return out;
}

INSTANTIATE_TEST_SUITE_P(All, ShippedMission, ::testing::ValuesIn(all_missions()), case_name);

}  // namespace
}  // namespace sp
