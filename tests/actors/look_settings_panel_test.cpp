// LookSettingsPanel: the look rows of the settings panel step the stored sensitivity within
// its bounds, flip the vertical, keep every change and show it; the next mission's
// LookControl picks the settings up.

#include "actors/look_settings_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/look_control.h"
#include "actors/register.h"
#include "core/log.h"
#include "core/runtime.h"
#include "expect_vec.h"
#include "platform/input/input.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

using test::same_rotation;

// Presses the look rows of a settings panel and follows each change into the store, the labels and
// finally a LookControl. The store holds whole thousandths of a degree per pixel, which the label
// shows as a multiple of 150 with one decimal. panel() starts a panel on the store as it is, so
// values it should show must be written before the call. After relaunch() the stored settings
// remain and the objects are created anew.
class LookSettingsPanelTest : public test::RuntimeTest {
protected:
    LookSettingsPanelTest() { register_actor_components(); }

    // A panel with its two labels; started by one frame.
    LookSettingsPanel& panel() {
        GameObject& g = rt().create_object("Look settings");
        label_ = &rt().create_object("Look label", &g).add_component<Text>();
        invert_label_ = &rt().create_object("Invert label", &g).add_component<Text>();
        auto& p = g.add_component<LookSettingsPanel>();
        p.label = label_;
        p.invertLabel = invert_label_;
        // Both labels are assigned before this step because starting is what fills them in; a step
        // of 0 seconds starts the panel without time passing.
        rt().step_frame(0.0);
        return p;
    }
    int32_t stored_milli() { return rt().store().read(LookSettings::kSensitivityKey); }

    Text* label_ = nullptr;
    Text* invert_label_ = nullptr;
    LogCapture log_{true};
};

TEST_F(LookSettingsPanelTest, StartShowsWhatTheStoreHolds) {
    struct Case {
        int32_t milli;  // 0: nothing stored
        int32_t invert;
        const char* label;
        const char* invert_label;
    };
    // The case with nothing stored comes first: a milli of 0 skips the write, and since stored
    // settings outlive a relaunch, it could otherwise meet an earlier case's value. Values between
    // two steps are shown as they are: 160 / 150 = 1.07 reads 1.1x.
    for (Case c :
         {Case{0, 0, "Look 1.0x", "Invert Y: off"}, Case{300, 1, "Look 2.0x", "Invert Y: on"},
          Case{105, 0, "Look 0.7x", "Invert Y: off"}, Case{160, 0, "Look 1.1x", "Invert Y: off"}}) {
        relaunch();
        SCOPED_TRACE(c.label);
        if (c.milli) rt().store().write(LookSettings::kSensitivityKey, c.milli);
        rt().store().write(LookSettings::kInvertYKey, c.invert);
        panel();
        EXPECT_EQ(label_->text, c.label);
        EXPECT_EQ(invert_label_->text, c.invert_label);
    }
}

TEST_F(LookSettingsPanelTest, PressesStepTheSensitivityWithinItsBoundsAndKeepIt) {
    // The rows build on each other, so their order matters. From 120, twenty steps down would
    // reach -180 and stop at 30; the next press gives 45 at once, so no overshoot is kept. From
    // 45, forty steps up would reach 645 and stop at 450.
    struct Case {
        const char* press;
        int times;
        int32_t milli;
        const char* label;
    };
    // From the default of 150 (0.15 degrees a pixel), a step being 15.
    const Case cases[] = {
        {"faster", 1, 165, "Look 1.1x"},  {"slower", 3, 120, "Look 0.8x"},
        {"slower", 20, 30, "Look 0.2x"},  {"faster", 1, 45, "Look 0.3x"},
        {"faster", 40, 450, "Look 3.0x"}, {"slower", 1, 435, "Look 2.9x"},
    };
    // One panel serves all the rows; the first press finds nothing stored and counts from the
    // default.
    LookSettingsPanel& p = panel();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.press) + " x" + std::to_string(c.times));
        for (int i = 0; i < c.times; ++i) p.Look(c.press);
        EXPECT_EQ(stored_milli(), c.milli);
        EXPECT_EQ(label_->text, c.label);
        EXPECT_FALSE(rt().store().dirty()) << "every press is flushed";
    }
    EXPECT_EQ(rt().store().read(LookSettings::kInvertYKey), 0);
    EXPECT_EQ(invert_label_->text, "Invert Y: off");
}

