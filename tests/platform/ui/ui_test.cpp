// The UI toolkit: anchored rectangles, fill amounts, buttons and their bindings.

#include <gtest/gtest.h>

#include <fstream>

#include "core/scene_loader.h"
#include "platform/ui/ui.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

// Handler calls in the order they ran, with their arguments. It is shared by all tests in the file
// and cleared by the fixture.
std::vector<std::string> g_calls;

// One handler for each kind of argument a binding can give here: a text, a whole number and none.
struct Panel : Component {
    void Btn(const std::string& s) { g_calls.push_back("Btn:" + s); }
    void Level(int32_t i) { g_calls.push_back("Level:" + std::to_string(i)); }
    void Fire2() { g_calls.push_back("Fire2"); }
    static void describe(TypeBuilder<Panel>& t) {
        t.handler("Btn", &Panel::Btn);
        t.handler("Level", &Panel::Level);
        t.handler("Fire2", &Panel::Fire2);
    }
};

class UiTest : public test::RuntimeTest {
protected:
    UiTest() {
        g_calls.clear();
        register_ui_components();
        // Scene data names the component by this string, not by its C++ name.
        TypeRegistry::global().add<Panel>("UiTestPanel");
    }
};

void expect_rect(ScreenRect r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 1e-3f);
    EXPECT_NEAR(r.y, y, 1e-3f);
    EXPECT_NEAR(r.width, w, 1e-3f);
    EXPECT_NEAR(r.height, h, 1e-3f);
}

TEST_F(UiTest, RectanglesFollowTheirAnchorsOnAnyScreen) {
    GameObject& bar = rt().create_object("bar");
    auto& r = bar.add_component<UiRect>();
    r.anchor_min = Vec2(0, 0);  // a strip along the top edge, 40 px tall at 720
    r.anchor_max = Vec2(1, 0);
    r.offset_min = Vec2(10, 0);
    r.offset_max = Vec2(-10, 40);
    GameObject& corner = rt().create_object("fire", &bar);
    auto& c = corner.add_component<UiRect>();
    c.anchor_min = c.anchor_max = Vec2(1, 1);  // bottom right of the bar
    c.offset_min = Vec2(-20, -20);
    c.offset_max = Vec2(0, 0);

    rt().set_screen_size(1280, 720);
    expect_rect(r.screen_rect(), 10, 0, 1260, 40);
    expect_rect(c.screen_rect(), 1250, 20, 20, 20);
    rt().set_screen_size(2400, 1080);  // a phone held sideways: offsets scale with the height
    expect_rect(r.screen_rect(), 15, 0, 2370, 60);
    expect_rect(c.screen_rect(), 2355, 30, 30, 30);

    // A notch on the left and rounded corners below: the top-level bar keeps inside what is
    // left, and its child follows.
    rt().set_safe_insets({0.f, 0.f, 20.f, 100.f});
    expect_rect(r.screen_rect(), 115, 0, 2270, 60);
    expect_rect(c.screen_rect(), 2355, 30, 30, 30);
}

TEST_F(UiTest, TextFollowsTheScreenHeightButNeverShrinksBelowReadable) {
    auto& text = rt().create_object("caption").add_component<Text>();
    text.size = 18.f;
    struct Case {
        int width, height;
        float pixels;
    };
    // A big desktop window stops growing at one and a half times the layout (ui_scale.h).
    for (const Case& c : {Case{1280, 720, 18.f}, Case{2400, 1080, 27.f},
                          Case{800, 360, kMinTextPixels}, Case{2560, 1600, 27.f}}) {
        rt().set_screen_size(c.width, c.height);
        EXPECT_FLOAT_EQ(text_pixel_size(rt(), text), c.pixels) << c.width << "x" << c.height;
    }
}

TEST_F(UiTest, FillAmountStaysWithinZeroAndOne) {
    auto& img = rt().create_object("bar").add_component<Image>();
    // NaN needs its own row because it compares false with everything, so a plain clamp would hand
    // it back instead of 0.
    for (auto [in, out] : {std::pair{0.5f, 0.5f}, {-0.2f, 0.f}, {1.7f, 1.f}, {NAN, 0.f}}) {
        img.set_fill_amount(in);
        EXPECT_FLOAT_EQ(img.fill_amount(), out);
    }
    img.set_fill_amount(0.003f);
    // 0.003 - 0.0065 would be -0.0035, and the result has to be exactly 0, hence the exact
    // comparison.
    img.set_fill_amount(img.fill_amount() - 0.0065f);
    EXPECT_EQ(img.fill_amount(), 0.f) << "a drain stops at 0";
}

