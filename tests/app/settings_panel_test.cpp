// The shipped settings panel, in the menu and from a mission's pause panel: its tabs show one
// page at a time, a slider dragged by a pointer sets its setting and the game applies it at
// once (the mixer's volumes, the player's field of view), RESET TO DEFAULTS asks and then
// erases the settings and nothing else, and in a mission the panel's back (and the back key)
// returns to the pause panel and its SOUND and MUSIC rows switch the audio.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/pause_key.h"
#include "actors/setting_choice.h"
#include "app/shown_buttons.h"
#include "game_fixture.h"
#include "match/progress.h"
#include "platform/audio/audio.h"
#include "platform/camera.h"
#include "platform/graphics_quality.h"
#include "platform/input/input.h"
#include "platform/ui/pages.h"
#include "platform/ui/ui.h"

namespace sp::app {
namespace {

using Kind = PointerEvent::Kind;

class SettingsPanelTest : public GameFixture {
protected:
    void open_menu_settings() {
        ASSERT_TRUE(rt->load_scene_now(1)) << rt->failure();
        rt->run_frames(5);
        ASSERT_TRUE(ShownButtons(*rt).press(
            ButtonCall::with_text("MainMenuController", "ShopPanl", "day1")));
        rt->run_frames(120);
        press(ButtonCall::with_text("MainMenuController", "ButtonPress", "Settings"));
        ASSERT_TRUE(shown("Settings"));
    }
    void start_mission() {
        ASSERT_TRUE(rt->load_scene_now(2)) << rt->failure();
        rt->run_frames(3);
    }
    bool shown(const char* name) const {
        const GameObject* g = rt->find_by_name(name, true);
        return g && g->active_in_hierarchy();
    }
    void press(const ButtonCall& call) {
        ASSERT_TRUE(ShownButtons(*rt).press(call)) << call.handler;
        rt->run_frames(1);
    }
    void tab(int page) { press(ButtonCall::with_number("Pages", "Show", page)); }
    // A finger's tap on the shown button that reads `label`.
    void tap(const char* label) {
        const std::optional<Vec2> at = ShownButtons(*rt).point_of(label);
        ASSERT_TRUE(at) << label;
        Input::of(*rt)->scripted().add_pointer_press(*at);
        rt->run_frames(1);
    }
    // A finger down on the track of the row named `row` at `t` of its length, and up there.
    void tap_track(const char* row, float t) {
        GameObject* g = rt->find_by_name(row, true);
        ASSERT_NE(g, nullptr) << row;
        GameObject* track = nullptr;
        for (GameObject* child : g->children())
            if (child->name() == "Track") track = child;
        ASSERT_NE(track, nullptr) << row;
        const ScreenRect r = track->get_component<UiRect>()->screen_rect();
        const Vec2 at(r.x + r.width * t, r.y + r.height * .5f);
        ScriptedInput& input = Input::of(*rt)->scripted();
        input.add_pointer_event({Kind::down, 3, at});
        input.add_pointer_event({Kind::up, 3, at});
        rt->run_frames(2);
    }
    std::string text_of(const char* name) const {
        return rt->find_by_name(name, true)->get_component<Text>()->text;
    }
};

TEST_F(SettingsPanelTest, TabsShowOnePageAtATime) {
    open_menu_settings();
    const char* const pages[] = {"Sound page", "Controls page", "Touch page", "Graphics page"};
    EXPECT_TRUE(shown("Sound page")) << "the panel opens on its first page";
    for (int k : {2, 1, 3, 0}) {
        tab(k);
        for (int other = 0; other < 4; ++other)
            EXPECT_EQ(shown(pages[other]), other == k) << "tab " << k << ", " << pages[other];
    }
}

TEST_F(SettingsPanelTest, DraggedVolumesReachTheMixerAtOnceAndAreKept) {
    open_menu_settings();
    tap_track("Effects volume", .25f);
    tap_track("Music volume", .6f);
    EXPECT_EQ(rt->store().read("effects_volume_percent"), 25);
    EXPECT_EQ(rt->store().read("music_volume_percent"), 60);
    EXPECT_EQ(text_of("Effects volume label"), "EFFECTS 25 %");
    Audio& audio = *Audio::of(*rt);
    EXPECT_FLOAT_EQ(audio.group_gain(AudioGroup::sound), .25f);
    EXPECT_FLOAT_EQ(audio.group_gain(AudioGroup::music), .6f);
    EXPECT_FALSE(rt->store().dirty());
}

TEST_F(SettingsPanelTest, TheLookStepsBesideTheSliderMoveIt) {
    open_menu_settings();
    tab(1);
    tap("+");
    tap("+");
    EXPECT_EQ(rt->store().read("look_sensitivity_milli"), 180);
    EXPECT_EQ(text_of("Look label"), "LOOK 1.2x");
    tap_track("Look", .0f);
    EXPECT_EQ(rt->store().read("look_sensitivity_milli"), 30);
    tap("-");
    EXPECT_EQ(text_of("Look label"), "LOOK 0.2x") << "the slowest stays the slowest";
}

// The graphics row shows the preset the game draws with when nothing is stored: the desktop's
// and, in the browser build, the phone's lighter one.
TEST_F(SettingsPanelTest, TheGraphicsRowsDefaultsAreTheOnesTheGameDrawsWith) {
    open_menu_settings();
    const GameObject* row = rt->find_by_name("Graphics", true);
    ASSERT_NE(row, nullptr);
    const SettingChoice* choice = row->get_component<SettingChoice>();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->defaultValue,
              static_cast<int32_t>(GraphicsQualitySetting::kDesktopDefault));
    EXPECT_EQ(choice->browserDefaultValue,
              static_cast<int32_t>(GraphicsQualitySetting::kBrowserDefault));
    tab(3);
    EXPECT_EQ(choice->label.get()->text, "GRAPHICS: HIGH");
}

TEST_F(SettingsPanelTest, ResetAsksThenErasesExactlyTheSettings) {
    open_menu_settings();
    const std::vector<std::string> settings = {
        "effects_volume_percent", "music_volume_percent", "look_sensitivity_milli",
        "zoomed_look_percent", "field_of_view_degrees", "graphics_quality", "ui_scale_percent",
        "touch_size_percent", "touch_opacity_percent", "touch_left_handed", "aim_assist_off",
        "vibration_off", "look_invert_y", "render_pixel_ratio_limit"};
    Store& store = rt->store();
    for (const std::string& key : settings) store.write(key, 1);
    const int32_t coins = progress::coins(store);
    store.write(progress::kSoundOff, 1);
    rt->run_frames(1);
    tab(3);
    EXPECT_EQ(text_of("Graphics label"), "GRAPHICS: MEDIUM");
    press(ButtonCall::with_text("SettingsReset", "Reset", "ask"));
    ASSERT_TRUE(shown("Reset question"));
    press(ButtonCall::with_text("SettingsReset", "Reset", "cancel"));
    EXPECT_FALSE(shown("Reset question"));
    EXPECT_TRUE(store.contains("graphics_quality")) << "cancelled";

    press(ButtonCall::with_text("SettingsReset", "Reset", "ask"));
    press(ButtonCall::with_text("SettingsReset", "Reset", "confirm"));
    for (const std::string& key : settings) EXPECT_FALSE(store.contains(key)) << key;
    EXPECT_EQ(progress::coins(store), coins) << "coins stay";
    EXPECT_EQ(store.read(progress::kSoundOff), 1) << "the sound switch is not a reset setting";
    EXPECT_EQ(text_of("Graphics label"), "GRAPHICS: HIGH") << "the rows show the defaults";
    EXPECT_EQ(text_of("Field of view label"), "FIELD OF VIEW 60\u00b0");
    tab(1);
    EXPECT_EQ(text_of("Invert label"), "Invert Y: off");
}

TEST_F(SettingsPanelTest, InAMissionSettingsOpenFromThePausePanelAndBackReturnsThere) {
    start_mission();
    ASSERT_TRUE(toggle_pause(*rt));
    rt->run_frames(1);
    ASSERT_TRUE(shown("Pause menu"));
    EXPECT_FALSE(shown("Settings"));
    tap("SETTINGS");
    ASSERT_TRUE(shown("Settings"));
    EXPECT_FALSE(shown("Pause menu"));
    EXPECT_TRUE(shown("Sound page"));

    // The back key closes the settings first; the mission stays paused.
    ASSERT_TRUE(press_back_key(*rt));
    rt->run_frames(1);
    EXPECT_FALSE(shown("Settings"));
    EXPECT_TRUE(shown("Pause menu"));
    EXPECT_EQ(rt->time().time_scale(), 0.f);

    // The on-screen back does the same; a resume from the settings and a new pause opens on
    // the pause panel's buttons.
    tap("SETTINGS");
    tap("BACK");
    EXPECT_TRUE(shown("Pause menu"));
    tap("SETTINGS");
    ASSERT_TRUE(toggle_pause(*rt));
    rt->run_frames(1);
    EXPECT_FALSE(shown("Paused"));
    ASSERT_TRUE(toggle_pause(*rt));
    rt->run_frames(1);
    EXPECT_TRUE(shown("Pause menu"));
    EXPECT_FALSE(shown("Settings"));
}

TEST_F(SettingsPanelTest, AFieldOfViewSetInThePausePanelAppliesAtOnce) {
    start_mission();
    Camera* view = rt->find_by_name("Main camera", true)->get_component<Camera>();
    EXPECT_FLOAT_EQ(view->field_of_view, 60.f);
    ASSERT_TRUE(toggle_pause(*rt));
    rt->run_frames(1);
    tap("SETTINGS");
    tab(3);
    tap_track("Field of view", .99f);  // the right edge itself is past the track
    EXPECT_EQ(rt->store().read("field_of_view_degrees"), 90);
    EXPECT_FLOAT_EQ(view->field_of_view, 90.f) << "while the mission is still paused";
    ASSERT_TRUE(toggle_pause(*rt));
    rt->run_frames(5);
    EXPECT_FLOAT_EQ(view->field_of_view, 90.f) << "and after it resumes";
}

TEST_F(SettingsPanelTest, InAMissionTheSoundAndMusicRowsSwitchTheAudioAtOnce) {
    start_mission();
    Audio& audio = *Audio::of(*rt);
    ASSERT_TRUE(audio.music_enabled());
    ASSERT_TRUE(toggle_pause(*rt));
    rt->run_frames(1);
    tap("SETTINGS");
    tap("MUSIC: ON");
    EXPECT_FALSE(audio.music_enabled());
    EXPECT_TRUE(progress::switched_off(rt->store(), progress::kMusicOff)) << "kept for the menu";
    EXPECT_EQ(text_of("Music label"), "MUSIC: OFF");
    tap("SOUND: ON");
    EXPECT_FALSE(audio.sound_enabled());
    tap("MUSIC: OFF");
    EXPECT_TRUE(audio.music_enabled());
}

}  // namespace
}  // namespace sp::app
