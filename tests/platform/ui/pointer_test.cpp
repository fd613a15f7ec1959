// Pointer presses on UI elements: the topmost catcher takes the press, a button acts when the
// pointer comes up over it, and it looks pressed and hovered meanwhile.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/log.h"
#include "platform/audio/audio.h"
#include "platform/ui/back_button.h"
#include "platform/ui/cover.h"
#include "platform/ui/pointer.h"
#include "platform/ui/ui.h"
#include "runtime_fixture.h"
#include "ui_element.h"

namespace sp {
namespace {

// Counts handler calls across all buttons. It outlives a test, so the fixture sets it back to 0.
int g_presses = 0;

// Buttons reach the method through the name given in describe, so that string and the one in the
// fixture's binding must agree.
struct Counter : Component {
    void Hit() { ++g_presses; }
    static void describe(TypeBuilder<Counter>& t) { t.handler("Hit", &Counter::Hit); }
};

class UiPointerTest : public test::RuntimeTest {
protected:
    UiPointerTest() {
        g_presses = 0;
        register_ui_components();
        TypeRegistry::global().add<Counter>("UiPointerTestCounter");
        // 720 is the reference height, so offsets are pixels one for one and the tests can press
        // at the same numbers they lay out.
        rt().set_screen_size(1280, 720);
        // The counter's object has no UiRect, so it does not show up among the UI elements.
        counter_ = &rt().create_object("counter").add_component<Counter>();
    }

    // An element covering pixels [x0, x1) x [y0, y1) at the reference screen height.
    GameObject& element(const char* name, float x0, float y0, float x1, float y1,
                        GameObject* parent = nullptr) {
        return test::ui_element(rt(), name, x0, y0, x1, y1, parent);
    }
    Button& button(GameObject& g) {
        auto& b = g.add_component<Button>();
        ButtonBinding binding;
        binding.target = ComponentRefBase(counter_);
        binding.handler = "Hit";
        b.on_click.push_back(binding);
        return b;
    }

