// The pause key works the running mission's pause and resume buttons, and nothing outside a
// mission.

#include "app/pause_key.h"

#include <gtest/gtest.h>

#include "match_fixture.h"

namespace sp {
namespace {

class PauseKeyTest : public test::MatchTest {};

TEST_F(PauseKeyTest, DoesNothingWithoutAMission) {
    rt().create_object("menu");
    EXPECT_EQ(active_game_manager(rt()), nullptr);
    EXPECT_FALSE(toggle_pause(rt()));
    EXPECT_EQ(rt().time().time_scale(), 1.f);
}

TEST_F(PauseKeyTest, AManagerNotStartedYetIsNotARunningMission) {
    build();  // the manager's object stays inactive
    EXPECT_EQ(active_game_manager(rt()), nullptr);
    EXPECT_FALSE(toggle_pause(rt()));
    EXPECT_FALSE(scene().pause->active_self());
}

TEST_F(PauseKeyTest, FirstPressPausesAndShowsThePausePanel) {
    start_mission();
    EXPECT_EQ(active_game_manager(rt()), scene().gm);
    ASSERT_TRUE(toggle_pause(rt()));
    EXPECT_EQ(rt().time().time_scale(), 0.f);
    EXPECT_TRUE(scene().pause->active_self());
}

TEST_F(PauseKeyTest, SecondPressResumesAndHidesThePausePanel) {
    start_mission();
    toggle_pause(rt());
    ASSERT_TRUE(toggle_pause(rt()));
    EXPECT_EQ(rt().time().time_scale(), 1.f);
    EXPECT_FALSE(scene().pause->active_self());
}

TEST_F(PauseKeyTest, ResumesAMatchPausedByTheOnScreenButton) {
    start_mission();
    scene().gm->Btn("pause");
    toggle_pause(rt());
    EXPECT_EQ(rt().time().time_scale(), 1.f);
    EXPECT_FALSE(scene().pause->active_self());
}

TEST_F(PauseKeyTest, ADisabledManagerIsIgnored) {
    start_mission();
    scene().gm->set_enabled(false);
    EXPECT_FALSE(toggle_pause(rt()));
    EXPECT_EQ(rt().time().time_scale(), 1.f);
}

// The game taken out of the player's hands pauses a running mission, and never resumes one.
TEST_F(PauseKeyTest, GoingAwayPausesARunningMissionOnly) {
    EXPECT_FALSE(pause_running_mission(rt())) << "no mission";
    start_mission();
    ASSERT_TRUE(pause_running_mission(rt()));
    EXPECT_EQ(rt().time().time_scale(), 0.f);
    EXPECT_TRUE(scene().pause->active_self());
    EXPECT_FALSE(pause_running_mission(rt())) << "already paused: it stays paused";
    EXPECT_EQ(rt().time().time_scale(), 0.f);
    EXPECT_TRUE(scene().pause->active_self());
}

}  // namespace
}  // namespace sp
