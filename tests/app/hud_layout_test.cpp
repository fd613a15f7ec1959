// The mission screen and the settings panel at the screen sizes players have, from a small
// phone to a tablet, at every UI scale the player can choose and with the touch controls at their
// sizes and either hand: no two things drawn at once cover each other, in the fight, on the clear
// screen, on the pause panel and on each settings page, text measured with the game's own font at
// the size the renderer draws it.

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "match/mission_card.h"
#include "platform/input/sdl_input.h"
#include "platform/ui/pages.h"
#include "platform/ui/pointer.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_scale.h"

namespace sp::app {
namespace {

struct ScreenSize {
    int width, height;
    int32_t ui_scale_percent = 100;
    int32_t touch_size_percent = 100;
    bool left_handed = false;
};
void PrintTo(const ScreenSize& s, std::ostream* os) {
    *os << s.width << "x" << s.height << " at " << s.ui_scale_percent << " %, touch "
        << s.touch_size_percent << " %" << (s.left_handed ? " left-handed" : "");
}

// The font the renderer draws with, measured without a window.
class Font {
public:
    Font() {
        context_ = ImGui::CreateContext();
        font_ = ImGui::GetIO().Fonts->AddFontFromFileTTF(STRIKEPOINT_FONT_FILE, 48.f);
        ImGui::GetIO().Fonts->Build();
    }
    ~Font() { ImGui::DestroyContext(context_); }
    bool loaded() const { return font_ != nullptr; }
    ImVec2 extent(const std::string& text, float size) const {
        return font_->CalcTextSizeA(size, FLT_MAX, 0.f, text.c_str());
    }

private:
    ImGuiContext* context_;
    ImFont* font_;
};

struct Drawn {
    const GameObject* object;  // none for a touch button
    std::string name;
    ScreenRect rect;
};

bool overlap(const ScreenRect& a, const ScreenRect& b) {
    // A shared edge is no overlap.
    return a.x + 0.5f < b.x + b.width && b.x + 0.5f < a.x + a.width &&
           a.y + 0.5f < b.y + b.height && b.y + 0.5f < a.y + a.height;
}

bool within(const GameObject* inner, const GameObject* outer) {
    if (!inner || !outer) return false;
    for (const GameObject* p = inner; p; p = p->parent())
        if (p == outer) return true;
    return false;
}

// Where a text is drawn as the renderer places it.
ScreenRect text_rect(const Runtime& rt, const Font& font, const Text& text, const ScreenRect& r) {
    const ImVec2 e = font.extent(text.text, text_pixel_size(rt, text));
    float x = r.x;
    if (text.alignment == TextAlign::center) x = r.x + (r.width - e.x) * 0.5f;
    if (text.alignment == TextAlign::right) x = r.x + r.width - e.x;
    return ScreenRect{x, r.y + (r.height - e.y) * 0.5f, e.x, e.y};
}

class HudLayout : public GameFixture, public ::testing::WithParamInterface<ScreenSize> {
protected:
    void show(const char* name) {
        GameObject* g = rt->find_by_name(name, true);
        ASSERT_NE(g, nullptr) << name;
        g->set_active(true);
    }

    // Everything drawn now: images, texts where their letters are, and the touch buttons (as
    // a phone in play shows them) by the squares around their circles.
    std::vector<Drawn> drawn(const Font& font, bool with_touch_buttons = true) const {
        std::vector<Drawn> out;
        if (with_touch_buttons) {
            SdlInput touch;
            touch.set_screen_size(rt->screen_width(), rt->screen_height());
            touch.set_touch_settings(TouchSettings::read(rt->store()));
            for (const TouchControls::Button& b : touch.touch_controls().buttons)
                out.push_back({nullptr, "touch " + std::string(b.label),
                               ScreenRect{b.centre.x - b.radius, b.centre.y - b.radius,
                                          2.f * b.radius, 2.f * b.radius}});
        }
        for (const GameObject* obj : ui_elements(*rt)) {
            const ScreenRect r = obj->get_component<UiRect>()->screen_rect();
            // A backdrop over the whole screen dims what is under it by design.
            const bool backdrop = r.width >= static_cast<float>(rt->screen_width()) &&
                                  r.height >= static_cast<float>(rt->screen_height());
            if (const Image* image = obj->get_component<Image>();
                image && image->enabled() && !backdrop)
                out.push_back({obj, obj->name(), r});
            if (const Text* text = obj->get_component<Text>();
                text && text->enabled() && !text->text.empty())
                out.push_back({obj, obj->name(), text_rect(*rt, font, *text, r)});
        }
        return out;
    }

