// The built-in player on small test scenes: it gets from the splash through the menu into the
// missions of its plan, wins by aiming, walking and the final shot, loses when it stands and
// lets the enemies shoot, and reports each mission.

#include "app/autopilot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game.h"
#include "app/options.h"
#include "autopilot_scenes.h"
#include "core/statics.h"
#include "core/store.h"
#include "game_binary.h"
#include "match/records.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

using app::Autopilot;
using app::AutopilotPlan;
using app::Outcome;
using namespace test::autopilot;

class AutopilotTest : public test::RuntimeTest {
protected:
    // The asserting macro at the end returns from this helper only, so a test goes on after a
    // failed load.
    void start_game(const std::vector<int32_t>& prices, const std::vector<MissionScene>& scenes,
                    const std::filesystem::path& save) {
        // The files have to be there before a runtime is pointed at the folder.
        write_game(assets.path(), prices, scenes);
        RuntimeOptions o;
        o.seed = 7;
        o.save_dir = save;
        o.asset_dir = assets.path();
        // Ends the old runtime first. With the assignment alone, the new one would be built while
        // the old one was still alive.
        runtime_.reset();
        runtime_ = app::make_game_runtime(o);
        ASSERT_TRUE(rt().load_scene_now(0)) << rt().failure();
    }
    // Uses the fixture's save folder. Tests that prepare a save, or start several games, pass
    // their own.
    void start_game(const std::vector<int32_t>& prices, const std::vector<MissionScene>& scenes) {
        start_game(prices, scenes, save_dir());
    }

    // Missions count from 1 and both ends are included. The time limit and passive play keep their
    // defaults unless the test sets them on the result.
    static AutopilotPlan plan(std::vector<int> modes, int first, int last) {
        AutopilotPlan p;
        p.modes = std::move(modes);
        p.first_mission = first;
        p.last_mission = last;
        return p;
    }

    // Plays at 60 frames a second until the plan is done (or `limit` game seconds went by);
    // returns the lines the autopilot reported.
    std::vector<std::string> play(Autopilot& pilot, double limit = 600) {
        std::vector<std::string> lines;
        // The limit is in game seconds, so the default of 600 allows 36000 frames however fast
        // they run.
        for (int frame = 0; frame < limit * 60 && !pilot.finished() && !rt().has_failed();
             ++frame) {
            // Input comes first, so that the frame stepped next already acts on it.
            pilot.drive();
            rt().step_frame(1.0 / 60);
            for (std::string& l : pilot.take_lines()) lines.push_back(std::move(l));
        }
        // Also picks up what was reported if the loop body never ran.
        for (std::string& l : pilot.take_lines()) lines.push_back(std::move(l));
        // These do not stop the test, so the caller still gets its lines and can show them.
        EXPECT_TRUE(pilot.finished()) << "still " << pilot.status();
        EXPECT_FALSE(rt().has_failed()) << rt().failure();
        EXPECT_EQ(pilot.stuck(), "");
        return lines;
    }

    // Reads from the running game's store. A key that was not written is expected to read as 0,
    // which is how tests check that a mission was not unlocked.
    int32_t saved(const std::string& key) { return rt().store().read(key); }

    test::TempDir assets{"strikepoint-autopilot"};
};

TEST_F(AutopilotTest, BuysAGunAndClearsAMissionWithTheFinalShot) {
    MissionScene mode1;
    // Off to the right and ahead: the player has to turn to it.
    mode1.missions = {Mission{{Enemy{{6, 0, 6}}}, {}, 0}};
    // Two prices, matching the two default guns of the mission scene, so the second one can be
    // bought and then carried.
    start_game({0, 400}, {mode1});
    Autopilot pilot(rt(), plan({1}, 1, 1));
    const std::vector<std::string> lines = play(pilot);

    ASSERT_EQ(pilot.reports().size(), 1u);
    const app::MissionReport& r = pilot.reports()[0];
    EXPECT_EQ(r.mode, 1);
    EXPECT_EQ(r.mission, 1);
    EXPECT_EQ(r.outcome, Outcome::cleared);
    EXPECT_EQ(r.kills, 1);
    EXPECT_EQ(r.hits_taken, 0);
    EXPECT_EQ(r.coins_earned, 50) << "a body kill";
    EXPECT_GT(r.seconds, 4.7) << "the clear sequence alone lasts 4.7 s";
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], app::format_report(r));

    EXPECT_EQ(saved("collect"), 1) << "the one-time reward was collected";
    EXPECT_EQ(saved("gunbuy1"), 1) << "and spent on the second gun";
    // An index from 0, so 1 is the second gun.
    EXPECT_EQ(SelectionRecord::GunCount, 1) << "which was taken into the mission";
    // The reward brings 500, the gun costs 400 and the body kill adds 50, which leaves 150.
    EXPECT_EQ(saved("CoinsAded"), 500 - 400 + 50);
    EXPECT_EQ(r.coins, 500 - 400 + 50);
    // Unlock keys count missions from 0, so clearing mission 1 writes number 0.
    EXPECT_EQ(saved("Unlock0"), 1) << "the next button saved the clear";
    EXPECT_EQ(SelectionRecord::lvl_counter, 1);
}

