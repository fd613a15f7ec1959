// The shipped menu answers the player: the back key closes the panel on top and then goes back
// a screen, a link shows its preview before it opens, a buy is asked for, a tapped locked mission
// says what opens it and shakes, a tap skips the splash, and a bar shows the wait before the next
// scene loads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/pause_key.h"
#include "app/shown_buttons.h"
#include "frontend/loading_bar.h"
#include "frontend/locked_mission.h"
#include "frontend/main_menu.h"
#include "frontend/showcase.h"
#include "game_fixture.h"
#include "match/progress.h"
#include "platform/input/input.h"
#include "platform/links.h"
#include "platform/ui/link_preview.h"
#include "platform/ui/pointer.h"
#include "platform/ui/ui.h"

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
    // Lock `k` of the town map (over mission k + 2), as shown.
    GameObject& town_lock(int k) const {
        GameObject* map = rt->find_by_name("Map Town", true);
        EXPECT_NE(map, nullptr);
        for (GameObject* child : map->children())
            if (child->name() == "Lock " + std::to_string(k + 1)) return *child;
        ADD_FAILURE() << "no lock " << k;
        return *map;
    }
    std::string lock_message() const {
        return rt->find_by_name("Lock message", true)->get_component<Text>()->text;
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

TEST_F(MenuAnswersTest, AboutAndPromotionLinksShowTheirAddressAndOpenOnlyOnOpen) {
    open_menu();
    const Links& links = *rt->service<Links>();
    const LinkPreview& preview =
        *rt->find_by_name("Link preview", true)->get_component<LinkPreview>();
    press("ButtonPress", "about");
    ASSERT_TRUE(shown("Link preview"));
    EXPECT_EQ(preview.title->text, "ABOUT STRIKEPOINT");
    EXPECT_EQ(preview.address->text, "https://strikepoint.example/about");
    back();
    EXPECT_FALSE(shown("Link preview"));
    EXPECT_TRUE(shown("Home"));
    EXPECT_TRUE(links.opened().empty()) << "the back key opens nothing";

    press("ad", "promo2");
    ASSERT_TRUE(shown("Link preview"));
    EXPECT_EQ(preview.address->text, "https://strikepoint.example/convoy");
    ASSERT_TRUE(ShownButtons(*rt).press(ButtonCall::with_text("LinkPreview", "Choose", "open")));
    rt->run_frames(1);
    EXPECT_FALSE(shown("Link preview"));
    EXPECT_EQ(links.opened(), std::vector<std::string>{"https://strikepoint.example/convoy"});
}

TEST_F(MenuAnswersTest, ABuyIsAskedForAndTheBackKeyCancelsIt) {
    open_menu();
    press("ButtonPress", "Play");
    press("ButtonPress", "single");
    ASSERT_TRUE(ShownButtons(*rt).press(ButtonCall::with_number(kMenu, "Level1", 0)));
    rt->run_frames(1);
    ASSERT_TRUE(shown("Owned tag")) << "the pistol everyone has";
    EXPECT_FALSE(shown("Price tag"));
    rt->store().write(progress::kCoins, 100000);
    press("GunSelection_clciks", "next");
    EXPECT_FALSE(shown("Owned tag"));
    press("GunSelection_clciks", "Unlock");
    ASSERT_TRUE(shown("Buy confirmation"));
    EXPECT_EQ(rt->find_by_name("Buy question", true)->get_component<Text>()->text,
              "Buy AK Rifle for 1500 coins?");
    back();
    EXPECT_FALSE(shown("Buy confirmation"));
    EXPECT_TRUE(shown("Weapons selection"));
    EXPECT_EQ(progress::coins(rt->store()), 100000);
    EXPECT_FALSE(progress::gun_owned(rt->store(), 1));

    press("GunSelection_clciks", "Unlock");
    press("GunSelection_clciks", "buy");
    EXPECT_FALSE(shown("Buy confirmation"));
    EXPECT_EQ(progress::coins(rt->store()), 100000 - 1500);
    EXPECT_TRUE(progress::gun_owned(rt->store(), 1));
    EXPECT_TRUE(shown("Owned tag"));
    EXPECT_FALSE(shown("Price tag"));
}

TEST_F(MenuAnswersTest, ATappedLockedMissionSaysWhyAndShakes) {
    open_menu();
    press("ButtonPress", "Play");
    press("ButtonPress", "single");
    GameObject& lock = town_lock(1);  // over mission 3
    ASSERT_TRUE(lock.active_in_hierarchy());
    const auto reads = [](const GameObject& g, const std::string& text) {
        for (const GameObject* c : g.children())
            if (const Text* t = c->get_component<Text>(); t && t->text == text) return true;
        return false;
    };
    EXPECT_TRUE(reads(lock, "3")) << "the number shows through the lock";
    EXPECT_TRUE(reads(lock, "LOCKED"));
    EXPECT_EQ(lock_message(), "");

    const Vec2 rest = lock.get_component<UiRect>()->offset_min;
    const ScreenRect r = lock.get_component<UiRect>()->screen_rect();
    const PointerHit hit = press_ui_at(*rt, Vec2(r.x + r.width / 2, r.y + r.height / 2));
    EXPECT_EQ(hit.element, &lock);
    EXPECT_TRUE(hit.pressed);
    EXPECT_EQ(lock_message(), "CLEAR MISSION 2 FIRST");
    EXPECT_TRUE(shown("Mission selection")) << "the locked mission is not picked";
    EXPECT_FALSE(shown("Weapons selection"));

    float furthest = 0.f;
    for (int i = 0; i < 20; ++i) {
        rt->run_frames(1);
        furthest =
            std::max(furthest, std::abs(lock.get_component<UiRect>()->offset_min.x - rest.x));
    }
    EXPECT_GT(furthest, 2.f) << "it shakes";
    EXPECT_LE(furthest, LockedMission::kShakePixels);
    rt->run_seconds(3.0);
    EXPECT_EQ(lock.get_component<UiRect>()->offset_min, rest) << "back in its place";
    EXPECT_EQ(lock_message(), "") << "the message goes after a while";

    // The first lock sits over mission 2, opened by mission 1.
    lock.get_component<LockedMission>()->Tapped();
    town_lock(0).get_component<LockedMission>()->Tapped();
    EXPECT_EQ(lock_message(), "CLEAR MISSION 1 FIRST") << "the latest tap speaks";
    // Leaving the map puts the tiles back and takes the message away.
    rt->run_frames(3);
    back();
    EXPECT_EQ(lock.get_component<UiRect>()->offset_min, rest);
    EXPECT_EQ(lock_message(), "");
}

TEST_F(MenuAnswersTest, ATapSkipsTheSplash) {
    ASSERT_TRUE(rt->load_scene_now(0)) << rt->failure();
    rt->run_frames(30);
    ASSERT_EQ(rt->scene_index(), 0);
    Input::of(*rt)->scripted().add_pointer_press(Vec2(100.f, 100.f));
    rt->run_frames(2);
    EXPECT_EQ(rt->scene_index(), 1) << "the menu follows at once, not after the splash's wait";
}

// The fill of the shown loading bar named `name`.
float bar_fill(const Runtime& rt, const char* name) {
    const GameObject* bar = rt.find_by_name(name, true);
    EXPECT_TRUE(bar && bar->active_in_hierarchy()) << name;
    if (!bar) return -1.f;
    const auto* loading = bar->get_component<LoadingBar>();
    return loading && loading->fill.get() ? loading->fill.get()->fill_amount() : -1.f;
}

TEST_F(MenuAnswersTest, TheSplashBarFillsOverItsPauseAndATapOnItSkips) {
    ASSERT_TRUE(rt->load_scene_now(0)) << rt->failure();
    const GameObject* bar = rt->find_by_name("Splash bar", true);
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->get_component<LoadingBar>()->seconds, SplashLoader::kPauseSeconds);
    rt->run_frames(1);
    EXPECT_LT(bar_fill(*rt, "Splash bar"), 0.05f);
    rt->run_seconds(SplashLoader::kPauseSeconds / 2);
    EXPECT_NEAR(bar_fill(*rt, "Splash bar"), 0.5f, 0.03f);
    const ScreenRect r = bar->get_component<UiRect>()->screen_rect();
    Input::of(*rt)->scripted().add_pointer_press(Vec2(r.x + r.width / 2, r.y + r.height / 2));
    rt->run_frames(2);
    EXPECT_EQ(rt->scene_index(), 1) << "a tap on the bar skips like a tap anywhere else";
}

TEST_F(MenuAnswersTest, TheLoadingPanelsBarIsFullWhenTheMissionLoads) {
    open_menu();
    const GameObject* bar = rt->find_by_name("Loading bar", true);
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->get_component<LoadingBar>()->seconds,
                    MainMenuController::kMissionLoadSeconds);
    press("ButtonPress", "Play");
    press("ButtonPress", "single");
    ASSERT_TRUE(ShownButtons(*rt).press(ButtonCall::with_number(kMenu, "Level1", 0)));
    rt->run_frames(1);
    press("GunSelection_clciks", "Select");
    ASSERT_TRUE(shown("Loading"));
    EXPECT_LT(bar_fill(*rt, "Loading bar"), 0.1f);
    rt->run_seconds(MainMenuController::kMissionLoadSeconds * 0.75);
    EXPECT_NEAR(bar_fill(*rt, "Loading bar"), 0.75f, 0.05f);
    EXPECT_EQ(rt->scene_index(), 1) << "still the menu while the bar fills";
    rt->run_seconds(MainMenuController::kMissionLoadSeconds * 0.3);
    EXPECT_EQ(rt->scene_index(), 2) << "the mission loads as the bar fills up";
}

}  // namespace
}  // namespace sp::app
