// The match and selection records: launch values and the mode table.

#include <gtest/gtest.h>

#include <string>

#include "core/statics.h"
#include "match/records.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

using M = MatchRecord;
using S = SelectionRecord;

// Shared by the launch and reset tests. The checks are non-fatal, so one run reports every field
// that is off. A field added to either record needs a line here and a changed value in the reset
// test, or a reset that misses it goes unnoticed.
void expect_launch_values() {
    EXPECT_FALSE(M::isHeadshot);
    EXPECT_FALSE(M::isclear);
    EXPECT_FALSE(M::plyerpower);
    EXPECT_FALSE(M::isBodyshot);
    EXPECT_FALSE(M::AutoFire);
    EXPECT_EQ(M::enemycounter, 0);
    EXPECT_EQ(M::kill, 0);
    EXPECT_EQ(M::bodyshot, 0);
    EXPECT_EQ(M::headshot, 0);
    EXPECT_FALSE(M::iskilled);
    EXPECT_FALSE(M::IsGun);
    EXPECT_EQ(S::lvl_counter, 0);
    EXPECT_EQ(S::shp_yrdcounter, 0);
    EXPECT_EQ(S::Dust, 0);
    EXPECT_EQ(S::Dust2, 0);
    EXPECT_EQ(S::TeamDeath, 0);
    EXPECT_EQ(S::ModeCounter, 0);
    EXPECT_EQ(S::GunCount, 0);
}

using Records = test::RuntimeTest;

// The body resets nothing itself, and the records outlive a runtime, so this holds only if values
// left by earlier tests in the process are cleared before it runs.
TEST_F(Records, StartFalseAndZero) { expect_launch_values(); }

// Each field first gets a value different from its launch value; one left at false or 0 would pass
// even if reset_statics skipped it.
TEST_F(Records, ResetPutsEveryFieldBack) {
    M::isHeadshot = M::isclear = M::plyerpower = M::isBodyshot = M::AutoFire = true;
    M::iskilled = M::IsGun = true;
    M::enemycounter = -1;
    M::kill = 12;
    M::bodyshot = 7;
    M::headshot = 5;
    S::lvl_counter = 1;
    S::shp_yrdcounter = 2;
    S::Dust = 3;
    S::Dust2 = 4;
    S::TeamDeath = 1;
    S::ModeCounter = 3;
    S::GunCount = 6;
    reset_statics();
    expect_launch_values();
}

TEST_F(Records, SurviveARelaunchOfTheRuntime) {
    // They live for the process, not for a runtime or a scene.
    S::Dust = 9;
    M::kill = 4;
    relaunch();
    EXPECT_EQ(S::Dust, 9);
    EXPECT_EQ(M::kill, 4);
}

// Each flag GameManager answers is the one combat raises, and lowering it leaves the others.
TEST_F(Records, EventsRaiseAndLowerTheirOwnFlags) {
    // The flag is held by address, so the loops below can both set it and tell whether two rows
    // mean the same flag.
    struct Row {
        match::Event event;
        bool* flag;
    };
    const Row rows[] = {{match::Event::killed, &M::iskilled},
                        {match::Event::player_hit, &M::plyerpower},
                        {match::Event::clear, &M::isclear},
                        {match::Event::headshot, &M::isHeadshot},
                        {match::Event::bodyshot, &M::isBodyshot}};
    for (const Row& r : rows) {
        // With all five flags up, lowering one event must clear its own flag and no other; the
        // comparison of addresses is true for every row except the lowered one.
        for (const Row& o : rows) *o.flag = true;
        EXPECT_TRUE(match::raised(r.event));
        match::lower(r.event);
        for (const Row& o : rows) EXPECT_EQ(*o.flag, o.flag != r.flag) << static_cast<int>(r.event);
        // Now the reverse: only this row's flag is up, and raised must answer true for its event
        // alone. The check above, made with all flags up, could not notice an event that reads a
        // neighbour's flag.
        for (const Row& o : rows) *o.flag = o.flag == r.flag;
        for (const Row& o : rows) EXPECT_EQ(match::raised(o.event), o.flag == r.flag);
    }
}

