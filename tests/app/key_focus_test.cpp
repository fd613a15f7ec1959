// The shipped game worked by keys alone: from the home screen to a mission, the settings'
// sliders, the pause panel and the clear screen; while a mission runs the arrows walk and leave
// the UI alone.

#include <gtest/gtest.h>

#include <string>

#include "app/pause_key.h"
#include "core/store.h"
#include "game_fixture.h"
#include "match/game_manager.h"
#include "platform/input/input.h"
#include "platform/ui/focus.h"
#include "platform/ui/slider.h"

namespace sp::app {
namespace {

class KeyFocusTest : public GameFixture {
protected:
    UiFocus& focus() { return *UiFocus::of(*rt); }
    void key(UiKey k) {
        Input::of(*rt)->scripted().add_ui_key(k);
        rt->run_frames(1);
    }
    std::string focused() {
        const GameObject* g = focus().shown();
        return g ? g->name() : "";
    }
    bool shown(const char* name) const {
        const GameObject* g = rt->find_by_name(name, true);
        return g && g->active_in_hierarchy();
    }
    // Presses `k` until the element named `name` has the focus.
    void move_to(const char* name, UiKey k) {
        for (int i = 0; i < 12 && focused() != name; ++i) key(k);
        ASSERT_EQ(focused(), name) << "by " << static_cast<int>(k);
    }
    void open_menu() {
        ASSERT_TRUE(rt->load_scene_now(1)) << rt->failure();
        rt->run_frames(5);
    }
};

TEST_F(KeyFocusTest, FromTheHomeScreenToAMissionByKeysAlone) {
    open_menu();
    ASSERT_TRUE(shown("Daily reward")) << "a new player's gift is on top";
    key(UiKey::down);
    ASSERT_EQ(focused(), "Collect") << "only the gift panel's button is reachable";
    key(UiKey::confirm);
    rt->run_frames(120);
    ASSERT_FALSE(shown("Daily reward"));
    ASSERT_EQ(focused(), "PLAY") << "the focus went to the home screen's first button";

    key(UiKey::confirm);
    ASSERT_TRUE(shown("Mode"));
    move_to("Single", UiKey::up);
    key(UiKey::confirm);
    ASSERT_TRUE(shown("Mission selection"));
    move_to("Mission 1", UiKey::down);
    EXPECT_EQ(focus().shown()->parent()->name(), "Map Town");
    key(UiKey::confirm);
    ASSERT_TRUE(shown("Weapons selection"));
    move_to("Select", UiKey::right);
    key(UiKey::confirm);
    rt->run_seconds(5.0);
    EXPECT_EQ(rt->scene_index(), 2) << "the first mode's mission loaded";
}

TEST_F(KeyFocusTest, ASettingsSliderStepsByKeysAndIsKept) {
    open_menu();
    key(UiKey::down);
    key(UiKey::confirm);  // the gift
    rt->run_frames(120);
    move_to("SETTINGS", UiKey::down);
    key(UiKey::confirm);
    ASSERT_TRUE(shown("Settings"));
    for (int i = 0; i < 12 && !(focus().shown() && focus().shown()->get_component<Slider>()); ++i)
        key(UiKey::down);
    GameObject* track = focus().shown();
    ASSERT_TRUE(track && track->get_component<Slider>()) << "a slider on the sound page";
    Slider& slider = *track->get_component<Slider>();
    const float before = slider.value();
    const uint32_t writes = rt->store().generation();
    key(UiKey::left);
    EXPECT_LT(slider.value(), before);
    EXPECT_GT(rt->store().generation(), writes) << "the step is written as a release is";
    EXPECT_EQ(focus().shown(), track) << "left and right stay on the slider";
}

TEST_F(KeyFocusTest, ArrowsWalkInARunningMissionAndWorkThePausePanel) {
    ASSERT_TRUE(rt->load_scene_now(2)) << rt->failure();
    rt->run_frames(3);
    ASSERT_TRUE(mission_in_play(*rt));
    for (UiKey k : {UiKey::down, UiKey::right, UiKey::confirm, UiKey::down}) key(k);
    EXPECT_EQ(focus().shown(), nullptr) << "no focus while the mission runs";
    EXPECT_EQ(rt->time().time_scale(), 1.f) << "no button was pressed";

    ASSERT_TRUE(toggle_pause(*rt));
    rt->run_frames(1);
    key(UiKey::down);
    EXPECT_EQ(focused(), "Resume") << "paused, the pause panel's first button";
    key(UiKey::confirm);
    EXPECT_EQ(rt->time().time_scale(), 1.f) << "resumed by the key";
    EXPECT_EQ(focus().shown(), nullptr);
}

TEST_F(KeyFocusTest, TheClearScreenWorksByKeysThoughTheClockRuns) {
    ASSERT_TRUE(rt->load_scene_now(2)) << rt->failure();
    rt->run_frames(3);
    GameManager* gm = active_game_manager(*rt);
    ASSERT_NE(gm, nullptr);
    gm->ClearLevel.get()->set_active(true);  // as the clear's routine shows it
    rt->run_frames(1);
    EXPECT_FALSE(mission_in_play(*rt));
    key(UiKey::down);
    EXPECT_EQ(focused(), "Next") << "the clear screen's first button";
    move_to("Replay", UiKey::left);
    move_to("Weapons", UiKey::left);
    key(UiKey::confirm);
    rt->run_seconds(3.0);
    EXPECT_EQ(rt->scene_index(), 1) << "WEAPONS leads back to the menu's gun selection";
}

}  // namespace
}  // namespace sp::app