    Counter* counter_ = nullptr;
};

// The second press, at x = 250, is past the right edge at 200, so it finds no element and the
// count stays at 1.
TEST_F(UiPointerTest, ButtonIsPressedInsideItsRectangleOnly) {
    GameObject& fire = element("fire", 100, 100, 200, 200);
    button(fire);
    PointerHit inside = press_ui_at(rt(), Vec2(150, 150));
    EXPECT_EQ(inside.element, &fire);
    EXPECT_TRUE(inside.pressed);
    PointerHit outside = press_ui_at(rt(), Vec2(250, 150));
    EXPECT_EQ(outside.element, nullptr);
    EXPECT_FALSE(outside.pressed);
    EXPECT_EQ(g_presses, 1);
}

// An image catches a press even though it has nothing to call. At (300, 300) the press is beyond
// the cover's 200 pixel edge and reaches the button.
TEST_F(UiPointerTest, AnImageDrawnOverAButtonTakesThePress) {
    GameObject& under = element("under", 0, 0, 400, 400);
    button(under);
    GameObject& cover = element("cover", 0, 0, 200, 200);  // a later sibling: drawn on top
    cover.add_component<Image>();
    PointerHit covered = press_ui_at(rt(), Vec2(50, 50));
    EXPECT_EQ(covered.element, &cover);
    EXPECT_FALSE(covered.pressed);
    EXPECT_EQ(g_presses, 0);
    EXPECT_TRUE(press_ui_at(rt(), Vec2(300, 300)).pressed);
    EXPECT_EQ(g_presses, 1);
}

// Both elements come after the button and cover it fully, so the press would stop at either of
// them if text or inactive objects caught it.
TEST_F(UiPointerTest, TextAndHiddenElementsLetThePressThrough) {
    GameObject& under = element("under", 0, 0, 400, 400);
    button(under);
    element("label", 0, 0, 400, 400).add_component<Text>().text = "FIRE";
    GameObject& hidden = element("hidden", 0, 0, 400, 400);
    hidden.add_component<Image>();
    hidden.set_active(false);
    PointerHit hit = press_ui_at(rt(), Vec2(10, 10));
    EXPECT_EQ(hit.element, &under);
    EXPECT_TRUE(hit.pressed);
    EXPECT_EQ(g_presses, 1);
}

// The locked button is still the element hit, which keeps the press from falling to the working
// button below it.
TEST_F(UiPointerTest, AButtonThatIsNotInteractableTakesThePressWithoutActing) {
    GameObject& under = element("under", 0, 0, 400, 400);
    button(under);
    GameObject& locked = element("locked", 0, 0, 400, 400);
    button(locked).interactable = false;
    PointerHit hit = press_ui_at(rt(), Vec2(10, 10));
    EXPECT_EQ(hit.element, &locked);
    EXPECT_FALSE(hit.pressed);
    EXPECT_EQ(g_presses, 0);
}

TEST_F(UiPointerTest, ElementsComeInHierarchyOrderAndChildrenSitOnTop) {
    GameObject& panel = element("panel", 0, 0, 400, 400);
    panel.add_component<Image>();
    GameObject& inner = element("inner", 0, 0, 100, 100, &panel);
    button(inner);
    GameObject& next = element("next", 500, 0, 600, 100);
    // A parent comes before its children, and they come before its next sibling. Presses favour
    // the later element, so at (10, 10) the inner button wins over the panel's image.
    std::vector<GameObject*> order = ui_elements(rt());
    EXPECT_EQ(order, (std::vector<GameObject*>{&panel, &inner, &next}));
    EXPECT_TRUE(press_ui_at(rt(), Vec2(10, 10)).pressed);
}

// Presses reach the UI through the input frame: as the frame begins, once each.
TEST_F(UiPointerTest, TheFramesPointerPressesPressTheUiOnce) {
    UiPointer& pointer = rt().add_service(std::make_unique<UiPointer>());
    button(element("fire", 100, 100, 200, 200));
    struct Case {
        std::vector<Vec2> presses;
        int pressed;
        bool took;
    };
    // The rows run in order on one runtime, so the empty second row would notice a press left over
    // from the first. In the fourth row one press misses and one hits, which is enough for the
    // pointer to count as taken.
    const Case cases[] = {
        {{Vec2(150, 150)}, 1, true},
        {{}, 0, false},  // a press lasts one frame
        {{Vec2(250, 150)}, 0, false},
        {{Vec2(250, 150), Vec2(110, 190)}, 1, true},
        {{Vec2(150, 150), Vec2(120, 120)}, 2, true},
    };
    for (const Case& c : cases) {
        // Without this the counts would add up: the last row would see 4 instead of 2.
        g_presses = 0;
        // Presses are queued before the step, since the frame reads them as it begins.
        for (Vec2 p : c.presses) script().add_pointer_press(p);
        rt().step_frame(1.0 / 60);
        EXPECT_EQ(g_presses, c.pressed) << c.presses.size() << " presses";
        EXPECT_EQ(pointer.took_pointer(), c.took) << c.presses.size() << " presses";
    }
}

// A cover over the screen takes every press; nothing under it is pressed until it goes.
TEST_F(UiPointerTest, ACoverTakesEveryPressUntilItGoes) {
    ScreenCover& cover = rt().add_service(std::make_unique<ScreenCover>());
    UiPointer& pointer = rt().add_service(std::make_unique<UiPointer>());
    button(element("fire", 100, 100, 200, 200));
    cover.show("Turn your phone sideways", "");
    g_presses = 0;
    script().add_pointer_press(Vec2(150, 150));
    rt().step_frame(1.0 / 60);
    EXPECT_EQ(g_presses, 0);
    EXPECT_TRUE(pointer.took_pointer()) << "the press landed on the cover, not on the game";
    // The cover is still up here, so it is the press that counts as taken, not the cover's
    // presence.
    rt().step_frame(1.0 / 60);
    EXPECT_FALSE(pointer.took_pointer()) << "no press, nothing taken";

    cover.hide();
    // A new press is needed, as the first was used up in its own frame. A count of 1, not 2, shows
    // that the covered press was not kept for later.
    script().add_pointer_press(Vec2(150, 150));
    rt().step_frame(1.0 / 60);
    EXPECT_EQ(g_presses, 1);
}

using Kind = PointerEvent::Kind;

// A button acts on the pointer's release over it, never on the press alone; a pointer that
// went down elsewhere or slid off presses nothing.
TEST_F(UiPointerTest, AButtonActsWhenThePointerComesUpOverIt) {
    UiPointer& pointer = rt().add_service(std::make_unique<UiPointer>());
    GameObject& fire = element("fire", 100, 100, 200, 200);
    button(fire);
    struct Case {
        const char* what;
        std::vector<std::vector<PointerEvent>> frames;  // the events of each frame in turn
        int pressed;
    };
    const Vec2 in(150, 150), also_in(190, 110), out(250, 150);
    const Case cases[] = {
        {"down and up inside, in one frame", {{{Kind::down, 1, in}, {Kind::up, 1, in}}}, 1},
        {"down, then up inside", {{{Kind::down, 1, in}}, {}, {{Kind::up, 1, also_in}}}, 1},
        {"down inside, up outside", {{{Kind::down, 1, in}}, {{Kind::up, 1, out}}}, 0},
        {"slid off, then lifted",
         {{{Kind::down, 1, in}}, {{Kind::move, 1, out}}, {{Kind::up, 1, out}}},
         0},
        {"slid off and back",
         {{{Kind::down, 1, in}},
          {{Kind::move, 1, out}},
          {{Kind::move, 1, in}},
          {{Kind::up, 1, in}}},
         1},
        {"down outside, up inside", {{{Kind::down, 1, out}}, {{Kind::up, 1, in}}}, 0},
        {"down only", {{{Kind::down, 1, in}}, {}, {}}, 0},
        {"another finger lifts elsewhere",
         {{{Kind::down, 1, in}}, {{Kind::up, 2, out}}, {{Kind::up, 1, in}}},
         1},
        {"two pointers on it press it once",
         {{{Kind::down, 1, in}, {Kind::down, 2, in}}, {{Kind::up, 1, in}, {Kind::up, 2, in}}},
         1},
    };
    for (const Case& c : cases) {
        g_presses = 0;
        for (const std::vector<PointerEvent>& frame : c.frames) {
            for (const PointerEvent& e : frame) script().add_pointer_event(e);
            rt().step_frame(1.0 / 60);
        }
        EXPECT_EQ(g_presses, c.pressed) << c.what;
        // Whatever happened, a new tap still works: nothing is left held.
        for (int p : {1, 2}) script().add_pointer_event({Kind::up, p, out});
        rt().step_frame(1.0 / 60);
        g_presses = 0;
        script().add_pointer_press(in);
        rt().step_frame(1.0 / 60);
        EXPECT_EQ(g_presses, 1) << c.what << ", then a tap";
        EXPECT_EQ(pointer.look_of(fire), ButtonLook::normal) << c.what;
    }
}

TEST_F(UiPointerTest, AButtonLooksPressedWhileHeldOverItAndHoveredUnderTheCursor) {
    UiPointer& pointer = rt().add_service(std::make_unique<UiPointer>());
    GameObject& fire = element("fire", 100, 100, 200, 200);
    button(fire);
    GameObject& other = element("other", 300, 100, 400, 200);
    button(other);
    const auto frame = [&](std::vector<PointerEvent> events) {
        for (const PointerEvent& e : events) script().add_pointer_event(e);
        rt().step_frame(1.0 / 60);
    };
    frame({{Kind::down, 1, Vec2(150, 150)}});
    EXPECT_EQ(pointer.look_of(fire), ButtonLook::pressed);
    EXPECT_EQ(pointer.look_of(other), ButtonLook::normal);
    frame({{Kind::move, 1, Vec2(350, 150)}});
    EXPECT_EQ(pointer.look_of(fire), ButtonLook::normal) << "slid off: no longer pressed";
    EXPECT_EQ(pointer.look_of(other), ButtonLook::normal) << "a slide does not press another";
    frame({{Kind::move, 1, Vec2(120, 120)}});
    EXPECT_EQ(pointer.look_of(fire), ButtonLook::pressed);
    frame({{Kind::up, 1, Vec2(120, 120)}});
    EXPECT_EQ(pointer.look_of(fire), ButtonLook::normal);

    script().set_hover(Vec2(350, 150));
    frame({});
    EXPECT_EQ(pointer.look_of(other), ButtonLook::hovered);
    EXPECT_EQ(pointer.look_of(fire), ButtonLook::normal);
    other.get_component<Button>()->interactable = false;
    frame({});
    EXPECT_EQ(pointer.look_of(other), ButtonLook::normal) << "a button that cannot act";
    script().set_hover(std::nullopt);
    frame({});
    EXPECT_EQ(pointer.look_of(other), ButtonLook::normal);

    // A held button that is hidden lets go: it neither stays pressed nor acts later.
    g_presses = 0;
    frame({{Kind::down, 1, Vec2(150, 150)}});
    fire.set_active(false);
    frame({});
    fire.set_active(true);
    frame({{Kind::up, 1, Vec2(150, 150)}});
    EXPECT_EQ(g_presses, 0);
    EXPECT_EQ(pointer.look_of(fire), ButtonLook::normal);
}

TEST_F(UiPointerTest, PressedPlatesAreDarkerAndHoveredOnesLighter) {
    const Vec4 blue(0.2f, 0.4f, 0.8f, 0.9f);
    const Vec4 pressed = button_colour(blue, ButtonLook::pressed);
    const Vec4 hovered = button_colour(blue, ButtonLook::hovered);
    EXPECT_EQ(button_colour(blue, ButtonLook::normal), blue);
    for (int i = 0; i < 3; ++i) {
        EXPECT_LT(pressed[i], blue[i]) << i;
        EXPECT_GT(hovered[i], blue[i]) << i;
        EXPECT_LE(hovered[i], 1.f) << i;
    }
    EXPECT_EQ(pressed.w, blue.w);
    EXPECT_EQ(hovered.w, blue.w);
}

// Every press by pointer or key plays the button's click; a button with none stays quiet, and
// a button that cannot act makes no sound.
TEST_F(UiPointerTest, APressPlaysTheButtonsClick) {
    LogCapture log;  // the clips have no files here
    Audio& audio = rt().add_service(std::make_unique<Audio>(rt()));
    rt().add_service(std::make_unique<UiPointer>());
    Button& loud = button(element("loud", 0, 0, 100, 100));
    Button& quiet = button(element("quiet", 200, 0, 300, 100));
    quiet.click.clear();
    Button& off = button(element("off", 400, 0, 500, 100));
    off.interactable = false;
    const auto clicks = [&] {
        int n = 0;
        for (const PlayRecord& p : audio.plays()) n += p.clip == "click" && p.one_shot ? 1 : 0;
        return n;
    };
    script().add_pointer_event({Kind::down, 1, Vec2(50, 50)});
    rt().step_frame(1.0 / 60);
    EXPECT_EQ(clicks(), 0) << "no click before the release";
    script().add_pointer_event({Kind::up, 1, Vec2(50, 50)});
    rt().step_frame(1.0 / 60);
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(audio.plays().back().object, "loud");
    for (Vec2 p : {Vec2(250, 50), Vec2(450, 50)}) script().add_pointer_press(p);
    rt().step_frame(1.0 / 60);
    EXPECT_EQ(clicks(), 1);
    EXPECT_EQ(g_presses, 2) << "the quiet button acted";
    loud.back = true;
    EXPECT_TRUE(press_back_button(rt()));
    EXPECT_EQ(clicks(), 2) << "the back key clicks too";
}

// The back key presses the back button drawn on top, among those that are shown and can act.
TEST_F(UiPointerTest, TheBackKeyPressesTheTopmostShownBackButton) {
    EXPECT_EQ(shown_back_button(rt()), nullptr);
    EXPECT_FALSE(press_back_button(rt()));
    GameObject& screen = element("screen", 0, 0, 1280, 720);
    Button& screen_back = button(element("screen back", 0, 600, 100, 700, &screen));
    screen_back.back = true;
    button(element("not back", 200, 600, 300, 700, &screen));
    EXPECT_EQ(shown_back_button(rt()), &screen_back);
    GameObject& panel = element("panel", 100, 100, 600, 600);
    Button& panel_back = button(element("panel back", 0, 0, 100, 50, &panel));
    panel_back.back = true;
    EXPECT_EQ(shown_back_button(rt()), &panel_back);
    g_presses = 0;
    EXPECT_TRUE(press_back_button(rt()));
    EXPECT_EQ(g_presses, 1);
    panel_back.interactable = false;
    EXPECT_EQ(shown_back_button(rt()), &screen_back);
    panel_back.interactable = true;
    panel.set_active(false);
    EXPECT_EQ(shown_back_button(rt()), &screen_back);
    screen_back.set_enabled(false);
    EXPECT_EQ(shown_back_button(rt()), nullptr);
}

}  // namespace
}  // namespace sp