// A kill counts once, in its zone's tally and indicator only; a mission start lowers every flag
// and turns auto fire on, and keeps the tallies.
TEST_F(Records, KillsOfEachZoneAndTheMissionStart) {
    // One body kill and two head kills use up the three enemies, so the counter ends at 0 with
    // isclear up, and the tallies 1 and 2 add up to the 3 kills.
    M::enemycounter = 3;
    match::record_kill(match::KillZone::body);
    match::record_kill(match::KillZone::head);
    match::record_kill(match::KillZone::head);
    EXPECT_EQ(M::enemycounter, 0);
    EXPECT_EQ(M::kill, 3);
    EXPECT_EQ(M::bodyshot, 1);
    EXPECT_EQ(M::headshot, 2);
    EXPECT_TRUE(M::isclear && M::iskilled && M::isBodyshot && M::isHeadshot);
    // Raised by hand so that the check after begin_mission cannot pass merely because these two
    // were never up.
    M::plyerpower = M::IsGun = true;
    match::begin_mission();
    EXPECT_FALSE(M::isclear || M::iskilled || M::isBodyshot || M::isHeadshot || M::plyerpower ||
                 M::IsGun);
    EXPECT_TRUE(M::AutoFire);
    EXPECT_EQ(M::kill, 3);
}

// Any mode's counter past its first mission counts (GameManager then shows the joystick).
TEST_F(Records, PastTheFirstMissionOfAnyMode) {
    EXPECT_FALSE(match::past_first_mission());
    for (int m = 0; m < kModeCount; ++m) {
        match::select_mission(game_mode(m), 1);
        EXPECT_TRUE(match::past_first_mission()) << "mode " << m;
        // Going back to mission 0 matters for the next round too: a counter left at 1 would make
        // past_first_mission true whatever the next mode does.
        match::select_mission(game_mode(m), 0);
        EXPECT_FALSE(match::past_first_mission()) << "mode " << m;
    }
}

struct ModeRow {
    const char* menu_button;
    int32_t* counter;
    const char* next_button;
    const char* unlock_prefix;
    int scene;
};

TEST(ModeTable, LinesUpButtonsCountersKeysAndScenes) {
    // The array is sized by kModeCount, so a mode added without a row here is compared with null
    // pointers and scene 0, and fewer modes than rows would not compile.
    const ModeRow rows[kModeCount] = {
        {"mode1", &S::lvl_counter, "next", "Unlock", 2},
        {"mode2", &S::shp_yrdcounter, "next2", "Unlock2", 3},
        {"mode3", &S::Dust, "next3", "Unlock3", 4},
        {"mode4", &S::Dust2, "next4", "Unlock4", 5},
    };
    for (int m = 0; m < kModeCount; ++m) {
        const GameMode& g = game_mode(m);
        EXPECT_STREQ(g.menu_button, rows[m].menu_button) << "mode " << m;
        // Compares addresses, not values: all four counters may hold 0, yet each mode must point
        // to its own.
        EXPECT_EQ(g.mission_counter, rows[m].counter) << "mode " << m;
        EXPECT_STREQ(g.next_button, rows[m].next_button) << "mode " << m;
        EXPECT_STREQ(g.unlock_prefix, rows[m].unlock_prefix) << "mode " << m;
        EXPECT_EQ(g.scene, rows[m].scene) << "mode " << m;
    }
    // The unlock keys stay distinct only while the mission count is small enough, so a change here
    // also concerns saved progress.
    EXPECT_EQ(kMissionsPerMode, 15);
}

class ModeForCounter : public ::testing::TestWithParam<std::pair<int32_t, int>> {};

// Addresses are compared, so the result must be the table's own entry and not an equal copy. The
// fourth mode is the fallback rather than a match for 3 alone: 4, 7, -1 and the largest int32 all
// lead to it, so an out-of-range counter still gets a valid mode.
TEST_P(ModeForCounter, AnyValueBeyondTheFirstThreeIsTheFourthMode) {
    EXPECT_EQ(&mode_for_counter(GetParam().first), &game_mode(GetParam().second));
}

INSTANTIATE_TEST_SUITE_P(Values, ModeForCounter,
                         ::testing::Values(std::pair{0, 0}, std::pair{1, 1}, std::pair{2, 2},
                                           std::pair{3, 3}, std::pair{4, 3}, std::pair{7, 3},
                                           std::pair{-1, 3}, std::pair{2147483647, 3}));

}  // namespace
}  // namespace sp
