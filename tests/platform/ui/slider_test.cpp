// Sliders: a pointer position maps to a value on the track's steps and ends, a tap jumps there,
// a drag follows the pointer wherever it goes and the release ends it once, and the fill and
// knob show the value.

#include "platform/ui/slider.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/pointer.h"
#include "platform/ui/ui.h"
#include "runtime_fixture.h"
#include "ui_element.h"

namespace sp {
namespace {

using Kind = PointerEvent::Kind;

class SliderTest : public test::RuntimeTest {
protected:
    SliderTest() {
        register_ui_components();
        rt().set_screen_size(1280, 720);
        rt().add_service(std::make_unique<UiPointer>());
        // The track covers x 200 to 600 (a 400-pixel span), y 100 to 140.
        GameObject& track = element("track", 200, 100, 600, 140);
        track.add_component<Image>();
        GameObject& fill = element("fill", 0, 0, 0, 0, &track);
        fill.get_component<UiRect>()->anchor_max = Vec2(1.f);
        fill.add_component<Image>().fill_method = FillMethod::horizontal;
        GameObject& knob = element("knob", -15, -10, 15, 50, &track);
        knob.add_component<Image>();
        slider_ = &track.add_component<Slider>();
        slider_->minimum = 20.f;
        slider_->maximum = 100.f;
        slider_->step = 5.f;
        slider_->fill = ObjRef(fill);
        slider_->knob = ObjRef(knob);
        slider_->on_change = [this](float v) { changes_.push_back(v); };
        slider_->on_release = [this](float v) { releases_.push_back(v); };
        slider_->set_value(20.f);
    }

    // A drag still held when the test ends is let go as the runtime goes, after this
    // fixture's own members: the callbacks must not reach them then.
    ~SliderTest() override {
        slider_->on_change = nullptr;
        slider_->on_release = nullptr;
    }

    GameObject& element(const char* name, float x0, float y0, float x1, float y1,
                        GameObject* parent = nullptr) {
        return test::ui_element(rt(), name, x0, y0, x1, y1, parent);
    }
    void frame(std::vector<PointerEvent> events) {
        for (const PointerEvent& e : events) script().add_pointer_event(e);
        rt().step_frame(1.0 / 60);
    }
    float fill_amount() { return slider_->fill.get()->get_component<Image>()->fill_amount(); }
    float knob_anchor() { return slider_->knob.get()->get_component<UiRect>()->anchor_min.x; }

    Slider* slider_ = nullptr;
    std::vector<float> changes_, releases_;
};

TEST_F(SliderTest, APointerPositionGivesAValueOnAStepWithinTheEnds) {
    struct Case {
        float x, value;
    };
    // The ends, a step exactly, between steps (to the nearer one), and beyond either end.
    for (Case c : {Case{200, 20}, Case{600, 100}, Case{400, 60}, Case{412, 60}, Case{418, 65},
                   Case{100, 20}, Case{900, 100}}) {
        SCOPED_TRACE(c.x);
        EXPECT_FLOAT_EQ(slider_->value_at(c.x), c.value);
    }
}

TEST_F(SliderTest, ASetValueIsClampedAndSnappedAndShownByFillAndKnob) {
    struct Case {
        float set, value, fraction;
    };
    for (Case c : {Case{60, 60, .5f}, Case{61, 60, .5f}, Case{-40, 20, 0}, Case{250, 100, 1},
                   Case{std::numeric_limits<float>::quiet_NaN(), 20, 0}}) {
        SCOPED_TRACE(c.set);
        slider_->set_value(c.set);
        EXPECT_FLOAT_EQ(slider_->value(), c.value);
        EXPECT_FLOAT_EQ(fill_amount(), c.fraction);
        EXPECT_FLOAT_EQ(knob_anchor(), c.fraction);
    }
    EXPECT_TRUE(changes_.empty()) << "a value set by code is no change by the player";
}

TEST_F(SliderTest, ATapOnTheTrackJumpsThereAndEndsAtOnce) {
    frame({{Kind::down, 1, Vec2(500, 120)}, {Kind::up, 1, Vec2(500, 120)}});
    EXPECT_FLOAT_EQ(slider_->value(), 80.f);
    EXPECT_EQ(changes_, std::vector<float>{80.f});
    EXPECT_EQ(releases_, std::vector<float>{80.f});
    EXPECT_FALSE(slider_->dragging());
    EXPECT_FLOAT_EQ(fill_amount(), .75f);
}

TEST_F(SliderTest, ADragFollowsThePointerOffTheTrackAndReleasesOnce) {
    // Down on the knob (at the minimum, drawn over the track's left end), then away.
    frame({{Kind::down, 7, Vec2(205, 95)}});
    EXPECT_TRUE(slider_->dragging());
    EXPECT_FLOAT_EQ(slider_->value(), 20.f);
    frame({{Kind::move, 7, Vec2(300, 130)}});
    EXPECT_FLOAT_EQ(slider_->value(), 40.f);
    // Far below the track and past its right end: still dragging, at the maximum.
    frame({{Kind::move, 7, Vec2(700, 400)}});
    EXPECT_FLOAT_EQ(slider_->value(), 100.f);
    EXPECT_TRUE(releases_.empty()) << "nothing is kept before the release";
    frame({{Kind::move, 7, Vec2(420, 400)}, {Kind::up, 7, Vec2(420, 400)}});
    EXPECT_FLOAT_EQ(slider_->value(), 65.f);
    EXPECT_EQ(changes_, (std::vector<float>{40.f, 100.f, 65.f}));
    EXPECT_EQ(releases_, std::vector<float>{65.f});
    // Another pointer's events do not move it.
    frame({{Kind::move, 7, Vec2(200, 120)}, {Kind::up, 8, Vec2(200, 120)}});
    EXPECT_FLOAT_EQ(slider_->value(), 65.f);
}

TEST_F(SliderTest, ASliderHiddenMidDragEndsItsDrag) {
    frame({{Kind::down, 1, Vec2(300, 120)}});
    ASSERT_TRUE(slider_->dragging());
    slider_->object().set_active(false);
    frame({{Kind::move, 1, Vec2(500, 120)}});
    EXPECT_FALSE(slider_->dragging());
    EXPECT_EQ(releases_, std::vector<float>{40.f});
    EXPECT_FLOAT_EQ(slider_->value(), 40.f) << "a hidden slider does not follow the pointer";
}

TEST_F(SliderTest, APressOnASliderTakesThePointer) {
    frame({{Kind::down, 1, Vec2(300, 120)}});
    EXPECT_TRUE(UiPointer::of(rt())->took_pointer());
}

}  // namespace
}  // namespace sp