TEST_F(AutopilotTest, WalksAroundAWallToAnEnemyItCannotSeeInTheNextMission) {
    MissionScene mode1;
    Mission walk;
    // One behind the player, in plain sight; the last one behind a wall, out of it.
    walk.enemies = {Enemy{{0, 0, -8}}, Enemy{{0, 0, 12}}};
    // Spans x from -6 to 6 and rises to 3 m, above the eye at 1.6. From the near side the player
    // has to get more than 6 m to one side before the enemy comes into view.
    walk.walls = {Wall{{0, 1.5f, 7}, {12, 3, 0.5f}}};
    walk.count = 1;
    // The first mission is a plain one, there so that the second is reached by clearing it and
    // going on.
    mode1.missions = {Mission{{Enemy{{0, 0, 8}}}, {}, 0}, walk};
    start_game({0}, {mode1});
    Autopilot pilot(rt(), plan({1}, 1, 2));
    play(pilot);

    ASSERT_EQ(pilot.reports().size(), 2u);
    EXPECT_EQ(pilot.reports()[0].outcome, Outcome::cleared);
    const app::MissionReport& r = pilot.reports()[1];
    EXPECT_EQ(r.mission, 2);
    EXPECT_EQ(r.outcome, Outcome::cleared);
    EXPECT_EQ(r.kills, 2);
    EXPECT_EQ(saved("Unlock1"), 1);
    EXPECT_EQ(SelectionRecord::lvl_counter, 2);
}

// Losing ends the attempt, and the next mission, still locked, is left out.
TEST_F(AutopilotTest, LosesByStandingStillOrRunningOutOfTime) {
    struct Case {
        const char* what;
        Mission mission;
        bool passive;
        double time_limit;
        Outcome outcome;
    };
    Mission shot_at;
    shot_at.enemies = {Enemy{{0, 0, -10}, true}};  // behind the player, shooting
    Mission walled_in;
    walled_in.enemies = {Enemy{{0, 0, 12}}};
    // The front and back walls reach from x = -2.25 to 2.25 and the side walls, centred at x = -2
    // and 2, run from z = 10 to 14. They overlap at the corners, so the ring around the enemy at z
    // = 12 has no gap to shoot or walk through.
    walled_in.walls = {Wall{{0, 1.5f, 10}, {4.5f, 3, 0.5f}}, Wall{{0, 1.5f, 14}, {4.5f, 3, 0.5f}},
                       Wall{{-2, 1.5f, 12}, {0.5f, 3, 4}}, Wall{{2, 1.5f, 12}, {0.5f, 3, 4}}};
    const Case cases[] = {
        {"standing still under fire", shot_at, true, 240, Outcome::failed},
        {"an enemy walled in", walled_in, false, 5, Outcome::timeout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The selection record is static and would carry the first case's choices into the second.
        // The fresh save folder does the same for coins and unlocks.
        reset_statics();
        test::TempDir save("strikepoint-save");
        MissionScene mode1;
        // The second mission is there only to be locked; its one enemy stands at the default
        // place.
        mode1.missions = {c.mission, Mission{{Enemy{}}, {}, 0}};
        mode1.power = 0.05f;  // eight hits
        start_game({0}, {mode1}, save.path());
        AutopilotPlan p = plan({1}, 1, 2);
        p.passive = c.passive;
        p.mission_time_limit = c.time_limit;
        Autopilot pilot(rt(), p);
        const std::vector<std::string> lines = play(pilot);

        ASSERT_EQ(pilot.reports().size(), 1u);
        const app::MissionReport& r = pilot.reports()[0];
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.kills, 0);
        // In the passive case the player is hit until the bar is empty; in the other the enemy is
        // a target that does not shoot.
        EXPECT_EQ(r.hits_taken, c.passive ? 8 : 0);
        if (c.outcome == Outcome::timeout) {
            // The tolerance of 0.1 s is six frames.
            EXPECT_NEAR(r.seconds, c.time_limit, 0.1);
        }
        EXPECT_EQ(saved("Unlock0"), 0);
        // The report of the lost mission comes first, then the note about what was skipped.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], "mode 1: mission 2 is locked; missions 2-2 are left out");
    }
}

