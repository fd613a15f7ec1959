// How big the UI is drawn: the automatic part from the screen's size and density, and the
// player's factor from the store.

#include "platform/ui/ui_scale.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ui/ui.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

struct ScaleCase {
    const char* screen;
    int width, height;
    float density, player, scale;
};

TEST(UiCanvasScale, FollowsTheHeightWithinTheFingerFloorTheCapAndTheFit) {
    for (const ScaleCase& c : {
             // Plain: the height over 720.
             ScaleCase{"desktop 720p", 1280, 720, 1.f, 1.f, 1.f},
             ScaleCase{"phone 2400x1080 drawn at one pixel a point", 2400, 1080, 1.f, 1.f, 1.5f},
             // A big desktop window stops at 1.5, a dense tablet of the same pixels does not.
             ScaleCase{"desktop 2560x1600", 2560, 1600, 1.f, 1.f, 1.5f},
             ScaleCase{"tablet 2560x1600 at density 2", 2560, 1600, 2.f, 1.f, 1600.f / 720.f},
             // The floor: a 56-pixel button stays 44 points high while the layout fits.
             ScaleCase{"low window", 1280, 540, 1.f, 1.f, 44.f / 56.f},
             ScaleCase{"low window, dense", 2560, 1080, 2.f, 1.f, 88.f / 56.f},
             // Too low for the floor: the layout's fit wins.
             ScaleCase{"phone 800x360 points", 800, 360, 1.f, 1.f, 360.f / kFitLayoutHeight},
             ScaleCase{"the same phone at density 3", 2400, 1080, 3.f, 1.f,
                       1080.f / kFitLayoutHeight},
             // The player's factor, as far as the layout fits.
             ScaleCase{"720p at 75 %", 1280, 720, 1.f, 0.75f, 0.75f},
             ScaleCase{"720p at 150 %", 1280, 720, 1.f, 1.5f, 720.f / kFitLayoutHeight},
             // Never below the plain height rule, which the layout always fits.
             ScaleCase{"desktop 2560x1600 at 150 %", 2560, 1600, 1.f, 1.5f, 1600.f / 720.f},
             ScaleCase{"phone 800x360 at 75 %", 800, 360, 1.f, 0.75f, 360.f / kFitLayoutHeight},
             ScaleCase{"1920x1080 at 75 %", 1920, 1080, 1.f, 0.75f, 1.125f},
         }) {
        EXPECT_NEAR(ui_canvas_scale(c.width, c.height, c.density, c.player), c.scale, 1e-4f)
            << c.screen;
    }
}

TEST(UiCanvasScale, TheSamePhysicalScreenLooksTheSameAtEveryDensity) {
    for (auto [w, h] : {std::pair{800, 360}, {1024, 500}, {1280, 720}, {1280, 800}})
        for (float player : {0.75f, 1.f, 1.5f}) {
            const float one = ui_canvas_scale(w, h, 1.f, player);
            for (int k : {2, 3})
                EXPECT_NEAR(ui_canvas_scale(w * k, h * k, static_cast<float>(k), player),
                            one * static_cast<float>(k), 1e-4f)
                    << w << "x" << h << " at density " << k;
        }
}

class UiScaleTest : public test::RuntimeTest {
protected:
    UiScaleTest() {
        register_ui_components();
        rt().add_service(std::make_unique<UiScale>());
        rt().set_screen_size(1280, 720);
    }
};

TEST_F(UiScaleTest, ThePlayersPercentTakesAtOnceClampedAndAbsentIsAHundred) {
    auto& rect = rt().create_object("button").add_component<UiRect>();
    rect.offset_min = Vec2(-50.f, -20.f);
    rect.offset_max = Vec2(50.f, 20.f);
    EXPECT_FLOAT_EQ(rect.screen_rect().width, 100.f);
    struct Case {
        int32_t percent;
        float width;
    };
    for (Case c : {Case{75, 75.f}, Case{108, 108.f}, Case{10, 75.f}, Case{-3, 75.f},
                   Case{105, 105.f}, Case{1000, 100.f * 720.f / kFitLayoutHeight}}) {
        rt().store().write(UiScaleSetting::kKey, c.percent);
        EXPECT_NEAR(rect.screen_rect().width, c.width, 1e-3f) << c.percent << " %";
    }
    rt().store().erase(UiScaleSetting::kKey);
    EXPECT_FLOAT_EQ(rect.screen_rect().width, 100.f);
}

TEST_F(UiScaleTest, TextGrowsWithThePlayersScaleAboveTheFloor) {
    auto& text = rt().create_object("caption").add_component<Text>();
    text.size = 20.f;
    rt().store().write(UiScaleSetting::kKey, 105);
    EXPECT_FLOAT_EQ(text_pixel_size(rt(), text), 21.f);
    rt().set_screen_size(800, 360);
    rt().store().write(UiScaleSetting::kKey, 75);
    EXPECT_FLOAT_EQ(text_pixel_size(rt(), text), kMinTextPixels);
}

}  // namespace
}  // namespace sp
