// Pointer presses on UI elements: the topmost catcher takes the press.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/cover.h"
#include "platform/ui/pointer.h"
#include "platform/ui/ui.h"
#include "runtime_fixture.h"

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

// Builds a screen of hand-made elements whose buttons all call the one counter.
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
        GameObject& g = rt().create_object(name, parent);
        auto& r = g.add_component<UiRect>();
        // Both anchors sit at the top left corner, which makes the offsets plain coordinates, with
        // a size of their difference. Under a parent they count from the parent's corner.
        r.anchor_min = r.anchor_max = Vec2(0.f);
        r.offset_min = Vec2(x0, y0);
        r.offset_max = Vec2(x1, y1);
        return g;
    }
    // Binds the click in code, as scene data would with "on_click", and returns the button so that
    // a test can change it further.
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

}  // namespace
}  // namespace sp