// From mode 1 to mode 2: the in-match weapons button, the map, the mode button, the mission.
TEST_F(AutopilotTest, GoesBackToTheMenuForTheNextMode) {
    MissionScene mode1, mode2;
    mode1.missions = mode2.missions = {Mission{{Enemy{{-3, 0, 9}}}, {}, 0}};
    // The number decides which scene file is written, so without it both scenes would go to mode
    // 1's.
    mode2.mode = 2;
    start_game({0}, {mode1, mode2});
    Autopilot pilot(rt(), plan({1, 2}, 1, 1));
    play(pilot);

    ASSERT_EQ(pilot.reports().size(), 2u);
    EXPECT_EQ(pilot.reports()[1].mode, 2);
    EXPECT_EQ(pilot.reports()[1].outcome, Outcome::cleared);
    EXPECT_EQ(saved("Unlock0"), 1);
    // Mode 2's keys start at 20, not right after mode 1's 15 missions.
    EXPECT_EQ(saved("Unlock20"), 1);
    // Counting from the splash at 0, this is mode 2's scene: the run ends where its last mission
    // ended.
    EXPECT_EQ(rt().scene_index(), 3);
}

// A player who owns every gun and has cleared missions 1 to 13 plays 13 and 14 again: the
// autopilot takes the dearest gun, a launcher whose missiles steer at the gun's lock. The gun
// locks on to the first soldier it faces, far off, beyond the missiles' reach; the nearer one
// the autopilot turns to is only hit once that lock is dropped.
TEST_F(AutopilotTest, WithEverythingOwnedItFightsWithTheDearestGunAndItsLock) {
    MissionScene mode1;
    Mission locked_far;  // the far soldier ahead, the near one off to the right
    // The far one is 35 m away. The near one is at the root of 81 + 64, about 12 m, within the
    // missiles' 16.
    locked_far.enemies = {Enemy{{0, 0, 35}}, Enemy{{9, 0, 8}}};
    locked_far.count = 1;
    // Twelve empty missions, so that the next two pushed become numbers 13 and 14.
    mode1.missions.resize(12);
    mode1.missions.push_back(locked_far);
    mode1.missions.push_back(Mission{{Enemy{{-2, 0, 9}}}, {}, 0});
    mode1.guns = {"Pistol", "Rifle", "MissileLauncher"};
    // Index 2 is the launcher. Its two rounds replace the default 100, so it also has to reload
    // during the fight.
    mode1.gun_fields[2] = {{"ammoType", "Projectile"}, {"BulletTemplate", "template:missile"},
                           {"bulletcounter", 2},       {"FireRate", 0.5},
                           {"lockTarget", true},       {"enemyTags", {"HitBox", "Finish"}}};
    test::TempDir save("strikepoint-save");
    {
        // Lives in its own block, so that it is closed before the game opens a store on the same
        // folder.
        Store store(save.path());
        store.write("CoinsAded", 5000);
        // Marks the reward as taken; otherwise its coins would upset the sum checked at the end.
        store.write("collect", 1);
        for (int g = 0; g < 3; ++g) store.write("gunbuy" + std::to_string(g), 1);
        // Keys 0 to 12 stand for missions 1 to 13. That opens mission 14, whose own key, 13, must
        // be written by this run.
        for (int k = 0; k < 13; ++k) store.write("Unlock" + std::to_string(k), 1);
    }
    start_game({0, 300, 900}, {mode1}, save.path());
    Autopilot pilot(rt(), plan({1}, 13, 14));
    const std::vector<std::string> lines = play(pilot);

    ASSERT_EQ(pilot.reports().size(), 2u) << ::testing::PrintToString(lines);
    // Summed from the reports, since what a kill pays depends on where it hit.
    int32_t earned = 0;
    for (const app::MissionReport& r : pilot.reports()) {
        SCOPED_TRACE(r.mission);
        EXPECT_EQ(r.outcome, Outcome::cleared);
        earned += r.coins_earned;
    }
    EXPECT_EQ(pilot.reports()[0].kills, 2);
    EXPECT_EQ(SelectionRecord::GunCount, 2) << "the dearest gun";
    EXPECT_EQ(saved("CoinsAded"), 5000 + earned) << "nothing was left to buy";
    EXPECT_EQ(saved("Unlock13"), 1);
}

