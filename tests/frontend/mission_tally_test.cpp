// The clear screen's line of this mission's kills, head shots and coins, apart from the
// launch's totals.

#include "frontend/mission_tally.h"

#include <gtest/gtest.h>

#include "frontend/register.h"
#include "match/progress.h"
#include "match/records.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

class MissionTallyTest : public test::RuntimeTest {
protected:
    MissionTallyTest() { register_frontend_components(); }

    // Shows a clear screen with the tally; its text.
    std::string shown() {
        GameObject& panel = rt().create_object("Clear screen");
        panel.set_active(false);
        auto& tally = panel.add_component<MissionTally>();
        tally.label = &rt().create_object("Tally", &panel).add_component<Text>();
        panel.set_active(true);
        return tally.label.get()->text;
    }
};

TEST_F(MissionTallyTest, OnlyThisMissionsKillsAndCoinsCount) {
    // An earlier mission of the launch: two kills, one by the head.
    match::record_kill(match::KillZone::body);
    match::record_kill(match::KillZone::head);
    progress::add_coins(rt().store(), 500, false);
    // This mission starts with 500 coins and kills three, two by the head, for 250 more.
    match::begin_mission();
    match::note_mission_start_coins(progress::coins(rt().store()));
    match::record_kill(match::KillZone::head);
    match::record_kill(match::KillZone::body);
    match::record_kill(match::KillZone::head);
    progress::add_coins(rt().store(), 250, false);
    EXPECT_EQ(shown(), "THIS MISSION: 3 kills, 2 head shots, +250 coins");
    EXPECT_EQ(match::kills(), 5) << "the panel's other rows keep the launch's totals";
}

TEST_F(MissionTallyTest, OneOfEachReadsInTheSingular) {
    match::begin_mission();
    match::note_mission_start_coins(0);
    match::record_kill(match::KillZone::head);
    progress::add_coins(rt().store(), 100, false);
    EXPECT_EQ(shown(), "THIS MISSION: 1 kill, 1 head shot, +100 coins");
}

}  // namespace
}  // namespace sp
