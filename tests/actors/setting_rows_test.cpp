// The settings rows with a slider or a few named values: a row shows what the store holds
// (its default when nothing, within range when damaged), a drag writes its key once, at the
// release (a key's step once a step), a tap on a choice cycles and keeps it, and every row
// shows the store again when it changes under it.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actors/register.h"
#include "actors/setting_choice.h"
#include "actors/setting_slider.h"
#include "actors/settings_reset.h"
#include "core/log.h"
#include "core/runtime.h"
#include "platform/ui/focus.h"
#include "platform/ui/pointer.h"
#include "platform/ui/slider.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

using Kind = PointerEvent::Kind;

class SettingRowsTest : public test::RuntimeTest {
protected:
    SettingRowsTest() {
        register_ui_components();
        register_actor_components();
        rt().set_screen_size(1280, 720);
        rt().add_service(std::make_unique<UiPointer>());
    }

    // A slider row whose track covers x 200 to 600, y 100 to 140.
    SettingSlider& slider_row(const char* key, int32_t lo, int32_t hi, int32_t step,
                              int32_t fallback, SettingFormat format, int32_t unit = 1) {
        GameObject& row = rt().create_object("Row");
        label_ = &rt().create_object("Row label", &row).add_component<Text>();
        GameObject& track = rt().create_object("Track", &row);
        auto& r = track.add_component<UiRect>();
        r.anchor_min = r.anchor_max = Vec2(0.f);
        r.offset_min = Vec2(200, 100);
        r.offset_max = Vec2(600, 140);
        track.add_component<Image>();
        auto& slider = track.add_component<Slider>();
        auto& s = row.add_component<SettingSlider>();
        s.key = key;
        s.minimum = lo;
        s.maximum = hi;
        s.step = step;
        s.defaultValue = fallback;
        s.caption = "ROW";
        s.format = format;
        s.unit = unit;
        s.slider = &slider;
        s.label = label_;
        rt().step_frame(1.0 / 60);
        slider_ = &slider;
        return s;
    }

    SettingChoice& choice_row() {
        GameObject& row = rt().create_object("Choice");
        label_ = &rt().create_object("Choice label", &row).add_component<Text>();
        auto& c = row.add_component<SettingChoice>();
        c.key = "graphics_quality";
        c.values = {0, 1, 2};
        c.names = {"LOW", "MEDIUM", "HIGH"};
        c.defaultValue = 2;
        c.caption = "GRAPHICS";
        c.label = label_;
        rt().step_frame(1.0 / 60);
        return c;
    }

    void frame(std::vector<PointerEvent> events = {}) {
        for (const PointerEvent& e : events) script().add_pointer_event(e);
        rt().step_frame(1.0 / 60);
    }

    Text* label_ = nullptr;
    Slider* slider_ = nullptr;
};

