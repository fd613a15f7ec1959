// The key focus: arrows move it to the nearest reachable button that way on the panel on top,
// Enter presses the focused button with its click, left and right step a focused slider, a
// focused button that goes away hands the focus on, and a pointer use hides it.

#include "platform/ui/focus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "platform/audio/audio.h"
#include "platform/ui/cover.h"
#include "platform/ui/pointer.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui.h"
#include "runtime_fixture.h"
#include "ui_element.h"

namespace sp {
namespace {

std::vector<std::string> g_pressed;

struct Recorder : Component {
    void Hit(const std::string& name) { g_pressed.push_back(name); }
    static void describe(TypeBuilder<Recorder>& t) { t.handler("Hit", &Recorder::Hit); }
};

class UiFocusTest : public test::RuntimeTest {
protected:
    UiFocusTest() {
        g_pressed.clear();
        register_ui_components();
        TypeRegistry::global().add<Recorder>("UiFocusTestRecorder");
        rt().set_screen_size(1280, 720);
        recorder_ = &rt().create_object("recorder").add_component<Recorder>();
        rt().add_service(std::make_unique<UiPointer>());
        focus_ = &rt().add_service(std::make_unique<UiFocus>());
        // Two rows of three, and one to the right between the rows:
        //   A B C
        //         G (a little nearer the top row)
        //   D E F
        for (const Cell& c : kGrid) button(c.name, c.x, c.y);
    }

    struct Cell {
        const char* name;
        float x, y;
    };
    static constexpr Cell kGrid[] = {{"A", 100, 100}, {"B", 300, 100}, {"C", 500, 100},
                                     {"D", 100, 300}, {"E", 300, 300}, {"F", 500, 300},
                                     {"G", 700, 190}};

    // A 100 x 50 button at (x, y) that records its name when pressed.
    Button& button(const char* name, float x, float y, GameObject* parent = nullptr) {
        GameObject& g = test::ui_element(rt(), name, x, y, x + 100, y + 50, parent);
        g.add_component<Image>();
        auto& b = g.add_component<Button>();
        ButtonBinding binding;
        binding.target = ComponentRefBase(recorder_);
        binding.handler = "Hit";
        binding.arg.kind = HandlerArg::Kind::text;
        binding.arg.text = name;
        b.on_click.push_back(binding);
        return b;
    }
    GameObject& named(const char* name) { return *rt().find_by_name(name, true); }
    void keys(std::initializer_list<UiKey> ks) {
        for (UiKey k : ks) script().add_ui_key(k);
        rt().step_frame(1.0 / 60);
    }
    std::string focused() {
        const GameObject* g = focus_->shown();
        return g ? g->name() : "";
    }

