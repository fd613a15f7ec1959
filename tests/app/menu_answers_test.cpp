// The shipped menu answers the player: the back key closes the panel on top and then goes back
// a screen.

#include <gtest/gtest.h>

#include <string>

#include "app/pause_key.h"
#include "app/shown_buttons.h"
#include "game_fixture.h"
#include "match/progress.h"

namespace sp::app {
namespace {

constexpr const char* kMenu = "MainMenuController";

class MenuAnswersTest : public GameFixture {
protected:
    void open_menu() {
        ASSERT_TRUE(rt->load_scene_now(1)) << rt->failure();
        rt->run_frames(5);
        // The new player's reward panel is collected, out of the way.
        ASSERT_TRUE(ShownButtons(*rt).press(ButtonCall::with_text(kMenu, "ShopPanl", "day1")));
        rt->run_frames(120);
    }
    bool shown(const char* name) const {
        const GameObject* g = rt->find_by_name(name, true);
        return g && g->active_in_hierarchy();
    }
    void press(const char* handler, const char* arg) {
        ASSERT_TRUE(ShownButtons(*rt).press(ButtonCall::with_text(kMenu, handler, arg)))
            << handler << " " << arg;
        rt->run_frames(1);
    }
    void back() {
        ASSERT_TRUE(press_back_key(*rt));
        rt->run_frames(1);
    }
};

TEST_F(MenuAnswersTest, BackClosesThePanelOnTopThenGoesBackAScreen) {
    open_menu();
    EXPECT_FALSE(press_back_key(*rt)) << "the home screen has nowhere to go back to";

    press("ButtonPress", "Settings");
    ASSERT_TRUE(shown("Settings"));
    back();
    EXPECT_FALSE(shown("Settings"));
    EXPECT_TRUE(shown("Home"));

    // Home, modes, the mission map, the weapons panel, and buying a gun that costs more than
    // the player has: the panel that says so is on top.
    press("ButtonPress", "Play");
    press("ButtonPress", "single");
    ASSERT_TRUE(ShownButtons(*rt).press(ButtonCall::with_number(kMenu, "Level1", 0)));
    rt->run_frames(1);
    ASSERT_TRUE(shown("Weapons selection"));
    rt->store().write(progress::kCoins, 0);
    for (int i = 0; i < 6 && !shown("Not enough coins"); ++i) {
        press("GunSelection_clciks", "next");
        if (shown("Unlock")) press("GunSelection_clciks", "Unlock");
    }
    ASSERT_TRUE(shown("Not enough coins"));

    back();
    EXPECT_FALSE(shown("Not enough coins")) << "the panel on top closes first";
    EXPECT_TRUE(shown("Weapons selection"));
    back();
    EXPECT_FALSE(shown("Weapons selection"));
    EXPECT_TRUE(shown("Mission selection")) << "then back a screen";
    back();
    EXPECT_FALSE(shown("Mission selection"));
    EXPECT_TRUE(shown("Home"));
}

}  // namespace
}  // namespace sp::app