// A final shot that misses leaves the mission with no on-screen controls: the pause key opens
// the pause panel and its weapons button leads on to the next mode.
TEST_F(AutopilotTest, GivesUpAMissionWhoseFinalShotMissedAndGoesOn) {
    MissionScene mode1, mode2;
    mode1.missions = mode2.missions = {Mission{{Enemy{{0, 0, 9}}}, {}, 0}};
    mode1.final_shot_hits = false;
    mode2.mode = 2;
    start_game({0}, {mode1, mode2});
    AutopilotPlan p = plan({1, 2}, 1, 1);
    // A short limit, because the mission can no longer be won once the shot has missed and the
    // test has to wait it out.
    p.mission_time_limit = 20;
    Autopilot pilot(rt(), p);
    play(pilot);

    ASSERT_EQ(pilot.reports().size(), 2u);
    EXPECT_EQ(pilot.reports()[0].outcome, Outcome::timeout);
    EXPECT_EQ(pilot.reports()[1].outcome, Outcome::cleared);
    // A mission given up must not count as cleared, even though play goes on to the next mode.
    EXPECT_EQ(saved("Unlock0"), 0);
    EXPECT_EQ(saved("Unlock20"), 1);
}

TEST_F(AutopilotTest, SaysWhereItGotStuck) {
    MissionScene mode1;
    mode1.missions = {Mission{{Enemy{{0, 0, 8}}}, {}, 0}};
    mode1.way_back = false;
    start_game({0}, {mode1});
    // The second mode is what makes the autopilot look for a way back. It needs no scene of its
    // own, since the run ends before one would be loaded.
    Autopilot pilot(rt(), plan({1, 2}, 1, 1));
    // Not play(), which expects that nothing got stuck. The 120 s allowed here have to cover the
    // mission as well as the 30 s of trying.
    for (int frame = 0; frame < 60 * 120 && !pilot.finished(); ++frame) {
        pilot.drive();
        rt().step_frame(1.0 / 60);
    }
    // Getting stuck ends the plan too, so finished() alone does not tell success; stuck() has to
    // be read with it.
    ASSERT_TRUE(pilot.finished());
    EXPECT_EQ(pilot.reports().size(), 1u) << "mode 1 was played";
    EXPECT_EQ(pilot.stuck(), "stuck: no button leading back to the menu could be pressed for 30 s");
}

