// The game plays in landscape: upright, a cover asks to turn the phone, a mission pauses under
// it and stays paused until the player resumes; the autopilot waits the cover out.

#include "app/landscape_guard.h"

#include <gtest/gtest.h>

#include "app/autopilot.h"
#include "app/game.h"
#include "app/pause_key.h"
#include "core/log.h"
#include "match/game_manager.h"
#include "platform/ui/cover.h"
#include "game_fixture.h"

namespace sp::app {
namespace {

class LandscapeTest : public GameFixture {
protected:
    const ScreenCover& cover() const { return *ScreenCover::of(*rt); }
    // Runs frames until a mission's clock runs, at most `limit` seconds of frames.
    bool play_until_a_mission_runs(Autopilot& pilot, double limit) {
        for (int i = 0; i < static_cast<int>(limit * 60); ++i) {
            pilot.drive();
            rt->step_frame(GameTime::kFrameTime);
            if (active_game_manager(*rt) && rt->time().time_scale() > 0.f) return true;
        }
        return false;
    }
};

TEST_F(LandscapeTest, UprightTheMenuIsCoveredAndTheAutopilotWaits) {
    LogCapture log;
    rt->set_screen_size(720, 1280);
    ASSERT_TRUE(rt->load_scene_now(1)) << rt->failure();
    Autopilot pilot(*rt, AutopilotPlan{{1}, 1, 1});
    for (int i = 0; i < 60 * 40; ++i) {  // longer than the autopilot waits for a button
        pilot.drive();
        rt->step_frame(GameTime::kFrameTime);
    }
    EXPECT_TRUE(cover().shown());
    EXPECT_EQ(active_game_manager(*rt), nullptr) << "no mission was started from under it";
    EXPECT_FALSE(pilot.finished()) << "waiting is not being stuck";
    const std::vector<std::string> lines = pilot.take_lines();
    EXPECT_EQ(lines, std::vector<std::string>{"waiting: Turn your phone sideways"})
        << "said once, and nothing is stuck";
    EXPECT_TRUE(log.contains("portrait (720x1280)", LogLevel::info)) << log.joined();

    // Turned: the cover goes and the autopilot plays on into the mission.
    rt->set_screen_size(1280, 720);
    EXPECT_TRUE(play_until_a_mission_runs(pilot, 30));
    EXPECT_FALSE(cover().shown());
}

TEST_F(LandscapeTest, AMissionPausesUnderTheCoverAndStaysPausedWhenTurnedBack) {
    ASSERT_TRUE(rt->load_scene_now(1)) << rt->failure();
    Autopilot pilot(*rt, AutopilotPlan{{1}, 1, 1});
    ASSERT_TRUE(play_until_a_mission_runs(pilot, 60));
    GameManager* manager = active_game_manager(*rt);
    ASSERT_NE(manager, nullptr);

    LogCapture log;
    rt->set_screen_size(720, 1280);
    rt->step_frame(GameTime::kFrameTime);
    EXPECT_TRUE(cover().shown());
    EXPECT_EQ(rt->time().time_scale(), 0.f);
    ASSERT_NE(manager->pause.get(), nullptr);
    EXPECT_TRUE(manager->pause->active_self()) << "the mission's own pause panel is up";

    rt->set_screen_size(1280, 720);
    for (int i = 0; i < 30; ++i) rt->step_frame(GameTime::kFrameTime);
    EXPECT_FALSE(cover().shown());
    EXPECT_EQ(rt->time().time_scale(), 0.f) << "turning back does not resume by itself";
    EXPECT_TRUE(toggle_pause(*rt));
    EXPECT_EQ(rt->time().time_scale(), 1.f);
}

}  // namespace
}  // namespace sp::app
