// What the browser page reads of the game: the status line, and where the labelled buttons
// are for a finger to press.

#include "app/page_status.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/autopilot.h"
#include "app/fighter.h"
#include "app/game.h"
#include "app/pause_key.h"
#include "app/shown_buttons.h"
#include "game_fixture.h"
#include "platform/ui/pointer.h"

namespace sp::app {
namespace {

class PageStatusTest : public GameFixture {
protected:
    nlohmann::json status() const { return page_status(*rt); }
};

TEST_F(PageStatusTest, TheMenuHasNoMissionAndItsButtonsAreFoundByLabel) {
    ASSERT_TRUE(rt->load_scene_now(1)) << rt->failure();
    rt->run_frames(5);
    const nlohmann::json s = status();
    EXPECT_EQ(s["scene_index"], 1);
    EXPECT_EQ(s["mission"], false);
    EXPECT_EQ(s["paused"], false);
    EXPECT_EQ(s["cover"], false);
    EXPECT_TRUE(s["player"].is_null());
    EXPECT_TRUE(s["ammo"].is_null());
    EXPECT_TRUE(s["coins"].is_number_integer());
    EXPECT_EQ(s["cleared"], nlohmann::json({0, 0, 0, 0}));
    // Two town missions and the first shipyard one cleared, as the clear screen saves them.
    for (const char* key : {"Unlock0", "Unlock1", "Unlock20"}) rt->store().write(key, 1);
    EXPECT_EQ(status()["cleared"], nlohmann::json({2, 1, 0, 0}));
    EXPECT_EQ(s["drawable"], nlohmann::json({rt->screen_width(), rt->screen_height()}));

    const ShownButtons shown(*rt);
    // The reward panel is up over a new player's menu: its button answers, the menu's
    // PLAY under it does not (a finger there would press the panel).
    const std::optional<Vec2> collect = shown.point_of("COLLECT");
    ASSERT_TRUE(collect.has_value());
    EXPECT_TRUE(press_ui_at(*rt, *collect).pressed);
    rt->run_frames(120);
    const std::optional<Vec2> play = ShownButtons(*rt).point_of("PLAY");
    ASSERT_TRUE(play.has_value());
    EXPECT_GE(play->x, 0.f);
    EXPECT_LT(play->x, static_cast<float>(rt->screen_width()));
    EXPECT_EQ(ui_element_at(*rt, *play)->name(), "PLAY");

    for (const char* label : {"NO SUCH BUTTON", "#", "#x1", "#99999999999", "#1"})
        EXPECT_FALSE(ShownButtons(*rt).point_of(label).has_value()) << label;
}

TEST_F(PageStatusTest, AMissionShowsThePlayerTheGunAndThePause) {
    ASSERT_TRUE(rt->load_scene_now(1)) << rt->failure();
    Autopilot pilot(*rt, AutopilotPlan{{1}, 1, 1});
    bool running = false;
    for (int i = 0; i < 60 * 60 && !running; ++i) {
        pilot.drive();
        rt->step_frame(GameTime::kFrameTime);
        // Past the weapons panel: the player walks the level.
        running = active_game_manager(*rt) && rt->time().time_scale() > 0.f && find_player(*rt);
    }
    ASSERT_TRUE(running);
    nlohmann::json s = status();
    EXPECT_EQ(s["mission"], true);
    EXPECT_EQ(s["paused"], false);
    ASSERT_TRUE(s["player"].is_array()) << s.dump();
    EXPECT_EQ(s["player"].size(), 3u);
    EXPECT_TRUE(s["ammo"].is_number_integer());

    ASSERT_TRUE(pause_running_mission(*rt));
    rt->step_frame(GameTime::kFrameTime);
    EXPECT_EQ(status()["paused"], true);

    rt->set_screen_size(720, 1280);
    rt->step_frame(GameTime::kFrameTime);
    EXPECT_EQ(status()["cover"], true);
}

}  // namespace
}  // namespace sp::app