TEST_F(LookSettingsPanelTest, InvertFlipsTheVerticalAndLeavesTheSensitivityUnset) {
    LookSettingsPanel& p = panel();
    p.Look("invert");
    EXPECT_EQ(rt().store().read(LookSettings::kInvertYKey), 1);
    EXPECT_EQ(invert_label_->text, "Invert Y: on");
    EXPECT_FALSE(rt().store().contains(LookSettings::kSensitivityKey))
        << "the scene's own sensitivity still counts";
    EXPECT_FALSE(rt().store().dirty());
    p.Look("invert");
    EXPECT_EQ(rt().store().read(LookSettings::kInvertYKey), 0);
    EXPECT_EQ(invert_label_->text, "Invert Y: off");
    EXPECT_EQ(label_->text, "Look 1.0x");
}

TEST_F(LookSettingsPanelTest, AnUnknownArgumentIsReportedAndChangesNothing) {
    LookSettingsPanel& p = panel();
    // Words are matched whole and with their case, so near misses and the empty string count as
    // unknown.
    for (const char* a : {"Faster", "slow", ""}) {
        // Cleared so that each pass must produce its own warning.
        log_.clear();
        p.Look(a);
        EXPECT_TRUE(
            log_.contains("Look has no argument \"" + std::string(a) + "\"", LogLevel::warn))
            << a;
    }
    EXPECT_FALSE(rt().store().contains(LookSettings::kSensitivityKey));
    EXPECT_EQ(rt().store().read(LookSettings::kInvertYKey), 0);
    EXPECT_EQ(label_->text, "Look 1.0x");
}

TEST_F(LookSettingsPanelTest, TheNextMissionsLookControlTurnsWithTheChosenSettings) {
    LookSettingsPanel& p = panel();
    p.Look("faster");
    p.Look("faster");  // 1.2x: 0.18 degrees a pixel
    p.Look("invert");
    // Only the store carries the choices across: 150 + 15 + 15 = 180 and the flipped vertical. The
    // old panel is not used past this point.
    relaunch();

    GameObject& player = rt().create_object("Player");
    GameObject& camera = rt().create_object("Main Camera", &player);
    auto& look = player.add_component<LookControl>();
    look.camera = &camera;
    script().add_look(Vec2(100, 100));
    rt().step_frame(1.0 / 60.0);
    EXPECT_FLOAT_EQ(look.sensitivity, 0.18f);
    EXPECT_TRUE(look.invertY);
    EXPECT_TRUE(same_rotation(player.rotation(), euler(0, 18, 0)));
    EXPECT_NEAR(look.pitch(), 18.f, 1e-3f) << "moving up looks down when inverted";
}

TEST_F(LookSettingsPanelTest, SceneDataNamesItsFieldsAndHandler) {
    const TypeInfo* info = TypeRegistry::global().find("LookSettingsPanel");
    ASSERT_NE(info, nullptr);
    std::vector<std::string> names;
    for (const FieldInfo& f : info->fields) names.push_back(f.name);
    // Scene data refers to these strings, so renaming a field in code alone would break it; the
    // comparison also fixes their order.
    EXPECT_EQ(names, (std::vector<std::string>{"label", "invertLabel"}));
    ASSERT_NE(info->handler("Look"), nullptr);
    EXPECT_EQ(info->handler("Look")->arg, HandlerArg::Kind::text);
}

}  // namespace
}  // namespace sp
