// The mission maps (Level1 to Level4) and the mission start of the weapons panel's "Select".

#include <string>
#include <vector>

#include "frontend_fixture.h"

namespace sp::test {
namespace {

using MissionSelect = FrontendTest;

// Pairs a map's handler with the static counter it has to write. Holding a member pointer and a
// counter address lets one loop press the handlers in turn and check that the other three counters
// stay untouched.
struct Handler {
    const char* name;
    void (MainMenuController::*call)(int32_t);
    int32_t* counter;
};

const Handler kHandlers[] = {
    {"Level1", &MainMenuController::Level1, &SelectionRecord::lvl_counter},
    {"Level2", &MainMenuController::Level2, &SelectionRecord::shp_yrdcounter},
    {"Level3", &MainMenuController::Level3, &SelectionRecord::Dust},
    {"Level4", &MainMenuController::Level4, &SelectionRecord::Dust2},
};

TEST_F(MissionSelect, MissionButtonsSetTheirModesCounterAndOpenTheWeaponsPanel) {
    SelectionRecord::GunCount = 1;
    MenuScene& s = started_menu();
    int n = 0;
    for (const Handler& h : kHandlers) {
        SCOPED_TRACE(h.name);
        // 9 differs from the 4 passed to the handler, so a counter that was written by mistake
        // stands out.
        for (int32_t* c : {&SelectionRecord::lvl_counter, &SelectionRecord::shp_yrdcounter,
                           &SelectionRecord::Dust, &SelectionRecord::Dust2})
            *c = 9;
        SelectionRecord::ModeCounter = 2;
        // The previous press left these objects in exactly the state expected below, so they are
        // reversed before each handler runs.
        s.lvlSelection->set_active(true);
        s.WeaponsSelection->set_active(false);
        s.Guns[1]->set_active(false);
        s.Gunspecfic[1]->set_active(false);
        (menu().*h.call)(4);
        EXPECT_EQ(*h.counter, 4);
        for (const Handler& other : kHandlers) {
            if (other.counter != h.counter) {
                EXPECT_EQ(*other.counter, 9) << other.name;
            }
        }
        EXPECT_EQ(SelectionRecord::ModeCounter, 2) << "the mode is not changed";
        EXPECT_TRUE(s.Guns[1]->active_self());
        EXPECT_TRUE(s.Gunspecfic[1]->active_self());
        EXPECT_TRUE(s.WeaponsSelection->active_self());
        EXPECT_FALSE(s.lvlSelection->active_self());
        EXPECT_EQ(clicks(), ++n);
    }
}

TEST_F(MissionSelect, ALockedMissionOrAnyIndexIsAcceptedAsIs) {
    started_menu();
    // 37 and -2 lie outside the fifteen missions of a mode. The handler stores them unchanged, so
    // whoever reads the counter cannot rely on its range.
    for (int32_t index : {14, 0, 37, -2}) {
        menu().Level2(index);
        EXPECT_EQ(SelectionRecord::shp_yrdcounter, index);
    }
}

TEST_F(MissionSelect, SelectShowsLoadingAtOnceAndLoadsTheModesSceneOneSecondLater) {
    for (int mode = 0; mode < kModeCount; ++mode) {
        SCOPED_TRACE("ModeCounter " + std::to_string(mode));
        relaunch();
        prepare_runtime();
        SelectionRecord::GunCount = 2;
        rt().store().write("gunbuy2", 1);  // SELECT shows for an owned gun: it is kept for later
        MenuScene& s = started_menu();
        SelectionRecord::ModeCounter = mode;
        s.Guns[2]->set_active(true);
        s.WeaponsSelection->set_active(true);
        menu().GunSelection_clciks("Select");
        EXPECT_TRUE(s.Loading->active_self());
        EXPECT_FALSE(s.WeaponsSelection->active_self());
        EXPECT_FALSE(s.Guns[2]->active_self());
        EXPECT_EQ(rt().routines().live_count(), 1u) << "one load routine per mode";
        run_to_game_time(0.99);
        EXPECT_EQ(rt().scene_index(), -1) << "still the menu";
        run_to_game_time(1.02);
        EXPECT_TRUE(scene_loaded(2 + mode));
    }
}

TEST_F(MissionSelect, TheSceneDependsOnModeCounterNotOnTheMapUsed) {
    started_menu();  // ModeCounter is 0 after the start
    SelectionRecord::lvl_counter = 6;
    // Level3 stores 5 in Dust but leaves ModeCounter at 0, so "Select" still loads scene 2.
    menu().Level3(5);
    menu().GunSelection_clciks("Select");
    run_to_game_time(1.05);
    EXPECT_TRUE(scene_loaded(2));
    EXPECT_EQ(SelectionRecord::lvl_counter, 6) << "mode 1's counter decides the mission";
    EXPECT_EQ(SelectionRecord::Dust, 5);
}

TEST_F(MissionSelect, TheLoadWaitsInScaledTime) {
    started_menu();
    rt().time().set_time_scale(0.5f);
    menu().GunSelection_clciks("Select");
    for (int i = 0; i < 190; ++i) rt().step_frame(0.01);  // 1.9 s real, 0.95 s game time
    EXPECT_EQ(rt().scene_index(), -1);
    // Twenty more frames make 2.1 seconds real and 1.05 seconds of game time, just past the wait.
    for (int i = 0; i < 20; ++i) rt().step_frame(0.01);
    EXPECT_TRUE(scene_loaded(2));
}

TEST_F(MissionSelect, AMenuEnteredFromAPausedMissionStillLoadsTheMission) {
    MatchRecord::IsGun = true;  // "lodge" pressed while paused
    // At scale 0 game time stands still and the load's wait would never end, so the menu start has
    // to put the scale back to 1.
    rt().time().set_time_scale(0.f);
    started_menu();
    EXPECT_FLOAT_EQ(rt().time().time_scale(), 1.f);
    menu().GunSelection_clciks("Select");
    run_to_game_time(1.05);
    EXPECT_TRUE(scene_loaded(2));
}

TEST_F(MissionSelect, AModeCounterOutsideTheModesStartsNoLoad) {
    MenuScene& s = started_menu();
    // One past the last mode, 3. The loading panel still appears, but no routine is started, so
    // the scene does not change however long the test waits.
    SelectionRecord::ModeCounter = 4;
    menu().GunSelection_clciks("Select");
    EXPECT_EQ(rt().routines().live_count(), 0u);
    EXPECT_TRUE(s.Loading->active_self());
    run_to_game_time(2.0);
    EXPECT_EQ(rt().scene_index(), -1);
}

TEST_F(MissionSelect, SelectWithoutPickingAMissionKeepsTheCounter) {
    started_menu();
    SelectionRecord::Dust2 = 8;
    // "mode4" selects mode 3, hence scene 2 + 3 = 5. Going to the weapons panel without pressing a
    // map button leaves Dust2 at its earlier 8.
    menu().ButtonPress("mode4");
    menu().ButtonPress("Weapons");
    menu().GunSelection_clciks("Select");
    run_to_game_time(1.05);
    EXPECT_TRUE(scene_loaded(5));
    EXPECT_EQ(SelectionRecord::Dust2, 8);
}

}  // namespace
}  // namespace sp::test
