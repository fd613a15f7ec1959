// Cover: soldiers hide behind boxes from the player, shoot from the edges and move when
// flanked.

#include <gtest/gtest.h>

#include "ai_fixture.h"

namespace sp {
namespace {

using CoverTest = test::AiTest;

// Whether a box of the level stands between the eye and the point.
GameObject* blocker(Vec3 eye, Vec3 point) {
    RayHit hit = physics::raycast(eye, point - eye, glm::length(point - eye),
                                  kDefaultRaycastLayers, TriggerHits::ignore);
    return hit && !hit.rigidbody ? hit.hit_object() : nullptr;
}

TEST_F(CoverTest, SoldierHidesBehindABoxFromThePlayer) {
    floor();
    GameObject& p = player(Vec3(0.f));
    GameObject& crate = block(0, 14, Vec3(2.f, 1.5f, 1.f), "crate");
    GameObject& s = soldier(Vec3(4, 0, 20));
    auto* b = s.get_component<SoldierBehaviour>();
    bake();
    run(0.2);
    EXPECT_EQ(b->target(), &p);
    for (int i = 0; i < 300 && b->state() != SoldierState::in_cover; ++i) run(0.02);
    ASSERT_EQ(b->state(), SoldierState::in_cover) << to_string(b->state());
    ASSERT_TRUE(b->cover());
    const Vec3 eye(0, 1.8f, 0);
    const Vec3 spot = b->cover()->position;
    EXPECT_GT(spot.z, 14.5f) << "on the far side of the crate";
    EXPECT_EQ(blocker(eye, s.position() + kUp * 1.f), &crate) << "the crate hides its head";
    EXPECT_TRUE(b->crouched());
    EXPECT_TRUE(b->cover()->can_peek);
}

}  // namespace
}  // namespace sp
