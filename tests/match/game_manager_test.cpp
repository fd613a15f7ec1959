// GameManager: mission set-up, the fixed-step tick, the clear sequence, the final shot and the
// in-match buttons, on a small mission scene built in code.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/random.h"
#include "core/store.h"
#include "match/game_manager.h"
#include "match/progress.h"
#include "match/records.h"
#include "match_fixture.h"

namespace sp {
namespace {

using test::MatchTest;
using test::MissionScene;

using M = MatchRecord;
using S = SelectionRecord;

// Compares each component on its own, so a failure names the axis that is off.
void expect_vec_near(Vec3 actual, Vec3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// A quaternion and its negative are the same rotation, hence the absolute value. For unit
// quaternions the dot product is the cosine of half the angle between them, so this limit lets
// turns of up to about half a degree pass as equal.
bool same_rotation(Quat a, Quat b) { return std::abs(glm::dot(a, b)) > 1.f - 1e-5f; }

void expect_same_rotation(Quat actual, Quat expected, const char* what) {
    EXPECT_TRUE(same_rotation(actual, expected))
        << what << ": got (" << actual.w << ", " << actual.x << ", " << actual.y << ", " << actual.z
        << "), want (" << expected.w << ", " << expected.x << ", " << expected.y << ", "
        << expected.z << ")";
}

// Index of the object whose world position (or rotation) matches, or -1.
int position_index(const std::vector<GameObject*>& points, Vec3 p) {
    // The first match wins, so the index is meaningful only while the points lie further apart
    // than the 1e-3 tolerance.
    for (size_t i = 0; i < points.size(); ++i)
        if (glm::length(points[i]->position() - p) < 1e-3f) return static_cast<int>(i);
    return -1;
}
// Relies on the points having headings that differ by more than the tolerance of same_rotation;
// two alike would both report the lower index.
int rotation_index(const std::vector<GameObject*>& points, Quat q) {
    for (size_t i = 0; i < points.size(); ++i)
        if (same_rotation(points[i]->rotation(), q)) return static_cast<int>(i);
    return -1;
}

// ---- Mission set-up -----------------------------------------------------------------------

using MissionSetUp = MatchTest;

// The record's fields are static and outlive a scene, so values left by one mission are still
// there when the next starts. Each flag is first set to the opposite of what set-up must leave,
// while the kill counters get values that must survive.
TEST_F(MissionSetUp, ClearsTheEventFlagsAndSwitchesAutomaticFireOn) {
    M::AutoFire = false;
    M::isHeadshot = M::isclear = M::plyerpower = M::iskilled = M::isBodyshot = true;
    M::IsGun = true;
    M::kill = 5;
    M::bodyshot = 2;
    M::headshot = 3;
    MissionScene& s = start_mission();

    EXPECT_TRUE(M::AutoFire);
    EXPECT_FALSE(M::isHeadshot);
    EXPECT_FALSE(M::isclear);
    EXPECT_FALSE(M::plyerpower);
    EXPECT_FALSE(M::iskilled);
    EXPECT_FALSE(M::isBodyshot);
    EXPECT_FALSE(M::IsGun);
    EXPECT_EQ(M::kill, 5) << "kill counters count since launch";
    EXPECT_EQ(M::bodyshot, 2);
    EXPECT_EQ(M::headshot, 3);

    // The stale events of the last mission have no effect on this one.
    tick();
    EXPECT_FALSE(s.head_img->active_self());
    EXPECT_EQ(body_images_shown(), 0);
    EXPECT_EQ(enemies_spawned(), 0);
    EXPECT_FLOAT_EQ(power(), 1.f);
    EXPECT_FALSE(s.failed_level->active_self());
    EXPECT_FLOAT_EQ(rt().time().time_scale(), 1.f);
}

// The pair holds the TeamDeath value and whether the team object must then be shown.
class TeamObject : public MatchTest, public ::testing::WithParamInterface<std::pair<int, bool>> {};

TEST_P(TeamObject, IsShownOnlyForTeamPlay) {
    S::TeamDeath = GetParam().first;
    MissionScene& s = start_mission();
    EXPECT_EQ(s.team_death->active_self(), GetParam().second);
}

// The values 2 and -1 rule out a test for non-zero or for greater than zero: exactly 1 means team
// play.
INSTANTIATE_TEST_SUITE_P(TeamDeathValues, TeamObject,
                         ::testing::Values(std::pair{0, false}, std::pair{1, true},
                                           std::pair{2, false}, std::pair{-1, false}));

// One row of the joystick table: the four mission indices, the mode played, and the joystick's
// state before and after the controller starts.
struct JoystickCase {
    const char* name;
    std::array<int32_t, 4> counters;  // lvl_counter, shp_yrdcounter, Dust, Dust2
    int32_t mode;
    // The controller may switch the joystick on but not off. A row with all indices at 0 therefore
    // ends as the scene had it, shown or hidden.
    bool shown_by_scene;
    bool shown;
};

class Joystick : public MatchTest, public ::testing::WithParamInterface<JoystickCase> {};

TEST_P(Joystick, IsShownOnceAnyModeHasGoneBeyondItsFirstMission) {
    const JoystickCase& c = GetParam();
    S::lvl_counter = c.counters[0];
    S::shp_yrdcounter = c.counters[1];
    S::Dust = c.counters[2];
    S::Dust2 = c.counters[3];
    S::ModeCounter = c.mode;
    MissionScene& s = build();
    // Has to come between building and starting, because set-up reads the indices and acts on the
    // joystick as the controller starts.
    s.joystick->set_active(c.shown_by_scene);
    start_match();
    EXPECT_EQ(s.joystick->active_self(), c.shown);
}

// An index above 0 in any of the four modes is enough, even in a mode that is not being played. A
// negative index does not count, so the condition is greater than 0 rather than non-zero.
INSTANTIATE_TEST_SUITE_P(
    Counters, Joystick,
    ::testing::Values(JoystickCase{"FirstMissionAfterLaunch", {0, 0, 0, 0}, 0, false, false},
                      JoystickCase{"LeftAsTheSceneHasIt", {0, 0, 0, 0}, 0, true, true},
                      JoystickCase{"OwnModeRaised", {1, 0, 0, 0}, 0, false, true},
                      JoystickCase{"SecondModeRaised", {0, 1, 0, 0}, 0, false, true},
                      JoystickCase{"ThirdModeRaised", {0, 0, 1, 0}, 0, false, true},
                      JoystickCase{"FourthModeRaised", {0, 0, 0, 1}, 0, false, true},
                      JoystickCase{"FourthModeRaisedPlayingThird", {0, 0, 0, 3}, 2, false, true},
                      JoystickCase{"NegativeIndexIsNotRaised", {0, 0, 0, -1}, 0, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MissionSetUp, HidesTheClearScreen) {
    MissionScene& s = build();
    // The scene must begin with the screen shown, or finding it hidden afterwards would say
    // nothing about the controller.
    ASSERT_TRUE(s.clear_level->active_self());
    start_match();
    EXPECT_FALSE(s.clear_level->active_self());
}

class SelectedGun : public MatchTest, public ::testing::WithParamInterface<int> {};

// Checks every gun, so one left on beside the selected gun fails as well as a selected gun left
// off.
TEST_P(SelectedGun, IsTheOnlyGunShown) {
    S::GunCount = GetParam();
    MissionScene& s = start_mission();
    for (int g = 0; g < test::kGuns; ++g)
        EXPECT_EQ(s.guns[g]->active_self(), g == GetParam()) << "gun " << g;
}

INSTANTIATE_TEST_SUITE_P(Guns, SelectedGun, ::testing::Values(0, 1, 3));

TEST_F(MissionSetUp, ShowsThePlayerAtTheMissionStartKeepingItsHeading) {
    S::lvl_counter = 6;
    MissionScene& s = build();
    // Read before the match starts, since set-up moves the player. The last check makes sure the
    // start point really has another rotation; otherwise keeping and copying the heading would
    // look the same.
    const Quat heading = s.player->rotation();
    start_match();
    EXPECT_TRUE(s.player->active_self());
    expect_vec_near(s.player->position(), test::start_point(6), "player position");
    expect_same_rotation(s.player->rotation(), heading, "player rotation");
    EXPECT_FALSE(same_rotation(s.player->rotation(), s.lvlspos[6]->rotation()))
        << "the start point's own rotation is not taken";
}

// A parent that is switched off hides its children whatever their own flags say, so active_self is
// read at each level to tell which object was really switched.
TEST_F(MissionSetUp, ShowsTheTopmostAncestorOfTheButtonGroup) {
    MissionScene& s = start_mission();
    EXPECT_TRUE(s.hud_root->active_self());
    EXPECT_FALSE(s.hud_panel->active_self()) << "only the topmost ancestor is switched on";
    EXPECT_TRUE(s.buttons->active_self());
}

class GunCamera : public MatchTest, public ::testing::WithParamInterface<float> {};

// The frame length is divided by the scale so that each frame is one millisecond of game time: at
// scale 0.5 a frame lasts 2 ms of real time. A wait in real time would end after about 100 of
// those frames and fail the check at 199.
TEST_P(GunCamera, IsShownAfterAFifthOfASecondOfGameTime) {
    const float scale = GetParam();
    MissionScene& s = build();
    rt().time().set_time_scale(scale);
    start_match();
    EXPECT_FALSE(s.gun_cam->active_self());
    // Frames of one millisecond of game time each: hidden up to 0.199 s, shown by 0.201 s.
    const double frame = 0.001 / scale;
    rt().run_frames(199, frame);
    EXPECT_NEAR(rt().time().time_exact(), 0.199, 1e-9);
    EXPECT_FALSE(s.gun_cam->active_self());
    rt().run_frames(2, frame);
    EXPECT_TRUE(s.gun_cam->active_self());
}

INSTANTIATE_TEST_SUITE_P(TimeScales, GunCamera, ::testing::Values(1.f, 0.5f));

// Pairs a ModeCounter value with the mission index that must be played under it.
struct ModeCase {
    int32_t mode;
    int expected_mission;
};

class MissionOfMode : public MatchTest, public ::testing::WithParamInterface<ModeCase> {};

// The four indices differ, so the mission that appears tells which of them was read. Mission i has
// 3 + i enemies in the default scene, so mode 1 reads 4 and must give 7.
TEST_P(MissionOfMode, SetsEnemyCountLevelAndStartPoint) {
    S::lvl_counter = 2;
    S::shp_yrdcounter = 4;
    S::Dust = 6;
    S::Dust2 = 8;
    S::ModeCounter = GetParam().mode;
    const int i = GetParam().expected_mission;
    MissionScene& s = start_mission();
    EXPECT_EQ(M::enemycounter, 3 + i);
    // Looks at all levels, so a second one left switched on is caught too.
    for (int k = 0; k < test::kMissions; ++k)
        EXPECT_EQ(s.levels[k]->active_self(), k == i) << "level " << k;
    expect_vec_near(s.player->position(), test::start_point(i), "player position");
}

// Values outside 0 to 3 play the fourth mode's mission: both 7 and -1 give index 8, which is
// Dust2.
INSTANTIATE_TEST_SUITE_P(Modes, MissionOfMode,
                         ::testing::Values(ModeCase{0, 2}, ModeCase{1, 4}, ModeCase{2, 6},
                                           ModeCase{3, 8}, ModeCase{7, 8}, ModeCase{-1, 8}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // sign is spelled out: -1 becomes ModeCounterMinus1.
                             const int32_t m = info.param.mode;
                             return "ModeCounter" +
                                    (m < 0 ? "Minus" + std::to_string(-m) : std::to_string(m));
                         });

// The index is what is stored before the start and played is what must be used and written back.
// The warning is expected only where the two differ.
struct OutOfRangeCase {
    int32_t mode;
    int32_t index;
    int32_t played;
    bool warned;
};

class MissionIndexRange : public MatchTest, public ::testing::WithParamInterface<OutOfRangeCase> {};

TEST_P(MissionIndexRange, IsBroughtIntoTheMissionArrays) {
    const OutOfRangeCase& c = GetParam();
    S::ModeCounter = c.mode;
    // A reference to the index that belongs to the mode. The check after the start therefore reads
    // the same variable that set-up may have corrected.
    int32_t& counter = *mode_for_counter(c.mode).mission_counter;
    counter = c.index;
    // Must exist before the mission starts, because the warning is logged during set-up.
    LogCapture log;
    MissionScene& s = start_mission();
    EXPECT_EQ(counter, c.played) << "the played index is written back";
    EXPECT_EQ(M::enemycounter, 3 + c.played);
    EXPECT_TRUE(s.levels[c.played]->active_self());
    expect_vec_near(s.player->position(), test::start_point(c.played), "player position");
    EXPECT_EQ(log.contains("mission index", LogLevel::warn), c.warned) << log.joined();
}

// 14 is the last valid index and must pass without a warning. Beyond it the index is clamped to
// the nearer end: 15 and 99 become 14, and -1 and -20 become 0.
INSTANTIATE_TEST_SUITE_P(Indices, MissionIndexRange,
                         ::testing::Values(OutOfRangeCase{0, 14, 14, false},
                                           OutOfRangeCase{0, 15, 14, true},
                                           OutOfRangeCase{1, 99, 14, true},
                                           OutOfRangeCase{2, -1, 0, true},
                                           OutOfRangeCase{3, -20, 0, true}));

class GunIndexRange : public MatchTest, public ::testing::WithParamInterface<int32_t> {};

// Unlike a mission index, a gun index that is too large is not clamped to the last entry: anything
// out of range selects gun 0. The first value tested, kGuns itself, is the smallest that is too
// large.
TEST_P(GunIndexRange, FallsBackToTheFirstGun) {
    S::GunCount = GetParam();
    LogCapture log;
    MissionScene& s = start_mission();
    EXPECT_TRUE(s.guns[0]->active_self());
    for (int g = 1; g < test::kGuns; ++g) EXPECT_FALSE(s.guns[g]->active_self()) << "gun " << g;
    EXPECT_TRUE(log.contains("gun", LogLevel::warn)) << log.joined();
}

INSTANTIATE_TEST_SUITE_P(Guns, GunIndexRange, ::testing::Values(test::kGuns, 17, -1));

// ---- The tick: kills and replacements -----------------------------------------------------

using Tick = MatchTest;

// Follows the count from 3 to 2, 1, 0 and -1. A replacement comes only while the count after the
// kill is above 0, and the mission is cleared only once it is below 0, so a count of n takes n + 1
// kills.
TEST_F(Tick, MissionOfThreeEnemiesIsClearedByTheFourthKill) {
    MissionScene& s = start_mission();  // mission 0: 3 enemies
    ASSERT_EQ(M::enemycounter, 3);
    for (int k = 1; k <= 2; ++k) {
        body_kill();
        tick();
        EXPECT_EQ(enemies_spawned(), k) << "kill " << k << " brings a replacement";
        EXPECT_FALSE(M::iskilled);
        EXPECT_FALSE(M::isclear) << "the clear test consumes the flag either way";
        EXPECT_FLOAT_EQ(rt().time().time_scale(), 1.f);
        EXPECT_TRUE(s.buttons->active_self());
    }
    body_kill();  // the count reaches 0
    tick();
    EXPECT_EQ(M::enemycounter, 0);
    EXPECT_EQ(enemies_spawned(), 2) << "no replacement at 0";
    EXPECT_TRUE(M::iskilled) << "the request stays pending";
    EXPECT_FALSE(M::isclear);
    EXPECT_FLOAT_EQ(rt().time().time_scale(), 1.f) << "not cleared at 0";
    EXPECT_TRUE(s.buttons->active_self());

    // iskilled stays set at 0, so each later step meets it again; ten steps show that it does not
    // turn into a late spawn.
    ticks(10);
    EXPECT_EQ(enemies_spawned(), 2) << "a pending request never spawns at 0";
    EXPECT_TRUE(M::iskilled);

    head_kill();  // the count goes to -1
    tick();
    EXPECT_EQ(M::enemycounter, -1);
    EXPECT_EQ(enemies_spawned(), 2);
    EXPECT_TRUE(M::iskilled);
    EXPECT_FLOAT_EQ(rt().time().time_scale(), 0.3f);
    EXPECT_FALSE(s.buttons->active_self());
}

// iskilled is a single flag and cannot say that two kills fell in the step, yet two replacements
// are due. The indicators are different: one flag, one picture, however many body kills the step
// had.
TEST_F(Tick, TwoKillsInOneStepBringTwoReplacements) {
    S::lvl_counter = 2;  // 5 enemies
    start_mission();
    ASSERT_EQ(M::enemycounter, 5);
    body_kill();
    body_kill();
    tick();
    EXPECT_EQ(M::enemycounter, 3);
    EXPECT_EQ(enemies_spawned(), 2);
    EXPECT_EQ(body_images_shown(), 1) << "one indicator for the step";
    EXPECT_FALSE(M::iskilled);
    EXPECT_FALSE(M::isBodyshot);
}

// Two enemies on the field, three to beat: a blast that kills both at once must still leave
// enough enemies coming for the four kills the clear needs.
TEST_F(Tick, ABlastKillingBothEnemiesStillLeavesTheMissionWinnable) {
    start_mission();  // mission 0: 3 enemies, so four kills clear it
    ASSERT_EQ(M::enemycounter, 3);
    body_kill();
    body_kill();
    tick();
    // The two enemies killed and these two replacements make four in all, just the number of kills
    // needed to bring 3 down to -1.
    EXPECT_EQ(enemies_spawned(), 2) << "one for each kill, while the count is above 0";
    body_kill();  // the count reaches 0: nothing more is owed
    tick();
    EXPECT_EQ(enemies_spawned(), 2);
    head_kill();  // the second replacement is the last enemy
    tick();
    EXPECT_EQ(M::enemycounter, -1);
    EXPECT_FLOAT_EQ(rt().time().time_scale(), 0.3f) << "cleared";
}

// The counter already stands at 40 when the mission starts, so what is owed must be measured from
// that value. Counted from 0, the first kill would owe 41 enemies instead of one.
TEST_F(Tick, KillsOfAnEarlierMissionOweNothing) {
    M::kill = 40;  // kills count since launch, across missions
    start_mission();
    body_kill();
    tick();
    EXPECT_EQ(enemies_spawned(), 1);
}

TEST_F(Tick, ReplacementIsACopyOfARandomTemplateAtOneSpawnPointFacingAsAnother) {
    // 400 kills leave the count at 600, so each kill is owed a replacement and the mission is not
    // cleared on the way.
    MissionScene& s = start_mission(std::vector<int32_t>(test::kMissions, 1000));
    std::set<int> templates, positions, headings;
    bool other_heading = false;
    for (int k = 0; k < 400; ++k) {
        // A copy of the generator foretells the draws without advancing the real one. The order is
        // part of the check: template, then position, then heading. Another draw in between, or
        // two of them swapped, would break the match.
        Random predicted = rt().random();
        const int t = predicted.range(0, 10);
        const int p = predicted.range(0, 13);
        const int q = predicted.range(0, 13);
        head_kill();
        tick();
        const std::vector<GameObject*> spawned = spawned_enemies();
        ASSERT_EQ(spawned.size(), 1u) << "kill " << k;
        GameObject& e = *spawned[0];
        EXPECT_FALSE(e.is_template());
        EXPECT_EQ(e.parent(), nullptr);
        ASSERT_EQ(e.name(), s.enemy_templates[t]->name()) << "kill " << k;
        ASSERT_EQ(position_index(s.spawn_pos, e.position()), p) << "kill " << k;
        ASSERT_EQ(rotation_index(s.spawn_pos, e.rotation()), q) << "kill " << k;
        templates.insert(t);
        positions.insert(p);
        headings.insert(q);
        other_heading = other_heading || p != q;
        // Removed before the next kill, so that the list of spawned enemies holds just the newest
        // one each time.
        rt().destroy(e);
        rt().step_frame(0.0);  // the removal takes effect at the end of the frame
    }
    // The upper bound of range is excluded, so range(0, 10) gives 0 to 9. With 400 rounds, the
    // chance that one of the 13 points is missed is negligible.
    EXPECT_EQ(templates.size(), 10u) << "templates 0 to 9 are all used";
    EXPECT_EQ(positions.size(), 13u) << "spawn points 0 to 12 are all used";
    EXPECT_EQ(headings.size(), 13u);
    EXPECT_TRUE(other_heading);
    // Spawning must leave the templates as templates; turning one into a live enemy would take it
    // out of later draws.
    for (GameObject* t : s.enemy_templates) EXPECT_TRUE(t->is_template()) << t->name();
}

// ---- The tick: the power bar --------------------------------------------------------------

TEST_F(Tick, HitDrainsThePowerBarOncePerStep) {
    MissionScene& s = start_mission();
    player_hit();
    tick();
    // The hit is a flag that the step consumes, not a count. The bar therefore goes from 1 to
    // 0.9935 and then 0.987, although three hits were made.
    EXPECT_FLOAT_EQ(power(), 1.f - 0.0065f);
    EXPECT_FALSE(M::plyerpower);
    player_hit();
    player_hit();
    tick();
    EXPECT_FLOAT_EQ(power(), 1.f - 0.0065f - 0.0065f) << "two hits in one step drain once";
    tick();
    EXPECT_FLOAT_EQ(power(), 1.f - 0.0065f - 0.0065f) << "no hit, no drain";
    EXPECT_FALSE(s.failed_level->active_self());
}

// 153 hits drain 0.9945 and leave 0.0055. The next one needs 0.0065, so the bar runs out on hit
// 154.
TEST_F(Tick, HundredFiftyFourthHitFromFullFailsTheMission) {
    MissionScene& s = start_mission();
    for (int hit = 1; hit <= 153; ++hit) {
        player_hit();
        tick();
    }
    EXPECT_GT(power(), 0.f);
    EXPECT_FALSE(s.failed_level->active_self());
    player_hit();
    tick();
    // An exact comparison, since the last drain would go below zero and the bar must stop at 0
    // itself.
    EXPECT_EQ(power(), 0.f);
    EXPECT_TRUE(s.failed_level->active_self());
}

TEST_F(Tick, AlmostEmptyBarFailsOnOneHit) {
    MissionScene& s = start_mission();
    // Less than one drain of 0.0065 is left, so a single hit empties the bar without 153 hits
    // before it.
    s.power_bar->set_fill_amount(0.003f);
    player_hit();
    tick();
    EXPECT_EQ(power(), 0.f);
    EXPECT_TRUE(s.failed_level->active_self());
}

TEST_F(Tick, FailedMissionGoesOnTicking) {
    MissionScene& s = start_mission();
    s.power_bar->set_fill_amount(0.003f);
    player_hit();
    tick();
    ASSERT_TRUE(s.failed_level->active_self());
    EXPECT_FLOAT_EQ(rt().time().time_scale(), 1.f) << "failing changes nothing else";
    EXPECT_TRUE(s.buttons->active_self());

    // Hidden by hand so that the next hit has to show it again; left on, the check below would
    // pass without any action by the controller.
    s.failed_level->set_active(false);
    player_hit();
    tick();
    EXPECT_TRUE(s.failed_level->active_self()) << "a later hit shows the failure again";

    body_kill();
    tick();
    EXPECT_EQ(enemies_spawned(), 1) << "replacements go on";
    // Shortens the way to a clear: from 0 the next kill takes the count to -1.
    M::enemycounter = 0;
    body_kill();
    tick();
    EXPECT_FLOAT_EQ(rt().time().time_scale(), 0.3f) << "a clearing kill still clears";
    EXPECT_FALSE(s.buttons->active_self());
}

// With no enemies to beat, the one kill takes the count from 0 to -1 in the same step that empties
// the bar. Neither outcome may suppress the other: the failure screen appears and the clear
// sequence still runs through.
TEST_F(Tick, HitAndClearingKillInOneStepBothTakeEffect) {
    std::vector<int32_t> enemies = test::default_enemy_counts();
    enemies[0] = 0;
    MissionScene& s = start_mission(enemies);
    s.power_bar->set_fill_amount(0.003f);
    player_hit();
    body_kill();
    tick();
    EXPECT_EQ(power(), 0.f);
    EXPECT_TRUE(s.failed_level->active_self());
    EXPECT_FLOAT_EQ(rt().time().time_scale(), 0.3f);
    EXPECT_FALSE(s.buttons->active_self());
    EXPECT_GE(run_until([&] { return s.clear_level->active_self(); }, 20.0), 0)
        << "the clear sequence runs to its end";
}

// ---- The tick: shot indicators ------------------------------------------------------------

TEST_F(Tick, HeadAndBodyKillInOneStepShowBothIndicators) {
    // Ten enemies leave the count at 8 after both kills, far from a clear, so slow motion does not
    // interfere.
    MissionScene& s = start_mission(std::vector<int32_t>(test::kMissions, 10));
    Random predicted = rt().random();
    predicted.range(0, 10);  // the replacement's three draws come first
    predicted.range(0, 13);
    predicted.range(0, 13);
    const int body = predicted.range(0, 3);
    head_kill();
    body_kill();
    tick();
    EXPECT_TRUE(s.head_img->active_self());
    for (int k = 0; k < test::kBodyImages; ++k)
        EXPECT_EQ(s.body_img[k]->active_self(), k == body) << "body_img " << k;
    EXPECT_FALSE(M::isHeadshot);
    EXPECT_FALSE(M::isBodyshot);

    // Further steps must not hide the pictures again, even though the flags that asked for them
    // are already consumed.
    ticks(5);
    EXPECT_TRUE(s.head_img->active_self()) << "the scene hides the indicators, not the controller";
    EXPECT_TRUE(s.body_img[body]->active_self());
}

TEST_F(Tick, BodyShotShowsAnyOfTheThreeIndicators) {
    MissionScene& s = start_mission(std::vector<int32_t>(test::kMissions, 0));
    std::set<int> shown;
    for (int k = 0; k < 60; ++k) {
        Random predicted = rt().random();  // no replacement at 0: the indicator draws first
        const int body = predicted.range(0, 3);
        // Only the flag is set, without a kill. A body_kill would take the count from 0 to -1 and
        // start the clear sequence.
        M::isBodyshot = true;
        tick();
        ASSERT_EQ(body_images_shown(), 1);
        ASSERT_TRUE(s.body_img[body]->active_self()) << "step " << k;
        // Hidden again so that the next round can demand exactly one picture; otherwise earlier
        // ones would add up.
        s.body_img[body]->set_active(false);
        shown.insert(body);
    }
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_FALSE(s.head_img->active_self());
}

// ---- The clear sequence -------------------------------------------------------------------

using ClearSequence = MatchTest;

TEST_F(ClearSequence, SlowMotionThenVictoryThenTheClearScreen) {
    // With a count of 0 in every mission the first kill goes straight to -1 and clears it.
    MissionScene& s = start_mission(std::vector<int32_t>(test::kMissions, 0));
    body_kill();
    tick();
    // Both later moments are measured from here in game time, while run_until reports real
    // seconds. Comparing the two shows that the waits run in scaled time.
    const double cleared_at = rt().time().time_exact();
    EXPECT_FLOAT_EQ(rt().time().time_scale(), 0.3f);
    EXPECT_FALSE(s.buttons->active_self());
    EXPECT_FALSE(s.victory->active_self());
    EXPECT_FALSE(s.clear_level->active_self());

    // One second of game time at 0.3 is about 3.3 s of real frames.
    const double to_victory = run_until([&] { return s.victory->active_self(); }, 10.0);
    EXPECT_NEAR(to_victory, 1.0 / 0.3, 0.011);
    EXPECT_NEAR(rt().time().time_exact() - cleared_at, 1.0, 0.004);
    EXPECT_FALSE(s.clear_level->active_self());
    EXPECT_FLOAT_EQ(rt().time().time_scale(), 0.3f);

    // 3.7 s more of game time, still in slow motion.
    const double to_screen = run_until([&] { return s.clear_level->active_self(); }, 20.0);
    EXPECT_NEAR(to_screen, 3.7 / 0.3, 0.011);
    EXPECT_NEAR(rt().time().time_exact() - cleared_at, 4.7, 0.008);
    // The same step that shows the clear screen ends the slow motion and hides the victory
    // display. The buttons stay hidden, since the match is over.
    EXPECT_FLOAT_EQ(rt().time().time_scale(), 1.f);
    EXPECT_FALSE(s.victory->active_self());
    EXPECT_FALSE(s.buttons->active_self());
}

// Clearing a mission saves nothing by itself; the unlock is written when a next button is pressed.
TEST_F(ClearSequence, StoresNothing) {
    MissionScene& s = start_mission(std::vector<int32_t>(test::kMissions, 0));
    body_kill();
    tick();
    ASSERT_GE(run_until([&] { return s.clear_level->active_self(); }, 20.0), 0);
    EXPECT_TRUE(rt().store().values().empty());
    EXPECT_FALSE(rt().store().dirty());
}

// Two sequences overlap here. Counted from the first clear, the first ends at 4.7 s; the second
// starts at about 4.0 s, shows the victory display at 5.0 s and ends at 8.7 s. Each must keep to
// its own times although they share the display, the screen and the time scale.
TEST_F(ClearSequence, KillDuringTheSequenceRunsASecondOneOnItsOwnSchedule) {
    MissionScene& s = start_mission(std::vector<int32_t>(test::kMissions, 0));
    body_kill();
    tick();
    const double first = rt().time().time_exact();

    // Victory is on; another component has put the time scale back to 1 meanwhile.
    run_to_game_time(first + 4.0);
    ASSERT_TRUE(s.victory->active_self());
    ASSERT_FALSE(s.clear_level->active_self());
    // Back to 1 first, so that the 0.3 read after the next step can only have been set by the
    // second clear.
    rt().time().set_time_scale(1.f);
    body_kill();  // an enemy shot down during the sequence: the count goes to -2
    tick();
    const double second = rt().time().time_exact();
    EXPECT_FLOAT_EQ(rt().time().time_scale(), 0.3f) << "slow motion once more";

    // The first sequence ends on its schedule...
    ASSERT_GE(run_until([&] { return s.clear_level->active_self(); }, 10.0), 0);
    EXPECT_NEAR(rt().time().time_exact() - first, 4.7, 0.01);
    // The first sequence hides the shared display although the second is still running. The second
    // has not reached its own victory moment yet and will show it again.
    EXPECT_FALSE(s.victory->active_self());
    EXPECT_FLOAT_EQ(rt().time().time_scale(), 1.f);

    // ...and the second shows the victory display again, then ends on its own.
    ASSERT_GE(run_until([&] { return s.victory->active_self(); }, 10.0), 0);
    EXPECT_NEAR(rt().time().time_exact() - second, 1.0, 0.01);
    EXPECT_TRUE(s.clear_level->active_self());
    // The scale is already 1 at this point, so another value is needed to see the second sequence
    // reset it. The clear screen is already shown as well, which is why the end is recognised by
    // the victory display going off.
    rt().time().set_time_scale(0.5f);
    ASSERT_GE(run_until([&] { return !s.victory->active_self(); }, 20.0), 0);
    EXPECT_NEAR(rt().time().time_exact() - second, 4.7, 0.01);
    EXPECT_FLOAT_EQ(rt().time().time_scale(), 1.f);
    EXPECT_TRUE(s.clear_level->active_self());
}

// ---- The final shot -----------------------------------------------------------------------

using FinalShot = MatchTest;

// A single call has to do the whole hand-over: slow motion, one live projectile in the world pose
// of the spawn point, the camera switched on, and the player and buttons switched off.
TEST_F(FinalShot, SlowMotionProjectileWatchedByTheActionCamera) {
    MissionScene& s = start_mission();
    ASSERT_TRUE(s.player->active_self());
    s.gm->Fire2();
    EXPECT_FLOAT_EQ(rt().time().time_scale(), 0.2f);
    const std::vector<GameObject*> shots = rt().find_all_with_tag(test::kFinalShotTag);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_FALSE(shots[0]->is_template());
    expect_vec_near(shots[0]->position(), s.bullet_spawn_point->position(), "shot position");
    expect_same_rotation(shots[0]->rotation(), s.bullet_spawn_point->rotation(), "shot rotation");
    // The spawn point sits under a moved and turned rig: its world pose is not its local one.
    EXPECT_GT(
        glm::length(s.bullet_spawn_point->position() - s.bullet_spawn_point->local_position()),
        1.f);
    EXPECT_TRUE(s.action_camera->active_self());
    EXPECT_FALSE(s.player->active_self());
    EXPECT_FALSE(s.buttons->active_self());

    // Steps taken while the projectile is in flight must not restore the speed.
    ticks(3);
    EXPECT_FLOAT_EQ(rt().time().time_scale(), 0.2f) << "the controller leaves the slow motion on";
}

// A final shot that ends without the last kill (it hit a wall, or flew out of its life) hands
// the mission back to the player; one that made the kill leaves the clear sequence to run.
TEST_F(FinalShot, AMissGivesThePlayerBackTheControlsAndAKillDoesNot) {
    // Both outcomes go through the same steps in a fresh mission. They differ only in whether a
    // kill is made before the projectile disappears.
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "the kill" : "a miss");
        MissionScene& s = start_mission();
        // At 0, one head kill takes the count to -1, so the kill round is also a clear.
        M::enemycounter = 0;
        s.gm->Fire2();
        ticks(2);
        ASSERT_FALSE(s.player->active_self()) << "still flying";
        if (killed) head_kill();
        // Removing the object stands for the end of the flight, whatever caused it.
        rt().destroy(*rt().find_with_tag(test::kFinalShotTag));
        ticks(2);
        EXPECT_EQ(s.player->active_self(), !killed);
        EXPECT_EQ(s.buttons->active_self(), !killed);
        // After a miss the camera goes off and the speed returns to 1. After the kill the camera
        // stays on and the speed is the 0.3 of the clear sequence, so the end of the flight must
        // not undo what the clear has set.
        EXPECT_EQ(s.action_camera->active_self(), killed);
        EXPECT_FLOAT_EQ(rt().time().time_scale(), killed ? 0.3f : 1.f);
        // The kill round ends in slow motion. The time scale belongs to the runtime, not to the
        // scene, so it is put back by hand.
        rt().time().set_time_scale(1.f);
    }
}

// Goes through Button components instead of calling the methods directly. A binding names its
// handler by a string, so this fails if a handler is no longer found under that name or does not
// accept the argument.
TEST_F(FinalShot, ButtonsOfTheSceneReachTheHandlers) {
    MissionScene& s = start_mission();
    // Makes an object with one button whose single binding calls the named handler on the
    // controller with the given argument.
    auto bind = [&](const char* name, const char* handler, HandlerArg arg) {
        auto& b = rt().create_object(name).add_component<Button>();
        b.on_click.push_back(ButtonBinding{ComponentRefBase(s.gm), handler, std::move(arg)});
    };
    bind("ShootBtn2", "Fire2", HandlerArg{});
    bind("PauseBtn", "Btn", HandlerArg{HandlerArg::Kind::text, 0, "pause"});
    ASSERT_TRUE(rt().press_button("ShootBtn2"));
    EXPECT_EQ(rt().count_with_tag(test::kFinalShotTag), 1);
    EXPECT_FLOAT_EQ(rt().time().time_scale(), 0.2f);
    ASSERT_TRUE(rt().press_button("PauseBtn"));
    // Pausing works on top of the final shot's slow motion: the scale goes from 0.2 to 0.
    EXPECT_FLOAT_EQ(rt().time().time_scale(), 0.f);
    EXPECT_TRUE(s.pause->active_self());
}

// ---- In-match buttons ---------------------------------------------------------------------

using ButtonPress = MatchTest;

// What a button press can change.
struct Outcome {
    float time_scale = 0;
    bool auto_fire = false, auto_off_btn = false, auto_on_btn = false;
    bool pause_shown = false;
    bool is_gun = false;
    std::array<int32_t, 4> counters{};
    std::map<std::string, int32_t> stored;  // read back in this run
    std::map<std::string, int32_t> saved;   // durable: what a fresh store finds on disk
    std::vector<std::string> links;
    std::string preview;  // the address the link preview shows, empty while it is hidden
    int scene = -1;       // the build index after a frame
};

void expect_outcome(const Outcome& got, const Outcome& want) {
    EXPECT_FLOAT_EQ(got.time_scale, want.time_scale) << "time scale";
    EXPECT_EQ(got.auto_fire, want.auto_fire) << "AutoFire";
    EXPECT_EQ(got.auto_off_btn, want.auto_off_btn) << "AutoFireBtns[0]";
    EXPECT_EQ(got.auto_on_btn, want.auto_on_btn) << "AutoFireBtns[1]";
    EXPECT_EQ(got.pause_shown, want.pause_shown) << "pause panel";
    EXPECT_EQ(got.is_gun, want.is_gun) << "IsGun";
    EXPECT_EQ(got.counters, want.counters) << "mission indices";
    EXPECT_EQ(got.stored, want.stored) << "store";
    EXPECT_EQ(got.saved, want.saved) << "saved progress";
    EXPECT_EQ(got.links, want.links) << "links opened";
    EXPECT_EQ(got.preview, want.preview) << "link preview";
    EXPECT_EQ(got.scene, want.scene) << "scene loaded";
}

// One button string with its expected effect. The effect is written as a change to the state
// observed before the press, so a case names only what differs; without a change, nothing at all
// may differ.
struct BtnCase {
    const char* name;
    const char* literal;
    // Runs after the common preparation, for buttons whose effect would not show from that state.
    std::function<void(MissionScene&)> prepare;  // may be empty
    std::function<void(Outcome&, const GameManager&)> change;
};

class ButtonLiteral : public MatchTest, public ::testing::WithParamInterface<BtnCase> {
protected:
    // The state at the press: missions 3, 0, 5 and 7 of the four modes, mode 1 playing, slow
    // motion, pause panel hidden, and the automatic-fire switch off while its toggle shows the
    // "on" entry, so that either toggle would change something.
    void prepare_press() {
        S::lvl_counter = 3;
        S::shp_yrdcounter = 0;
        S::Dust = 5;
        S::Dust2 = 7;
        MissionScene& s = start_mission();
        // Has to follow the start, because set-up switches automatic fire on.
        M::AutoFire = false;
        s.auto_fire_btns[0]->set_active(false);
        s.auto_fire_btns[1]->set_active(true);
        rt().time().set_time_scale(0.3f);
    }

    Outcome observe() {
        MissionScene& s = scene();
        Outcome o;
        o.time_scale = rt().time().time_scale();
        o.auto_fire = M::AutoFire;
        o.auto_off_btn = s.auto_fire_btns[0]->active_self();
        o.auto_on_btn = s.auto_fire_btns[1]->active_self();
        o.pause_shown = s.pause->active_self();
        o.is_gun = M::IsGun;
        o.counters = {S::lvl_counter, S::shp_yrdcounter, S::Dust, S::Dust2};
        for (const auto& [k, v] : rt().store().values()) o.stored[k] = v;
        Store on_disk(save_dir());
        for (const auto& [k, v] : on_disk.values()) o.saved[k] = v;
        o.links = opened_links();
        if (s.link_preview->object().active_self()) o.preview = s.link_preview->shown_url();
        o.scene = rt().scene_index();
        return o;
    }

    // Presses the button and observes the scene, then lets the frame end (where a scene
    // load takes place) and notes the scene.
    Outcome press(const std::string& literal) {
        // The snapshot is taken before the frame ends, because a scene load replaces the objects
        // it reads. Only the scene index has to be read after the frame.
        scene().gm->Btn(literal);
        Outcome o = observe();
        EXPECT_FALSE(dummy_scene_loaded()) << "a load waits for the end of the frame";
        rt().step_frame(0.0);
        // Stays -1 when no load took place, which is what the expectation holds for buttons that
        // do not leave the scene.
        o.scene = dummy_scene_loaded() ? rt().scene_index() : -1;
        return o;
    }
};

TEST_P(ButtonLiteral, PressHasExactlyItsEffects) {
    const BtnCase& c = GetParam();
    prepare_press();
    if (c.prepare) c.prepare(scene());
    // The order matters: the case's own preparation first, then the snapshot, then the expected
    // change, and the press last. A snapshot taken any earlier would report the preparation as an
    // effect of the button.
    Outcome want = observe();
    const GameManager& gm = *scene().gm;
    if (c.change) c.change(want, gm);
    const Outcome got = press(c.literal);
    expect_outcome(got, want);
}

// The key is expected in the running store and on disk at once, so the button must flush as part
// of the press.
void unlocked(Outcome& o, const std::string& key) {
    o.stored[key] = 1;
    o.saved[key] = 1;
}

INSTANTIATE_TEST_SUITE_P(
    Literals, ButtonLiteral,
    ::testing::Values(
        BtnCase{"Auto", "auto",
                [](MissionScene& s) {
                    M::AutoFire = false;
                    s.auto_fire_btns[0]->set_active(true);
                    s.auto_fire_btns[1]->set_active(false);
                },
                [](Outcome& o, const GameManager&) {
                    o.auto_fire = true;
                    o.auto_off_btn = false;
                    o.auto_on_btn = true;
                }},
        BtnCase{"NoAuto", "noauto", [](MissionScene&) { M::AutoFire = true; },
                [](Outcome& o, const GameManager&) {
                    o.auto_fire = false;
                    o.auto_off_btn = true;
                    o.auto_on_btn = false;
                }},
        BtnCase{"Next",
                "next",
                {},
                [](Outcome& o, const GameManager&) {
                    unlocked(o, "Unlock3");
                    o.counters[0] = 4;
                    o.scene = 2;
                }},
        BtnCase{"Next2",
                "next2",
                {},
                [](Outcome& o, const GameManager&) {
                    unlocked(o, "Unlock20");
                    o.counters[1] = 1;
                    o.scene = 3;
                }},
        BtnCase{"Next3",
                "next3",
                {},
                [](Outcome& o, const GameManager&) {
                    unlocked(o, "Unlock35");
                    o.counters[2] = 6;
                    o.scene = 4;
                }},
        BtnCase{"Next4",
                "next4",
                {},
                [](Outcome& o, const GameManager&) {
                    unlocked(o, "Unlock47");
                    o.counters[3] = 8;
                    o.scene = 5;
                }},
        BtnCase{"Replay1",
                "replay1",
                {},
                [](Outcome& o, const GameManager&) {
                    o.time_scale = 1.f;
                    o.scene = 2;
                }},
        BtnCase{"Replay2",
                "replay2",
                {},
                [](Outcome& o, const GameManager&) {
                    o.time_scale = 1.f;
                    o.scene = 3;
                }},
        BtnCase{"Replay3",
                "replay3",
                {},
                [](Outcome& o, const GameManager&) {
                    o.time_scale = 1.f;
                    o.scene = 4;
                }},
        BtnCase{"Replay4",
                "replay4",
                {},
                [](Outcome& o, const GameManager&) {
                    o.time_scale = 1.f;
                    o.scene = 5;
                }},
        BtnCase{"Lodge",
                "lodge",
                {},
                [](Outcome& o, const GameManager&) {
                    o.is_gun = true;
                    o.scene = 1;
                }},
        // The pause panel's MENU: the menu's home, at normal speed, not the gun selection.
        BtnCase{"Menu",
                "menu",
                {},
                [](Outcome& o, const GameManager&) {
                    o.time_scale = 1.f;
                    o.scene = 1;
                }},
        // The pause panel's MORE GAMES: the link's preview shows; nothing opens yet.
        BtnCase{"Promo1",
                "promo1",
                {},
                [](Outcome& o, const GameManager& gm) { o.preview = gm.promo_links[0]; }},
        BtnCase{"Promo2",
                "promo2",
                {},
                [](Outcome& o, const GameManager& gm) { o.preview = gm.promo_links[1]; }},
        BtnCase{"Promo3",
                "promo3",
                {},
                [](Outcome& o, const GameManager& gm) { o.preview = gm.promo_links[2]; }},
        BtnCase{"Pause",
                "pause",
                {},
                [](Outcome& o, const GameManager&) {
                    o.time_scale = 0.f;
                    o.pause_shown = true;
                }},
        BtnCase{"Resume", "resume", [](MissionScene& s) { s.pause->set_active(true); },
                [](Outcome& o, const GameManager&) {
                    o.time_scale = 1.f;
                    o.pause_shown = false;
                }},
        // Strings that match no literal do nothing.
        BtnCase{"Empty", "", {}, {}}, BtnCase{"Capitalised", "Next", {}, {}},
        BtnCase{"Upper", "PAUSE", {}, {}}, BtnCase{"Next1", "next1", {}, {}},
        BtnCase{"Next5", "next5", {}, {}}, BtnCase{"ReplayAlone", "replay", {}, {}},
        BtnCase{"Replay0", "replay0", {}, {}}, BtnCase{"Replay5", "replay5", {}, {}},
        BtnCase{"Promo0", "promo0", {}, {}}, BtnCase{"Promo4", "promo4", {}, {}},
        BtnCase{"TrailingSpace", "resume ", {}, {}}, BtnCase{"LeadingSpace", " auto", {}, {}},
        BtnCase{"Lodge2", "lodge2", {}, {}}, BtnCase{"MenuAsAPrefix", "menus", {}, {}}, BtnCase{"AutoAsAPrefix", "autofire", {}, {}},
        BtnCase{"NextAsAPrefix", "next2x", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The second press must undo the first completely, and the third must bring it back. Exactly one
// entry of the toggle is shown after each: entry 0 while automatic fire is off, entry 1 while it
// is on.
TEST_F(ButtonPress, AutoThenNoAutoLeavesAutomaticFireOff) {
    MissionScene& s = start_mission();
    s.gm->Btn("auto");
    s.gm->Btn("noauto");
    EXPECT_FALSE(M::AutoFire);
    EXPECT_TRUE(s.auto_fire_btns[0]->active_self());
    EXPECT_FALSE(s.auto_fire_btns[1]->active_self());
    s.gm->Btn("auto");
    EXPECT_TRUE(M::AutoFire);
    EXPECT_FALSE(s.auto_fire_btns[0]->active_self());
    EXPECT_TRUE(s.auto_fire_btns[1]->active_self());
}

class PauseResume : public MatchTest, public ::testing::WithParamInterface<float> {};

// The parameter is the speed just before the pause. Whatever it was, resuming gives exactly 1, so
// a pause during slow motion ends that slow motion.
TEST_P(PauseResume, RestoresNormalSpeedWhateverCameBefore) {
    MissionScene& s = start_mission();
    rt().time().set_time_scale(GetParam());
    s.gm->Btn("pause");
    EXPECT_EQ(rt().time().time_scale(), 0.f);
    EXPECT_TRUE(s.pause->active_self());
    // At scale 0 game time stands still, so 30 frames of real time must not add a single fixed
    // step.
    const uint64_t steps = rt().time().fixed_step_count();
    rt().run_frames(30, 0.02);
    EXPECT_EQ(rt().time().fixed_step_count(), steps) << "paused: no fixed step";
    s.gm->Btn("resume");
    EXPECT_EQ(rt().time().time_scale(), 1.f);
    EXPECT_FALSE(s.pause->active_self());
    tick();
}

// 0.3 is the speed of the clear sequence and 0.2 that of the final shot; 0 is a match that is
// already paused.
INSTANTIATE_TEST_SUITE_P(ScalesBeforeThePause, PauseResume,
                         ::testing::Values(0.3f, 0.2f, 1.f, 0.f));

// The time scale is not reset on the way out, so scene 1 begins at 0. Code in that scene that
// waits in game time would not advance until something raises the scale.
TEST_F(ButtonPress, LodgeWhilePausedReturnsToTheMenuStillPaused) {
    MissionScene& s = start_mission();
    s.gm->Btn("pause");
    s.gm->Btn("lodge");
    EXPECT_TRUE(M::IsGun);
    rt().step_frame(0.02);
    EXPECT_TRUE(dummy_scene_loaded());
    EXPECT_EQ(rt().scene_index(), 1);
    EXPECT_EQ(rt().time().time_scale(), 0.f);
    EXPECT_TRUE(M::IsGun);
    EXPECT_TRUE(rt().store().values().empty()) << "leaving for the guns stores nothing";
}

// The mode's number, counted from 0, and the key its last mission must store.
struct LastMissionCase {
    int mode;
    const char* key;
};

class LastMission : public MatchTest, public ::testing::WithParamInterface<LastMissionCase> {};

// 14 is the last index, so the unlock is still written but the index must not move on to 15. The
// mode's scene is loaded all the same, which leads back to the last mission.
TEST_P(LastMission, NextStoresTheUnlockAndKeepsTheLastMission) {
    const GameMode& mode = game_mode(GetParam().mode);
    S::ModeCounter = GetParam().mode;
    *mode.mission_counter = 14;
    MissionScene& s = start_mission();
    ASSERT_TRUE(s.levels[14]->active_self());
    s.gm->Btn(mode.next_button);
    EXPECT_EQ(*mode.mission_counter, 14);
    EXPECT_EQ(rt().store().read(GetParam().key), 1);
    EXPECT_FALSE(rt().store().dirty()) << "flushed";
    // Read through a new store on the same directory, so the value must come from disk.
    EXPECT_EQ(Store(save_dir()).read(GetParam().key), 1);
    rt().step_frame(0.0);
    EXPECT_EQ(rt().scene_index(), mode.scene);
}

// The mode's prefix and the index are simply joined: "Unlock2" and 14 make "Unlock214".
INSTANTIATE_TEST_SUITE_P(Modes, LastMission,
                         ::testing::Values(LastMissionCase{0, "Unlock14"},
                                           LastMissionCase{1, "Unlock214"},
                                           LastMissionCase{2, "Unlock314"},
                                           LastMissionCase{3, "Unlock414"}));

TEST_F(ButtonPress, NextOfTheFirstMissionOfModeTwoStoresUnlock20) {
    S::ModeCounter = 1;
    MissionScene& s = start_mission();
    s.gm->Btn("next2");
    EXPECT_EQ(rt().store().read("Unlock20"), 1);
    // These two would be set if the prefix were stored without its index, or the index with the
    // first mode's prefix. A key that was not written reads as 0.
    EXPECT_EQ(rt().store().read("Unlock2"), 0);
    EXPECT_EQ(rt().store().read("Unlock0"), 0);
    EXPECT_EQ(S::shp_yrdcounter, 1);
}

// The first press moves the index on to 4, so it has to be set back to play mission 3 again. The
// second press must write the same key, leaving one entry in the store and nothing for mission 4.
TEST_F(ButtonPress, ClearingTheSameMissionAgainWritesTheSameKey) {
    S::lvl_counter = 3;
    start_mission();
    scene().gm->Btn("next");
    rt().step_frame(0.0);
    S::lvl_counter = 3;  // chosen again on the map
    start_mission();
    scene().gm->Btn("next");
    EXPECT_EQ(rt().store().read("Unlock3"), 1);
    EXPECT_EQ(rt().store().read("Unlock4"), 0);
    EXPECT_EQ(S::lvl_counter, 4);
    EXPECT_EQ(rt().store().values().size(), 1u);
}

// Goes through a whole clear and then replays. Neither step may write progress, so not even the
// save file exists afterwards.
TEST_F(ButtonPress, ReplayAfterAClearStoresNothing) {
    MissionScene& s = start_mission(std::vector<int32_t>(test::kMissions, 0));
    body_kill();
    tick();
    ASSERT_GE(run_until([&] { return s.clear_level->active_self(); }, 20.0), 0);
    s.gm->Btn("replay1");
    rt().step_frame(0.0);
    EXPECT_EQ(rt().scene_index(), 2);
    EXPECT_EQ(S::lvl_counter, 0);
    EXPECT_TRUE(rt().store().values().empty());
    EXPECT_FALSE(std::filesystem::exists(save_dir() / Store::kFileName));
}

TEST_F(ButtonPress, NextBuildsTheFollowingMission) {
    // The mode's scene is this mission scene again, as in the game.
    rt().register_scene(2, [this](Runtime&) {
        build();
        // Building leaves the controller's object inactive; switching it on lets the controller
        // start in the next frame.
        scene().manager_object->set_active(true);
    });
    S::lvl_counter = 3;
    MissionScene& first = start_mission(std::vector<int32_t>(test::kMissions, 0));
    body_kill();
    tick();
    ASSERT_GE(run_until([&] { return first.clear_level->active_self(); }, 20.0), 0);
    first.gm->Btn("next");
    M::IsGun = true;       // as a stale value from an earlier visit to the guns
    rt().step_frame(0.0);  // the scene is replaced at the end of this frame
    EXPECT_EQ(rt().scene_index(), 2);
    rt().step_frame(0.0);  // and the fresh controller starts in the next one
    // Fetched anew, because the scene behind the earlier reference was replaced at the end of the
    // last frame.
    MissionScene& next = scene();
    ASSERT_TRUE(next.gm->started());
    // The new scene is built with the default enemy counts, where mission 4 has 3 + 4 = 7. The
    // zeros passed for the first mission do not carry over.
    EXPECT_EQ(M::enemycounter, 3 + 4);
    EXPECT_TRUE(next.levels[4]->active_self());
    EXPECT_FALSE(next.levels[3]->active_self());
    expect_vec_near(next.player->position(), test::start_point(4), "player position");
    // Set-up clears the stale flag that was set just before the scene change.
    EXPECT_FALSE(M::IsGun);
    EXPECT_EQ(rt().store().read("Unlock3"), 1);
    EXPECT_EQ(rt().count_with_tag(test::kEnemyTag), 0) << "the old scene is gone";
}

TEST_F(ButtonPress, UnlockSurvivesAKillRightAfterNext) {
    // A child process inherits unwritten output buffers. Flushing them first keeps the same text
    // from being printed twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    // The child starts mission 0, presses next and kills itself at once. SIGKILL cannot be caught,
    // so no destructor or exit handler gets to save anything: only what the press itself wrote can
    // remain.
    if (pid == 0) {
        build();
        scene().manager_object->set_active(true);
        rt().step_frame(0.0);
        // A separate exit code, so that a mission that did not start cannot pass for the intended
        // kill.
        if (!scene().gm->started()) ::_exit(1);
        scene().gm->Btn("next");
        ::raise(SIGKILL);
        ::_exit(2);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The child must have died by the signal. A normal exit, with 1 or 2, means that the sequence
    // did not run as planned and the store would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    // The parent then continues as a new launch, and the unlock must be found in what the child
    // left on disk.
    relaunch();
    prepare_runtime();
    EXPECT_EQ(rt().store().read("Unlock0"), 1);
    EXPECT_TRUE(progress::mission_cleared(rt().store(), "Unlock", 0));
}

}  // namespace
}  // namespace sp
