// The box the sun's shadow map covers: around the eye and ahead of it, whole on the map, and
// moved in whole texels only, so shadow edges hold still while the camera moves.

#include "platform/render/shadow_map.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sp {
namespace {

constexpr int kSize = 1024;

// Where `world` falls on the map, in texels across and down, and its depth 0 to 1.
Vec3 on_map(const Mat4& box, Vec3 world) {
    const Vec4 clip = box * Vec4(world, 1.f);
    const Vec3 unit = 0.5f * Vec3(clip) / clip.w + 0.5f;
    return Vec3(unit.x * kSize, unit.y * kSize, unit.z);
}

bool inside(Vec3 p) {
    return p.x > 0.f && p.x < kSize && p.y > 0.f && p.y < kSize && p.z > 0.f && p.z < 1.f;
}

TEST(ShadowBoxTest, CoversTheEyeAndWhatLiesAheadMoreThanWhatLiesBehind) {
    const Vec3 to_sun = glm::normalize(Vec3(0.3f, 0.8f, -0.5f));
    const Vec3 eye(12.f, 1.6f, -7.f), forward = glm::normalize(Vec3(0.2f, -0.1f, 1.f));
    const Mat4 box = fit_shadow_box(to_sun, eye, forward, kSize);
    const Vec3 flat = glm::normalize(Vec3(forward.x, 0.f, forward.z));
    EXPECT_TRUE(inside(on_map(box, eye)));
    EXPECT_TRUE(inside(on_map(box, eye + flat * 40.f))) << "ahead";
    EXPECT_FALSE(inside(on_map(box, eye - flat * 40.f))) << "behind";
    // A roof 12 m up near the eye still casts into the map.
    EXPECT_TRUE(inside(on_map(box, eye + Vec3(3.f, 12.f, 3.f))));
    // Straight up or down there is no ahead: the box sits around the eye.
    const Mat4 down = fit_shadow_box(to_sun, eye, Vec3(0.f, -1.f, 0.f), kSize);
    const Vec3 centre = on_map(down, eye);
    EXPECT_NEAR(centre.x, kSize / 2.f, 1.f);
    EXPECT_NEAR(centre.y, kSize / 2.f, 1.f);
}

// As the eye moves by fractions of a texel, a point on the ground keeps its place within its
// texel: the box jumps by whole texels or not at all.
TEST(ShadowBoxTest, MovesInWholeTexelsAsTheEyeMoves) {
    const Vec3 to_sun = glm::normalize(Vec3(-0.25f, 0.35f, 0.9f));
    const Vec3 forward(0.f, 0.f, 1.f), point(3.f, 0.f, 10.f);
    const Vec3 first = on_map(fit_shadow_box(to_sun, Vec3(0.f, 1.6f, 0.f), forward, kSize), point);
    int jumps = 0;
    Vec3 last = first;
    for (int step = 1; step <= 40; ++step) {
        const Vec3 eye(0.013f * step, 1.6f, 0.021f * step);
        const Vec3 now = on_map(fit_shadow_box(to_sun, eye, forward, kSize), point);
        for (int axis : {0, 1}) {
            const float shift = now[axis] - first[axis];
            EXPECT_NEAR(shift, std::round(shift), 0.02f) << "step " << step << " axis " << axis;
        }
        jumps += now != last;
        last = now;
    }
    EXPECT_GT(jumps, 0) << "the box follows the eye";
}

// Shapes beside the box are left out of the map; ones inside it, or reaching into it from
// beside, or standing up the sun's line from it, are drawn.
TEST(ShadowBoxTest, OnlyShapesThatCanShadowTheBoxAreDrawnIntoIt) {
    const Vec3 to_sun = glm::normalize(Vec3(0.3f, 0.8f, -0.5f));
    const Vec3 eye(0.f, 1.6f, 0.f);
    const Mat4 box = fit_shadow_box(to_sun, eye, Vec3(0.f, 0.f, 1.f), kSize);
    const auto placed = [](Vec3 at, Vec3 size) {
        return glm::scale(glm::translate(Mat4(1.f), at), size);
    };
    EXPECT_TRUE(casts_into_shadow_box(box, placed(Vec3(2.f, 0.5f, 5.f), Vec3(1.f))));
    EXPECT_TRUE(casts_into_shadow_box(box, placed(eye + to_sun * 60.f, Vec3(1.f))))
        << "high up toward the sun";
    // Beside the box, seen from the sun: a point on its edge, then 10 m past it.
    const Mat4 to_world = glm::inverse(box);
    const auto beside = [&](float past) {
        const Vec4 edge = to_world * Vec4(1.f + past / kShadowHalfWidth, 0.f, 0.f, 1.f);
        return Vec3(edge) / edge.w;
    };
    EXPECT_FALSE(casts_into_shadow_box(box, placed(beside(10.f), Vec3(1.f))));
    EXPECT_TRUE(casts_into_shadow_box(box, placed(beside(10.f), Vec3(18.f, 2.f, 18.f))))
        << "a long wall beside the box reaches into it";
    EXPECT_TRUE(casts_into_shadow_box(box, placed(beside(0.5f), Vec3(1.f))));
}

}  // namespace
}  // namespace sp