TEST_F(SettingRowsTest, ASliderRowShowsTheStoredValueInItsFormatWithinRange) {
    struct Case {
        SettingFormat format;
        int32_t lo, hi, step, fallback, unit;
        std::optional<int32_t> stored;
        const char* text;
        float value;
    };
    const Case cases[] = {
        {SettingFormat::percent, 0, 100, 1, 100, 1, std::nullopt, "ROW 100 %", 100},
        {SettingFormat::percent, 0, 100, 1, 100, 1, 80, "ROW 80 %", 80},
        {SettingFormat::percent, 0, 100, 1, 100, 1, 250, "ROW 100 %", 100},  // damaged
        {SettingFormat::percent, 0, 100, 1, 100, 1, -7, "ROW 0 %", 0},
        {SettingFormat::times, 30, 450, 15, 150, 150, 180, "ROW 1.2x", 180},
        {SettingFormat::times, 30, 450, 15, 150, 150, std::nullopt, "ROW 1.0x", 150},
        {SettingFormat::times, 30, 450, 15, 150, 150, 9000, "ROW 3.0x", 450},
        {SettingFormat::degrees, 50, 90, 1, 60, 1, 70, "ROW 70\u00b0", 70},
        {SettingFormat::degrees, 50, 90, 1, 60, 1, 10, "ROW 50\u00b0", 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        relaunch();
        rt().set_screen_size(1280, 720);
        rt().add_service(std::make_unique<UiPointer>());
        if (c.stored)
            rt().store().write("row_key", *c.stored);
        else
            rt().store().erase("row_key");
        SettingSlider& row =
            slider_row("row_key", c.lo, c.hi, c.step, c.fallback, c.format, c.unit);
        EXPECT_EQ(label_->text, c.text);
        EXPECT_FLOAT_EQ(slider_->value(), c.value);
        EXPECT_EQ(row.stored(), static_cast<int32_t>(c.value));
    }
}

TEST_F(SettingRowsTest, ADragShowsAsItGoesAndWritesTheKeyOnceAtTheRelease) {
    slider_row("effects_volume_percent", 0, 100, 5, 100, SettingFormat::percent);
    const uint32_t before = rt().store().generation();
    frame({{Kind::down, 1, Vec2(580, 120)}});
    EXPECT_EQ(label_->text, "ROW 95 %");
    frame({{Kind::move, 1, Vec2(300, 300)}});
    EXPECT_EQ(label_->text, "ROW 25 %") << "the label follows the drag";
    EXPECT_EQ(rt().store().generation(), before) << "nothing is written while dragging";
    EXPECT_FALSE(rt().store().contains("effects_volume_percent"));
    frame({{Kind::move, 1, Vec2(400, 300)}, {Kind::up, 1, Vec2(400, 300)}});
    EXPECT_EQ(rt().store().read("effects_volume_percent"), 50);
    EXPECT_EQ(rt().store().generation(), before + 1) << "one write for the whole drag";
    EXPECT_FALSE(rt().store().dirty()) << "flushed at the release";
    EXPECT_EQ(label_->text, "ROW 50 %");
    relaunch();
    EXPECT_EQ(rt().store().read("effects_volume_percent"), 50) << "kept over a relaunch";
}

// A slider worked by keys writes its key as a drag's release does, a step at a time.
TEST_F(SettingRowsTest, AKeyStepOnAFocusedSliderWritesTheKey) {
    rt().add_service(std::make_unique<UiFocus>());
    slider_row("effects_volume_percent", 0, 100, 5, 100, SettingFormat::percent);
    const uint32_t before = rt().store().generation();
    for (UiKey k : {UiKey::left, UiKey::left, UiKey::left}) {  // the first shows the focus
        script().add_ui_key(k);
        rt().step_frame(1.0 / 60);
    }
    EXPECT_EQ(rt().store().read("effects_volume_percent"), 90);
    EXPECT_EQ(rt().store().generation(), before + 2) << "one write a step";
    EXPECT_FALSE(rt().store().dirty()) << "flushed as at a release";
    EXPECT_EQ(label_->text, "ROW 90 %");
}

TEST_F(SettingRowsTest, ARowShowsTheStoreAgainWhenItChangesUnderIt) {
    slider_row("music_volume_percent", 0, 100, 1, 100, SettingFormat::percent);
    rt().store().write("music_volume_percent", 30);
    frame();
    EXPECT_EQ(label_->text, "ROW 30 %");
    EXPECT_FLOAT_EQ(slider_->value(), 30.f);
    rt().store().erase("music_volume_percent");
    frame();
    EXPECT_EQ(label_->text, "ROW 100 %");
}

TEST_F(SettingRowsTest, AChoiceCyclesThroughItsValuesAndKeepsThem) {
    SettingChoice& c = choice_row();
    EXPECT_EQ(label_->text, "GRAPHICS: HIGH") << "the default for a new player";
    for (const char* expected : {"GRAPHICS: LOW", "GRAPHICS: MEDIUM", "GRAPHICS: HIGH"}) {
        c.Cycle("next");
        EXPECT_EQ(label_->text, expected);
        EXPECT_FALSE(rt().store().dirty());
    }
    EXPECT_EQ(rt().store().read("graphics_quality"), 2);
    rt().store().write("graphics_quality", 1);
    frame();
    EXPECT_EQ(label_->text, "GRAPHICS: MEDIUM");
    rt().store().write("graphics_quality", 7);  // none of the values
    frame();
    EXPECT_EQ(label_->text, "GRAPHICS: HIGH");
    EXPECT_EQ(c.current(), 2u);
}

TEST_F(SettingRowsTest, BadRowsAndArgumentsAreReportedAndChangeNothing) {
    LogCapture log;
    SettingChoice& c = choice_row();
    c.Cycle("previous");
    EXPECT_FALSE(rt().store().contains("graphics_quality"));
    EXPECT_TRUE(log.contains("Cycle has no argument \"previous\""));
    c.names.pop_back();
    c.Cycle("next");
    EXPECT_FALSE(rt().store().contains("graphics_quality")) << "a row without names is off";

    GameObject& g = rt().create_object("Reset");
    auto& reset = g.add_component<SettingsReset>();
    reset.Reset("now");
    EXPECT_TRUE(log.contains("Reset has no argument \"now\""));
}

TEST_F(SettingRowsTest, AResetAsksFirstThenErasesOnlyItsKeys) {
    GameObject& g = rt().create_object("Reset");
    GameObject& question = rt().create_object("Question");
    question.set_active(false);
    auto& reset = g.add_component<SettingsReset>();
    reset.keys = {"effects_volume_percent", "graphics_quality"};
    reset.question = ObjRef(question);
    Store& store = rt().store();
    for (const char* key : {"effects_volume_percent", "graphics_quality", "coins"})
        store.write(key, 5);
    reset.Reset("ask");
    EXPECT_TRUE(question.active_self());
    reset.Reset("cancel");
    EXPECT_FALSE(question.active_self());
    EXPECT_TRUE(store.contains("graphics_quality")) << "cancelled: nothing erased";
    reset.Reset("ask");
    reset.Reset("confirm");
    EXPECT_FALSE(question.active_self());
    EXPECT_FALSE(store.contains("effects_volume_percent"));
    EXPECT_FALSE(store.contains("graphics_quality"));
    EXPECT_EQ(store.read("coins"), 5);
    EXPECT_FALSE(store.dirty());
}

}  // namespace
}  // namespace sp
