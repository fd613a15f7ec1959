// The clear screen's stars: five-pointed pictures from the content generator, each earned star
// yellow over the dim outline of its place.

#include <gtest/gtest.h>

#include <string>

#include "content_fixture.h"
#include "platform/render/image_file.h"
#include "platform/ui/ui.h"

namespace sp::test {
namespace {

int alpha(const RgbaImage& image, int x, int y) {
    return image.pixels[(static_cast<size_t>(y) * image.width + x) * 4 + 3];
}

RgbaImage texture(const Runtime& rt, const std::string& name) {
    RgbaImage image;
    std::string why;
    EXPECT_TRUE(load_png(rt.asset_dir() / "textures" / (name + ".png"), image, why)) << why;
    return image;
}

TEST(ClearStars, TheStarPicturesAreFivePointedWithSmoothEdges) {
    ShippedContent game;
    const RgbaImage star = texture(game.rt(), "star");
    const RgbaImage outline = texture(game.rt(), "star_outline");
    ASSERT_EQ(star.width, 128);
    ASSERT_EQ(star.height, 128);
    ASSERT_EQ(outline.width, 128);
    const int c = 64;
    EXPECT_EQ(alpha(star, c, c), 255) << "the middle";
    EXPECT_EQ(alpha(star, c, 12), 255) << "the top point";
    EXPECT_EQ(alpha(star, 12, 12), 0) << "the corner beside the top point";
    EXPECT_EQ(alpha(star, c, 120), 0) << "the notch between the two lower points";
    EXPECT_GT(alpha(star, 110, 50), 200) << "the right point";
    EXPECT_EQ(alpha(star, 100, 20), 0) << "between the top and the right point";
    // An edge ramps over a texel or so instead of stepping, so it stays smooth when scaled.
    int ramp = 0;
    for (int y = 0; y < 128; ++y) {
        const int a = alpha(star, c, y);
        ramp += a > 0 && a < 255 ? 1 : 0;
    }
    EXPECT_GE(ramp, 1);
    EXPECT_LE(ramp, 4);

    EXPECT_LT(alpha(outline, c, c), 100) << "a faint middle";
    EXPECT_GT(alpha(outline, c, c), 30);
    EXPECT_EQ(alpha(outline, c, 12), 255) << "the rim at the top point";
    EXPECT_EQ(alpha(outline, 12, 12), 0);
}

TEST(ClearStars, EachEarnedStarShowsYellowOverTheOutlineOfItsPlace) {
    ShippedContent game;
    GameManager& gm = game.start_mission(0, 0);
    gm.ClearLevel->set_active(true);
    for (int i = 0; i < 3; ++i) {
        const GameObject* star = game.rt().find_by_name("Star " + std::to_string(i), true);
        ASSERT_NE(star, nullptr);
        const Image* place = star->get_component<Image>();
        ASSERT_NE(place, nullptr);
        EXPECT_EQ(place->texture, "star_outline");
        EXPECT_LT(place->colour.w, 0.5f) << "dim";
        ASSERT_EQ(star->children().size(), 1u);
        const GameObject* earned = star->children()[0];
        const Image* filled = earned->get_component<Image>();
        ASSERT_NE(filled, nullptr);
        EXPECT_EQ(filled->texture, "star");
        EXPECT_GT(filled->colour.x, 0.9f);
        EXPECT_LT(filled->colour.z, 0.3f) << "yellow";
        EXPECT_FALSE(earned->active_self()) << "revealed in turn";
    }
    game.rt().run_seconds(1.3);
    for (int i = 0; i < 3; ++i) {
        const GameObject* star = game.rt().find_by_name("Star " + std::to_string(i), true);
        EXPECT_TRUE(star->children()[0]->active_in_hierarchy()) << "star " << i << " earned";
    }
}

}  // namespace
}  // namespace sp::test