TEST(AutopilotOptionsTest, CommandLines) {
    struct Case {
        std::vector<std::string> args;
        std::optional<int> mode;
        std::optional<std::pair<int, int>> missions;
        std::string error;  // a part of it; empty: good
        bool team = false;
    };
    const Case cases[] = {
        {{"--autopilot"}, std::nullopt, std::nullopt, ""},
        {{"--autopilot", "--team", "--mode", "2"}, 2, std::nullopt, "", true},
        {{"--autopilot", "--mode", "3", "--missions", "2-7"}, 3, std::pair(2, 7), ""},
        {{"--autopilot", "--mode=4", "--missions=all"}, 4, std::pair(1, 15), ""},
        {{"--autopilot", "--missions", "15"}, std::nullopt, std::pair(15, 15), ""},
        {{"--autopilot", "--mode", "0"}, {}, {}, "--mode needs a game mode from 1 to 4, got '0'"},
        {{"--autopilot", "--mode", "5"}, {}, {}, "--mode needs a game mode from 1 to 4"},
        {{"--autopilot", "--mode", "two"}, {}, {}, "--mode needs a game mode from 1 to 4"},
        {{"--autopilot", "--mode"}, {}, {}, "--mode needs a value"},
        {{"--autopilot", "--missions", "0-3"},
         {},
         {},
         "--missions needs A-B with 1 <= A <= B <= 15"},
        {{"--autopilot", "--missions", "3-16"}, {}, {}, "got '3-16'"},
        {{"--autopilot", "--missions", "5-2"}, {}, {}, "got '5-2'"},
        {{"--autopilot", "--missions", "1-"}, {}, {}, "got '1-'"},
        {{"--autopilot", "--missions", "-3"}, {}, {}, "got '-3'"},
        {{"--autopilot", "--missions", "1-2-3"}, {}, {}, "got '1-2-3'"},
        {{"--autopilot", "--missions", "some"}, {}, {}, "got 'some'"},
        {{"--autopilot=yes"}, {}, {}, "--autopilot takes no value"},
        {{"--mode", "2"}, {}, {}, "add --autopilot"},
        {{"--missions", "1-3"}, {}, {}, "add --autopilot"},
        {{"--team"}, {}, {}, "add --autopilot"},
    };
    for (const Case& c : cases) {
        const app::ParseResult r = app::parse_options(c.args);
        std::string args;
        for (const std::string& a : c.args) args += a + " ";
        SCOPED_TRACE(args);
        if (!c.error.empty()) {
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
            continue;
        }
        EXPECT_EQ(r.error, "");
        EXPECT_TRUE(r.options.autopilot);
        EXPECT_EQ(r.options.mode, c.mode);
        EXPECT_EQ(r.options.missions, c.missions);
        EXPECT_EQ(app::autopilot_plan(r.options).team, c.team);
    }
    for (const char* o : {"--autopilot", "--mode M", "--missions A-B", "--team"})
        EXPECT_NE(app::usage().find(o), std::string::npos) << o;
}

TEST(AutopilotBinaryTest, PlaysFromTheCommandLineAndReports) {
    test::TempDir assets("strikepoint-autopilot"), save("strikepoint-save");
    MissionScene mode1;
    // Three missions although the first run plays two: the run without a display plays 1 to 3.
    mode1.missions = {Mission{{Enemy{{2, 0, 9}}}, {}, 0}, Mission{{Enemy{{-4, 0, 7}}}, {}, 0},
                      Mission{{Enemy{{0, 0, -6}}}, {}, 0}};
    write_game(assets.path(), {0}, {mode1});
    // Starts with a space because it is appended to other arguments, while the environment below
    // ends with one because the command follows it.
    const std::string where = " --save-dir " + save.path().string();
    const std::string env = "STRIKEPOINT_ASSETS=" + assets.path().string() + " ";
    test::GameRun run =
        test::run_game("--headless --autopilot --mode 1 --missions 1-2 --seed 4" + where, env);
    // Both good runs share one save folder, so the second starts with the progress of this one.
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.out.find("mode 1 mission 1: cleared, "), std::string::npos) << run.output;
    EXPECT_NE(run.out.find("mode 1 mission 2: "), std::string::npos) << run.output;
    EXPECT_NE(run.out.find("autopilot: 2 missions played: "), std::string::npos) << run.output;
    EXPECT_EQ(run.out.find('\r'), std::string::npos) << "no status line when not on a terminal";

    // Without a display and without --frames the game shows the first missions, played.
    test::GameRun fallback = test::run_game(where, env + "DISPLAY= WAYLAND_DISPLAY= ");
    EXPECT_EQ(fallback.status, 0) << fallback.output;
    // The notice goes to the error stream and the mission reports to the standard one, so each is
    // looked for in its own.
    EXPECT_NE(fallback.err.find("the autopilot plays mode 1 missions 1-3"), std::string::npos)
        << fallback.output;
    EXPECT_NE(fallback.out.find("mode 1 mission 3: cleared, "), std::string::npos)
        << fallback.output;

    test::GameRun bad = test::run_game("--headless --autopilot --missions 9-3" + where, env);
    // A refused command line exits with 2, which tells it apart from a finished run's 0.
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--missions needs A-B"), std::string::npos) << bad.output;
}

}  // namespace
}  // namespace sp