    Recorder* recorder_ = nullptr;
    UiFocus* focus_ = nullptr;
};

TEST_F(UiFocusTest, ArrowsPickTheNearestButtonThatWay) {
    struct Case {
        const char* from;
        UiKey key;
        const char* to;  // empty: nothing that way
    };
    const Case cases[] = {
        {"A", UiKey::right, "B"}, {"B", UiKey::right, "C"}, {"C", UiKey::right, "G"},
        {"G", UiKey::right, ""},  {"C", UiKey::left, "B"},  {"A", UiKey::left, ""},
        {"A", UiKey::down, "D"},  {"B", UiKey::down, "E"},  {"E", UiKey::up, "B"},
        {"D", UiKey::up, "A"},    {"D", UiKey::down, ""},   {"G", UiKey::left, "C"},
        {"G", UiKey::down, "F"},  {"F", UiKey::right, "G"}, {"A", UiKey::up, ""},
    };
    const std::vector<GameObject*> all = focusable_elements(rt());
    ASSERT_EQ(all.size(), std::size(kGrid));
    for (const Case& c : cases) {
        const GameObject* to = next_in_direction(all, named(c.from), c.key);
        EXPECT_EQ(to ? to->name() : "", c.to) << c.from << " " << static_cast<int>(c.key);
    }
}

TEST_F(UiFocusTest, TheFirstKeyShowsTheFocusAndTheNextOnesMoveIt) {
    rt().step_frame(1.0 / 60);
    EXPECT_EQ(focus_->shown(), nullptr) << "no focus before a key";
    keys({UiKey::right});
    EXPECT_EQ(focused(), "A") << "shown on the first in drawing order, not moved";
    keys({UiKey::right, UiKey::down});
    EXPECT_EQ(focused(), "E");
    keys({UiKey::next});
    EXPECT_EQ(focused(), "F") << "Tab goes on in drawing order";
    keys({UiKey::next, UiKey::next});
    EXPECT_EQ(focused(), "A") << "and round";
    keys({UiKey::previous});
    EXPECT_EQ(focused(), "G");
    EXPECT_TRUE(g_pressed.empty());
}

TEST_F(UiFocusTest, EnterPressesTheFocusedButtonWithItsClick) {
    LogCapture log;  // the clip has no file here
    Audio& audio = rt().add_service(std::make_unique<Audio>(rt()));
    keys({UiKey::confirm});
    EXPECT_TRUE(g_pressed.empty()) << "the key that shows the focus presses nothing unseen";
    keys({UiKey::right, UiKey::confirm});
    ASSERT_EQ(g_pressed, std::vector<std::string>{"B"});
    ASSERT_FALSE(audio.plays().empty());
    EXPECT_EQ(audio.plays().back().clip, "click");
    EXPECT_EQ(audio.plays().back().object, "B");

    named("B").get_component<Button>()->interactable = false;
    keys({UiKey::confirm});
    EXPECT_EQ(focused(), "A") << "a button that cannot act is no place for the focus";
    EXPECT_EQ(g_pressed, std::vector<std::string>{"B"}) << "nothing pressed unseen";
}

TEST_F(UiFocusTest, APanelOnTopTakesTheFocusAndHandsItBackWhenItCloses) {
    keys({UiKey::down});
    keys({UiKey::down, UiKey::right});
    ASSERT_EQ(focused(), "E");
    // A panel over the screen with its own buttons and a back button.
    GameObject& panel = test::ui_element(rt(), "panel", 0, 0, 1280, 720);
    panel.add_component<Image>();
    button("Yes", 400, 500, &panel);
    button("No", 600, 500, &panel).back = true;
    rt().step_frame(1.0 / 60);
    EXPECT_EQ(focused(), "Yes") << "the focused button went under the panel";
    keys({UiKey::right});
    EXPECT_EQ(focused(), "No");
    keys({UiKey::left, UiKey::left, UiKey::up});
    EXPECT_EQ(focused(), "Yes") << "nothing under the panel is reached";

    panel.set_active(false);
    rt().step_frame(1.0 / 60);
    EXPECT_EQ(focused(), "A") << "the first of what is on top now";
    keys({UiKey::right, UiKey::down});
    ASSERT_EQ(focused(), "E");
    named("E").set_active(false);
    rt().step_frame(1.0 / 60);
    EXPECT_EQ(focused(), "A") << "a hidden button hands the focus to the first on top";
}

TEST_F(UiFocusTest, APanelWithABackButtonKeepsTheFocusOffWhatShowsBesideIt) {
    // A small panel that leaves the grid reachable by pointer; the back key would close it,
    // so it is the one on top.
    GameObject& panel = test::ui_element(rt(), "panel", 900, 400, 1200, 700);
    panel.add_component<Image>();
    button("Close", 1000, 600, &panel).back = true;
    keys({UiKey::up});
    EXPECT_EQ(focused(), "Close");
    keys({UiKey::left, UiKey::up});
    EXPECT_EQ(focused(), "Close");
}

TEST_F(UiFocusTest, APointerUseHidesTheFocusAndAKeyBringsItBackInPlace) {
    keys({UiKey::right});
    keys({UiKey::right});
    ASSERT_EQ(focused(), "B");
    script().add_pointer_press(Vec2(1000, 600));  // on nothing
    rt().step_frame(1.0 / 60);
    EXPECT_EQ(focus_->shown(), nullptr);
    keys({UiKey::right});
    EXPECT_EQ(focused(), "B") << "shown again where it was, not moved";

    script().set_hover(Vec2(10, 10));  // the free mouse cursor moved
    rt().step_frame(1.0 / 60);
    EXPECT_EQ(focus_->shown(), nullptr);
    keys({UiKey::right});
    rt().step_frame(1.0 / 60);
    EXPECT_EQ(focused(), "B") << "a cursor resting where it was is no new pointer use";
}

TEST_F(UiFocusTest, NothingIsFocusedUnderTheCover) {
    ScreenCover& cover = rt().add_service(std::make_unique<ScreenCover>());
    cover.show("Turn your phone sideways", "");
    keys({UiKey::right});
    keys({UiKey::confirm});
    EXPECT_EQ(focus_->shown(), nullptr);
    EXPECT_TRUE(g_pressed.empty());
    cover.hide();
    keys({UiKey::confirm});
    EXPECT_EQ(focused(), "A");
}

TEST_F(UiFocusTest, WhileTheGamesControlsAreInPlayKeysLeaveTheUiAlone) {
    bool playing = false;
    focus_->set_in_play([&](const Runtime&) { return playing; });
    keys({UiKey::right});
    keys({UiKey::right});
    ASSERT_EQ(focused(), "B");
    playing = true;
    keys({UiKey::right, UiKey::down, UiKey::confirm});
    EXPECT_EQ(focus_->shown(), nullptr) << "hidden while the keys walk";
    EXPECT_TRUE(g_pressed.empty());
    playing = false;
    keys({UiKey::down});
    EXPECT_EQ(focused(), "B") << "where it was before the play";
}

TEST_F(UiFocusTest, LeftAndRightStepAFocusedSliderAndReleaseIt) {
    GameObject& track = test::ui_element(rt(), "track", 100, 500, 500, 540);
    track.add_component<Image>();
    auto& slider = track.add_component<Slider>();
    slider.minimum = 0.f;
    slider.maximum = 100.f;
    slider.step = 10.f;
    slider.set_value(50.f);
    std::vector<float> changes, releases;
    slider.on_change = [&](float v) { changes.push_back(v); };
    slider.on_release = [&](float v) { releases.push_back(v); };
    keys({UiKey::down});
    keys({UiKey::down, UiKey::down});
    ASSERT_EQ(focused(), "track");
    keys({UiKey::right});
    EXPECT_FLOAT_EQ(slider.value(), 60.f);
    keys({UiKey::left, UiKey::left});
    EXPECT_FLOAT_EQ(slider.value(), 40.f);
    EXPECT_EQ(changes, (std::vector<float>{60.f, 50.f, 40.f}));
    EXPECT_EQ(releases, (std::vector<float>{60.f, 50.f, 40.f})) << "each step is kept";
    EXPECT_FALSE(slider.dragging());
    keys({UiKey::up});
    EXPECT_EQ(focused(), "E") << "up and down leave the slider, to the button most in line";
    EXPECT_FLOAT_EQ(slider.value(), 40.f);
}

TEST_F(UiFocusTest, TheRingGoesRoundASlidersKnobToo) {
    GameObject& track = test::ui_element(rt(), "track", 100, 500, 500, 540);
    auto& slider = track.add_component<Slider>();
    EXPECT_FLOAT_EQ(focus_ring_rect(track).height, 40.f) << "no knob: the track";
    GameObject& knob = test::ui_element(rt(), "knob", -15, -10, 15, 50, &track);
    slider.knob = ObjRef(knob);
    slider.set_value(1.f);  // the knob at the right end
    const ScreenRect r = focus_ring_rect(track);
    EXPECT_FLOAT_EQ(r.x, 100.f);
    EXPECT_FLOAT_EQ(r.y, 490.f);
    EXPECT_FLOAT_EQ(r.width, 415.f);
    EXPECT_FLOAT_EQ(r.height, 60.f);
}

TEST_F(UiFocusTest, AStepPastTheEndStaysThere) {
    GameObject& track = test::ui_element(rt(), "track", 100, 500, 500, 540);
    track.add_component<Image>();
    auto& slider = track.add_component<Slider>();
    slider.maximum = 1.f;  // smooth: a key steps a twentieth of the range
    slider.set_value(0.97f);
    int changes = 0;
    slider.on_change = [&](float) { ++changes; };
    slider.step_by(1);
    EXPECT_FLOAT_EQ(slider.value(), 1.f);
    slider.step_by(1);
    EXPECT_FLOAT_EQ(slider.value(), 1.f);
    EXPECT_EQ(changes, 1) << "no change at the end";
    slider.step_by(-2);
    EXPECT_FLOAT_EQ(slider.value(), 0.9f);
}

}  // namespace
}  // namespace sp
