// The settings rows that switch a stored setting (aim assist, resolution): what the store holds
// is read safely, a row flips it, keeps it and shows it, and a row for what only the browser
// build can change is not on the desktop's panel.

#include "actors/setting_switch.h"

#include <gtest/gtest.h>

#include <memory>

#include "actors/aim_assist.h"
#include "actors/register.h"
#include "actors/resolution_setting.h"
#include "core/log.h"
#include "core/runtime.h"
#include "platform/audio/audio.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

class SettingSwitchTest : public test::RuntimeTest {
protected:
    SettingSwitchTest() { register_actor_components(); }

    SettingSwitch& row(const char* key, int32_t on_value, int32_t off_value, bool browser_only) {
        GameObject& g = rt().create_object("Row");
        label_ = &rt().create_object("Row label", &g).add_component<Text>();
        auto& s = g.add_component<SettingSwitch>();
        s.key = key;
        s.onValue = on_value;
        s.offValue = off_value;
        s.caption = "ROW";
        s.browserOnly = browser_only;
        s.label = label_;
        rt().step_frame(0.0);
        return s;
    }

    Text* label_ = nullptr;
};

TEST_F(SettingSwitchTest, TheStoredResolutionLimitIsOneOrTwo) {
    struct Case {
        bool stored;
        int32_t value, limit;
    };
    // Nothing stored, the two choices, and values a hand-edited save might hold.
    for (Case c : {Case{false, 0, 2}, Case{true, 1, 1}, Case{true, 2, 2}, Case{true, 0, 2},
                   Case{true, 3, 2}, Case{true, -1, 2}}) {
        SCOPED_TRACE(c.value);
        if (c.stored) rt().store().write(ResolutionSetting::kKey, c.value);
        EXPECT_EQ(ResolutionSetting::pixel_ratio_limit(rt().store()), c.limit);
    }
}

TEST_F(SettingSwitchTest, ARowFlipsItsSettingKeepsItAndShowsIt) {
    // Aim assist: on for a new player, switched off and on again by the row.
    SettingSwitch& s = row(AimAssist::kOffKey, 0, 1, false);
    EXPECT_TRUE(s.object().active_self());
    EXPECT_TRUE(AimAssist::enabled(rt().store()));
    EXPECT_EQ(label_->text, "ROW: ON");
    s.Switch("toggle");
    EXPECT_FALSE(AimAssist::enabled(rt().store()));
    EXPECT_EQ(label_->text, "ROW: OFF");
    EXPECT_FALSE(rt().store().dirty()) << "kept at once";
    s.Switch("toggle");
    EXPECT_TRUE(AimAssist::enabled(rt().store()));
    EXPECT_EQ(label_->text, "ROW: ON");

    LogCapture log;
    s.Switch("louder");
    EXPECT_TRUE(AimAssist::enabled(rt().store()));
    EXPECT_TRUE(log.contains("Switch has no argument \"louder\"", LogLevel::warn)) << log.joined();
}

TEST_F(SettingSwitchTest, ASoundOrMusicRowSwitchesItsAudioGroupAtOnce) {
    Audio& audio = rt().add_service(std::make_unique<Audio>(rt()));
    SettingSwitch& music = row("music_off", 0, 1, false);
    music.audioGroup = SwitchedAudio::music;
    SettingSwitch& sound = row("sound_off", 0, 1, false);
    sound.audioGroup = SwitchedAudio::sound;
    music.Switch("toggle");
    EXPECT_FALSE(audio.music_enabled());
    EXPECT_TRUE(audio.sound_enabled()) << "the other group is left as it is";
    EXPECT_EQ(rt().store().read("music_off"), 1);
    sound.Switch("toggle");
    EXPECT_FALSE(audio.sound_enabled());
    music.Switch("toggle");
    EXPECT_TRUE(audio.music_enabled());
    EXPECT_EQ(rt().store().read("music_off"), 0);
}

TEST_F(SettingSwitchTest, TheResolutionRowIsOnlyInTheBrowser) {
    SettingSwitch& s =
        row(ResolutionSetting::kKey, ResolutionSetting::kSharp, ResolutionSetting::kFast, true);
    // The desktop draws at the window's own size: there is nothing to choose.
#ifdef __EMSCRIPTEN__
    EXPECT_TRUE(s.object().active_self());
#else
    EXPECT_FALSE(s.object().active_self());
#endif
    s.Switch("toggle");
    EXPECT_EQ(ResolutionSetting::pixel_ratio_limit(rt().store()), ResolutionSetting::kFast);
    s.Switch("toggle");
    EXPECT_EQ(ResolutionSetting::pixel_ratio_limit(rt().store()), ResolutionSetting::kSharp);
}

}  // namespace
}  // namespace sp