// Adds an asset folder and a runtime that reads from it, so tests can load scenes written as text.
class SceneUiTest : public UiTest {
protected:
    void write(const std::string& json) {
        std::filesystem::create_directories(assets.path() / "scenes");
        std::ofstream(assets.path() / "scenes/ui.json") << json;
        RuntimeOptions o;
        o.save_dir = save_dir();
        o.asset_dir = assets.path();
        // The old runtime must be gone before the new one is built on the same save folder.
        // Assignment alone would build the new one first.
        runtime_.reset();
        runtime_ = test::make_headless_runtime(o);
    }
    // As a member of the derived class it is removed before the base destructor ends the runtime,
    // so ending the runtime must not need these files.
    test::TempDir assets{"strikepoint-assets"};
};

TEST_F(SceneUiTest, ButtonCallsItsBindingsInOrder) {
    write(R"({"objects": [
      {"name": "Controller", "components": [{"type": "UiTestPanel"}]},
      {"name": "next", "components": [
        {"type": "UiRect"},
        {"type": "Button", "on_click": [
          {"target": "Controller", "component": "UiTestPanel", "handler": "Btn", "arg": "next"},
          {"target": "Controller", "component": "UiTestPanel", "handler": "Level", "arg": 4},
          {"target": "Controller", "component": "UiTestPanel", "handler": "Fire2"}]}]},
      {"name": "hidden", "active": false, "components": [
        {"type": "Button", "on_click": [
          {"target": "Controller", "component": "UiTestPanel", "handler": "Fire2"}]}]}
    ]})");
    // The path is relative to the runtime's asset folder, where write() put the file.
    rt().register_scene(0, std::filesystem::path("scenes/ui.json"));
    ASSERT_TRUE(rt().load_scene_now(0)) << rt().failure();
    EXPECT_TRUE(rt().press_button("next"));
    // All three calls come from one press, in the order of the "on_click" list.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"Btn:next", "Level:4", "Fire2"}));
    EXPECT_FALSE(rt().press_button("hidden")) << "a hidden button cannot be pressed";
    EXPECT_FALSE(rt().press_button("no such button"));
    // The hidden button is bound to Fire2, so a fourth entry would show that it had run.
    EXPECT_EQ(g_calls.size(), 3u);
}

TEST_F(SceneUiTest, BadBindingsAreSceneDataErrors) {
    struct Case {
        std::string binding, message;
    };
    // Each binding has a single mistake, and the message is the fragment of the error that has to
    // name it.
    const Case cases[] = {
        {R"({"target": "Controller", "component": "UiTestPanel", "handler": "Nope"})",
         "has no handler \"Nope\""},
        {R"({"target": "Controller", "component": "UiTestPanel", "handler": "Btn", "arg": 3})",
         "takes a text, the binding gives a whole number"},
        {R"({"target": "Controller", "component": "UiTestPanel", "handler": "Level"})",
         "takes a whole number, the binding gives no argument"},
        {R"({"target": "Controller", "component": "Text", "handler": "Btn"})", "has no handler"},
        {R"({"target": "Ghost", "component": "UiTestPanel", "handler": "Btn", "arg": "x"})",
         "Ghost"},
        {R"({"target": "Controller", "handler": "Btn"})", "needs \"component\""},
        {R"({"target": "Controller", "component": "UiTestPanel", "handler": "Btn", "arg": "x",
            "extra": 1})",
         "unknown key \"extra\""},
    };
    for (const Case& c : cases) {
        // The binding is spliced in as the only entry of a button's list, and the controller is
        // there so that just the binding can fail.
        write(R"({"objects": [
          {"name": "Controller", "components": [{"type": "UiTestPanel"}]},
          {"name": "b", "components": [{"type": "Button", "on_click": [)" +
              c.binding + "]}]}]}");
        SceneLoadResult r = load_scene_file(rt(), "scenes/ui.json");
        // Exactly one error: a mistake must not set off others, and the lines below read the first
        // entry.
        ASSERT_EQ(r.errors.size(), 1u) << c.binding;
        EXPECT_NE(r.errors[0].find(c.message), std::string::npos) << r.errors[0];
        EXPECT_NE(r.errors[0].find("field \"on_click\""), std::string::npos) << r.errors[0];
    }
}

}  // namespace
}  // namespace sp