    // Runs a mission of the first mode up to its first frame of play.
    void start_mission() {
        ASSERT_TRUE(rt->load_scene_now(2)) << rt->failure();
        rt->step_frame(GameTime::kFrameTime);
    }
};

// No two drawn things overlap unless one holds the other (a label on its button, a bar in
// its frame).
void expect_apart(const std::vector<Drawn>& items, const char* state) {
    for (size_t i = 0; i < items.size(); ++i)
        for (size_t j = i + 1; j < items.size(); ++j) {
            const Drawn& a = items[i];
            const Drawn& b = items[j];
            if (within(a.object, b.object) || within(b.object, a.object)) continue;
            EXPECT_FALSE(overlap(a.rect, b.rect))
                << state << ": \"" << a.name << "\" and \"" << b.name << "\" cover each other";
        }
}

TEST_P(HudLayout, NothingTheMissionScreenShowsAtOnceOverlaps) {
    Font font;
    ASSERT_TRUE(font.loaded()) << STRIKEPOINT_FONT_FILE;
    rt->set_screen_size(GetParam().width, GetParam().height);
    rt->store().write(UiScaleSetting::kKey, GetParam().ui_scale_percent);
    rt->store().write(TouchSettings::kSizeKey, GetParam().touch_size_percent);
    rt->store().write(TouchSettings::kLeftHandedKey, GetParam().left_handed);
    start_mission();
    ASSERT_NE(rt->find_by_name("Mission card"), nullptr);
    ASSERT_TRUE(rt->find_by_name("Mission card")->active_self()) << "the start card is up";
    // Aiming at an enemy as the card shows; the longest enemies text.
    show("Target health");
    Text* enemies = rt->find_by_name("Enemies left")->get_component<Text>();
    enemies->set_enabled(false);  // its readout would write it back
    enemies->text = "ENEMIES 1 - FINAL SHOT";
    enemies->set_enabled(true);
    expect_apart(drawn(font), "the start of a mission");

    // Later in the fight: the card gone, a reload under way and a kill's marker up.
    rt->run_seconds(MissionCard::kShowSeconds + 0.1);
    ASSERT_FALSE(rt->find_by_name("Mission card", true)->active_self());
    show("Reloading");
    show("Head shot");
    show("Body shot 0");
    expect_apart(drawn(font), "a reload");

    // The clear: the controls and the markers go, the clear screen comes with its stars, its
    // tip and one of its promotions, each in turn.
    rt->find_by_name("Reloading", true)->set_active(false);
    rt->find_by_name("Head shot", true)->set_active(false);
    rt->find_by_name("Body shot 0", true)->set_active(false);
    rt->find_by_name("Target health", true)->set_active(false);
    rt->find_by_name("Controls", true)->set_active(false);
    for (const char* name : {"Mission cleared", "Star 0", "Star 1", "Star 2", "Coins earned"})
        show(name);
    rt->step_frame(GameTime::kFrameTime);
    const char* const promotions[] = {"More games 1", "More games 2", "More games 3"};
    for (const char* shown : promotions) {
        for (const char* name : promotions) rt->find_by_name(name, true)->set_active(false);
        show(shown);
        expect_apart(drawn(font, false), shown);  // the touch buttons go with the controls
    }
}

// What is drawn of `panel` and inside it.
std::vector<Drawn> drawn_within(const std::vector<Drawn>& all, const GameObject* panel) {
    std::vector<Drawn> out;
    for (const Drawn& d : all)
        if (within(d.object, panel)) out.push_back(d);
    return out;
}

// Every page of the settings panel, in the menu and over a mission's pause panel, and the
// pause panel itself: every row readable and apart from the rest.
TEST_P(HudLayout, NoSettingsPageNorThePausePanelOverlaps) {
    Font font;
    ASSERT_TRUE(font.loaded()) << STRIKEPOINT_FONT_FILE;
    rt->set_screen_size(GetParam().width, GetParam().height);
    rt->store().write(UiScaleSetting::kKey, GetParam().ui_scale_percent);
    auto every_page = [&](const char* where) {
        GameObject* panel = rt->find_by_name("Settings", true);
        ASSERT_NE(panel, nullptr);
        panel->set_active(true);
        Pages* pages = panel->get_component<Pages>();
        ASSERT_NE(pages, nullptr);
        for (int32_t k = 0; k < static_cast<int32_t>(pages->pages.size()); ++k) {
            pages->Show(k);
            rt->step_frame(GameTime::kFrameTime);
            const std::string state = std::string(where) + ", page " + std::to_string(k);
            expect_apart(drawn_within(drawn(font, false), panel), state.c_str());
        }
        GameObject* question = rt->find_by_name("Reset question", true);
        question->set_active(true);
        rt->step_frame(GameTime::kFrameTime);
        expect_apart(drawn_within(drawn(font, false), question), "the reset question");
    };
    ASSERT_TRUE(rt->load_scene_now(1)) << rt->failure();
    rt->step_frame(GameTime::kFrameTime);
    every_page("the menu");

    start_mission();
    show("Paused");
    rt->step_frame(GameTime::kFrameTime);
    expect_apart(drawn_within(drawn(font, false), rt->find_by_name("Pause menu", true)),
                 "the pause panel");
    every_page("a mission");
}

std::vector<ScreenSize> screens_at_every_ui_scale() {
    std::vector<ScreenSize> out;
    struct Touch {
        int32_t size;
        bool left_handed;
    };
    for (ScreenSize s : {ScreenSize{800, 360}, ScreenSize{1280, 720}, ScreenSize{2400, 1080},
                         ScreenSize{2560, 1600}})
        for (int32_t percent : {UiScaleSetting::kMinPercent, UiScaleSetting::kDefaultPercent,
                                UiScaleSetting::kMaxPercent})
            for (Touch t : {Touch{100, false}, Touch{TouchSettings::kMaxSizePercent, false},
                            Touch{TouchSettings::kMaxSizePercent, true},
                            Touch{TouchSettings::kMinSizePercent, true}})
                out.push_back({s.width, s.height, percent, t.size, t.left_handed});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Screens, HudLayout, ::testing::ValuesIn(screens_at_every_ui_scale()),
                         [](const auto& info) {
                             const ScreenSize& s = info.param;
                             return std::to_string(s.width) + "x" + std::to_string(s.height) +
                                    "_at_" + std::to_string(s.ui_scale_percent) + "_touch_" +
                                    std::to_string(s.touch_size_percent) +
                                    (s.left_handed ? "_left" : "");
                         });

}  // namespace
}  // namespace sp::app
