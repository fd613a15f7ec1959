// Cover: soldiers hide behind boxes from the player, shoot from the edges and move when
// flanked.

#include <gtest/gtest.h>

#include "ai/ai_internal.h"
#include "ai/freeze.h"
#include "ai_fixture.h"

namespace sp {
namespace {

using SoldierCoverTest = test::AiTest;

// Whether a box of the level stands between the eye and the point.
GameObject* blocker(Vec3 eye, Vec3 point) {
    // Only the first thing the ray meets is looked at, with triggers ignored. If that has a
    // rigidbody the answer is null, even when a box stands behind it, so such bodies never pass
    // for cover.
    RayHit hit = physics::raycast(eye, point - eye, glm::length(point - eye), kDefaultRaycastLayers,
                                  TriggerHits::ignore);
    return hit && !hit.rigidbody ? hit.hit_object() : nullptr;
}

TEST_F(SoldierCoverTest, SoldierHidesBehindABoxFromThePlayer) {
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
    // With the soldier about 0.6 m behind the back face, near z = 15.1, the line from the eye at
    // 1.8 m to this point at 1 m crosses the front face at z = 13.5 about 1.09 m up, below the
    // crate's 1.5 m top.
    EXPECT_EQ(blocker(eye, s.position() + kUp * 1.f), &crate) << "the crate hides its head";
    EXPECT_TRUE(b->crouched());
    EXPECT_TRUE(b->cover()->can_peek);
}

TEST_F(SoldierCoverTest, FrozenSoldiersHoldTheirSpotsAndHiddenOnesDoNot) {
    floor();
    GameObject& s = soldier(Vec3(4, 0, 20));
    GameObject& other = soldier(Vec3(-4, 0, 20), Side::enemy, "other");
    const SoldierBehaviour* self = other.get_component<SoldierBehaviour>();
    const Vec3 where(4, 0, 20);
    // The second argument is the one asking, whose own body is left out. A frozen soldier still
    // fills its place, so the answer must stay true after freezing; deactivating the object is
    // what frees the spot.
    EXPECT_TRUE(ai::spot_taken(where, self, 1.f));
    EXPECT_FALSE(ai::spot_taken(where, s.get_component<SoldierBehaviour>(), 1.f))
        << "a soldier's own place is not taken from it";
    freeze_soldier(s);
    EXPECT_TRUE(ai::spot_taken(where, self, 1.f));
    s.set_active(false);
    EXPECT_FALSE(ai::spot_taken(where, self, 1.f));
}

TEST_F(SoldierCoverTest, SpotsLineTheFacesOfBoxesTallEnoughToHideBehind) {
    floor();
    block(0, 10, Vec3(3.f, 1.5f, 1.f), "crate");
    block(8, 10, Vec3(3.f, 0.6f, 1.f), "low step");  // hides no crouching head
    GameObject& s = soldier(Vec3(0, 0, 14));
    bake();
    const std::vector<CoverSpot> spots = s.get_component<CoverFinder>()->candidate_spots();
    ASSERT_FALSE(spots.empty());
    int behind = 0;
    for (const CoverSpot& c : spots) {
        // Just outside a face of the crate (0.5 m half-depth, 1.5 m half-width, 0.6 m out).
        const float dx = std::abs(c.position.x), dz = std::abs(c.position.z - 10.f);
        // The two halves are the z faces (0.5 + 0.6 = 1.1 m from the centre) and the x faces (1.5
        // + 0.6 = 2.1 m). The low step is centred at x = 8, so a spot beside it would fail both
        // halves and show that it had been accepted as cover.
        EXPECT_TRUE((dx < 1.5f + 0.05f && std::abs(dz - 1.1f) < 0.15f) ||
                    (dz < 0.5f + 0.05f && std::abs(dx - 2.1f) < 0.15f))
            << c.position.x << ", " << c.position.z;
        EXPECT_NEAR(c.position.y, 0.f, 0.2f) << "on the floor";
        behind += c.normal.z > 0.5f;
    }
    EXPECT_EQ(behind, 2) << "two spots along the crate's 3 m back face";
}

TEST_F(SoldierCoverTest, HidesOnlyWhereTheBoxStandsBetween) {
    floor();
    block(0, 10, Vec3(3.f, 1.5f, 1.f), "crate");
    GameObject& s = soldier(Vec3(0, 0, 14));
    bake();
    auto* cf = s.get_component<CoverFinder>();
    const Vec3 eye(0, 1.8f, 0);
    struct Case {
        const char* name;
        Vec3 spot;
        bool hidden;
    };
    const Case cases[] = {
        {"behind the crate", Vec3(0, 0, 11.1f), true},
        {"in front of it", Vec3(0, 0, 8.9f), false},
        {"beside it", Vec3(3, 0, 11.1f), false},
    };
    for (const Case& c : cases) EXPECT_EQ(cf->hides(c.spot, eye), c.hidden) << c.name;
    // The line from 20 m up at z = 5 down to the floor at z = 11.1 is still about 2 m high over
    // the crate's back edge at z = 10.5, above its 1.5 m top, so the crate hides nothing there.
    EXPECT_FALSE(cf->hides(Vec3(0, 0, 11.1f), Vec3(0, 20.f, 5.f))) << "seen from high above";
}

TEST_F(SoldierCoverTest, SearchesAreRateLimited) {
    floor();
    GameObject& p = player(Vec3(0.f));
    block(0, 10, Vec3(3.f, 1.5f, 1.f), "crate");
    GameObject& s = soldier(Vec3(0, 0, 14));
    s.get_component<SoldierBehaviour>()->set_enabled(false);  // only the finder here
    auto* cf = s.get_component<CoverFinder>();
    bake();
    const Vec3 eye(0, 1.8f, 0), chest(0, 1.3f, 0);
    const int before = cf->searches();
    std::optional<CoverSpot> first = cf->find(p, eye, chest);
    ASSERT_TRUE(first);
    for (int i = 0; i < 50; ++i) {
        run(0.02);
        std::optional<CoverSpot> again = cf->find(p, eye, chest);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->position, first->position);
    }
    // The 51 calls ask about the same target from the same points. At most five may do a real
    // search, and the rest must give back the spot already found. At least two searches show that
    // this answer expires.
    EXPECT_LE(cf->searches() - before, 5) << "a second of asking every step";
    EXPECT_GE(cf->searches() - before, 2) << "but the answer is refreshed";
    cf->set_enabled(false);
    EXPECT_FALSE(cf->find(p, eye, chest)) << "switched off, it finds nothing";
}

}  // namespace
}  // namespace sp
