// Ray casts, sphere overlaps and the placed solid shapes.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "expect_vec.h"
#include "physics_fixture.h"

namespace sp {
namespace {

// The loose default suits the general shape checks; tests of exact surfaces pass a tighter eps,
// down to 1e-6.
void expect_close(Vec3 a, Vec3 b, float eps = 2e-3f) { test::expect_vec(a, b, eps); }

using QueriesTest = test::PhysicsTest;

// Each shape is built, hit and destroyed before the next one is made, because they all stand at
// the origin and would hide one another.
TEST_F(QueriesTest, ClosestHitRecordForEachShape) {
    struct Case {
        const char* shape;
        Vec3 point, normal;
    };
    // Each shape stands at the origin; the ray comes from z = -10 along +z, 0.2 above centre.
    const Case cases[] = {
        {"box", {0, 0.2f, -1}, {0, 0, -1}},
        {"sphere", {0, 0.2f, -std::sqrt(0.96f)}, {0, 0.2f, -std::sqrt(0.96f)}},
        {"capsule", {0, 0.2f, -1}, {0, 0, -1}},
        {"mesh", {0, 0.2f, -1}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        GameObject& o = rt().create_object(c.shape);
        // The collider's fields are filled in while the object is inactive, and activation then
        // brings the finished shape into the world. A collider changed on an active object is
        // followed by refresh() instead, as the fixture's builders do.
        o.set_active(false);
        std::string s = c.shape;
        if (s == "box") {
            o.add_component<BoxCollider>().size = Vec3(2.f);
        } else if (s == "sphere") {
            // At 0.2 above the centre the surface lies where 0.04 + z * z = 1, so z is about
            // -0.98. With radius 1 and centre 0, the hit point and the outward normal are the same
            // vector.
            o.add_component<SphereCollider>().radius = 1.f;
        } else if (s == "capsule") {
            auto& cap = o.add_component<CapsuleCollider>();
            cap.radius = 1.f;
            // The height includes both caps, so the straight part runs from y = -1 to 1. The ray
            // at y = 0.2 meets that part, which is why the expected normal has no y component.
            cap.height = 4.f;
        } else {
            auto& m = o.add_component<MeshCollider>();  // a wall facing -z at z = -1
            m.vertices = {{-5, -5, -1}, {5, -5, -1}, {5, 5, -1}, {-5, 5, -1}};
            m.triangles = {0, 1, 2, 0, 2, 3};
        }
        o.set_active(true);

        // The direction has length 3 on purpose: the distance must still come out in world units.
        // For the box that is 9, not the 3 that counting in direction vectors would give.
        RayHit hit = physics::raycast(Vec3(0, 0.2f, -10), Vec3(0, 0, 3));
        ASSERT_TRUE(hit) << c.shape;
        SCOPED_TRACE(c.shape);
        expect_close(hit.point, c.point);
        // Only the sizes of the components are compared here; the dot product below settles which
        // way the normal points.
        expect_close(glm::abs(hit.normal), glm::abs(c.normal));
        EXPECT_LT(glm::dot(hit.normal, Vec3(0, 0, 1)), 0.f) << c.shape << ": faces the ray";
        EXPECT_NEAR(hit.distance, glm::length(hit.point - Vec3(0, 0.2f, -10)), 1e-3f);
        // Without a Rigidbody, the hit object is the collider's own object.
        EXPECT_EQ(hit.hit_object(), &o);
        EXPECT_EQ(&hit.collider->object(), &o);
        EXPECT_FALSE(hit.rigidbody);
        rt().destroy(o);
        // Lets the frame end, which completes the removal before the next shape is created.
        rt().step_frame(0.02);
    }
}

TEST_F(QueriesTest, NearestOfSeveralWinsAndMissesAreEmpty) {
    // The far box is created first, so returning the first collider in creation order would fail
    // the test.
    GameObject& far = box(Vec3(0, 0, 20), Vec3(1.f), "far");
    GameObject& near = box(Vec3(0, 0, 5), Vec3(1.f), "near");
    RayHit hit = physics::raycast(Vec3(0.f), Vec3(0, 0, 1));
    EXPECT_EQ(hit.hit_object(), &near);
    // The near box is centred at 5 and its face is half a unit closer.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    // From the other side the order is reversed: the far box's face at z = 20.5 now comes first.
    RayHit behind = physics::raycast(Vec3(0, 0, 30), Vec3(0, 0, -1));
    EXPECT_EQ(behind.hit_object(), &far);
    RayHit miss = physics::raycast(Vec3(0.f), Vec3(0, 1, 0));
    EXPECT_TRUE(miss.empty());
    EXPECT_FALSE(miss);
    EXPECT_TRUE(physics::raycast(Vec3(0.f), Vec3(0.f)).empty()) << "no direction, no ray";
}

TEST_F(QueriesTest, HitObjectIsTheBodysObjectForAChildCollider) {
    GameObject& enemy = rt().create_object("enemy");
    enemy.set_position(Vec3(0, 0, 10));
    // The head has the only collider here; the enemy object itself has none.
    GameObject& head = box(Vec3(0, 2, 10), Vec3(0.5f), "head", &enemy);
    // Added after the child's collider exists, so the test also covers a collider that has to
    // attach to a body arriving later.
    auto& rb = enemy.add_component<Rigidbody>();
    rb.set_kinematic(true);
    RayHit hit = physics::raycast(Vec3(0, 2, 0), Vec3(0, 0, 1));
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit.collider->object(), &head);
    // With a body, the hit object moves up to the body's object, while hit.collider still names
    // the exact part that was struck.
    EXPECT_EQ(hit.hit_object(), &enemy);
    EXPECT_EQ(hit.rigidbody.get(), &rb);
    EXPECT_EQ(hit.collider->attached_rigidbody(), &rb);
}

TEST_F(QueriesTest, LayersTriggersAndLength) {
    GameObject& ignored = box(Vec3(0, 0, 2), Vec3(1.f), "ignored");
    // A layer change is not followed by refresh() in these tests, unlike the trigger flag below.
    ignored.set_layer(kIgnoreRaycastLayer);
    GameObject& trigger = box(Vec3(0, 0, 4), Vec3(1.f), "trigger");
    auto* tc = trigger.get_component<BoxCollider>();
    tc->is_trigger = true;
    tc->refresh();
    GameObject& wall = box(Vec3(0, 0, 6), Vec3(1.f), "wall");
    wall.set_layer(9);

    // The three boxes stand in a row with their near faces at 1.5, 3.5 and 5.5. The object that is
    // hit therefore tells which ones in front of it were filtered out, and nullptr stands for a
    // miss. The lengths 3.4 and 3.6 lie on either side of the trigger's face.
    struct Case {
        const char* what;
        float length;
        LayerMask layers;
        TriggerHits triggers;
        GameObject* expected;
    };
    const Case cases[] = {
        {"layer 2 skipped, trigger hit by default", INFINITY, kDefaultRaycastLayers,
         TriggerHits::collide, &trigger},
        {"layer 2 asked for", INFINITY, kAllLayers, TriggerHits::collide, &ignored},
        {"triggers ignored", INFINITY, kDefaultRaycastLayers, TriggerHits::ignore, &wall},
        {"only layer 9", INFINITY, layer_bit(9), TriggerHits::collide, &wall},
        {"empty layer set", INFINITY, 0u, TriggerHits::collide, nullptr},
        {"too short for the trigger", 3.4f, kDefaultRaycastLayers, TriggerHits::collide, nullptr},
        {"just long enough", 3.6f, kDefaultRaycastLayers, TriggerHits::collide, &trigger},
        {"zero length", 0.f, kAllLayers, TriggerHits::collide, nullptr},
    };
    for (const Case& c : cases) {
        RayHit hit = physics::raycast(Vec3(0.f), Vec3(0, 0, 1), c.length, c.layers, c.triggers);
        EXPECT_EQ(hit.hit_object(), c.expected) << c.what;
    }
}

// Each change is followed by a query with no step in between, so the queries have to pick up the
// new state by themselves.
TEST_F(QueriesTest, CollidersFollowPlacementActivationAndRemovalAtOnce) {
    GameObject& b = box(Vec3(0, 0, 5), Vec3(1.f));
    EXPECT_TRUE(physics::raycast(Vec3(0.f), Vec3(0, 0, 1)));

    b.set_position(Vec3(10, 0, 5));  // moved by game code, no step in between
    // Checks the old place as well as the new one, since a stale copy left behind would still be
    // hit here.
    EXPECT_FALSE(physics::raycast(Vec3(0.f), Vec3(0, 0, 1)));
    EXPECT_TRUE(physics::raycast(Vec3(10, 0, 0), Vec3(0, 0, 1)));

    b.set_active(false);
    EXPECT_FALSE(physics::raycast(Vec3(10, 0, 0), Vec3(0, 0, 1)));
    b.set_active(true);
    EXPECT_TRUE(physics::raycast(Vec3(10, 0, 0), Vec3(0, 0, 1)));

    rt().destroy(b);  // the object stays until the frame ends, but queries no longer see it
    EXPECT_FALSE(physics::raycast(Vec3(10, 0, 0), Vec3(0, 0, 1)));
    EXPECT_TRUE(physics::overlap_sphere(Vec3(10, 0, 5), 1.f).empty());
    // Ends the frame, so the last check covers the state after the object is really gone.
    rt().step_frame(0.02);
    EXPECT_FALSE(physics::raycast(Vec3(10, 0, 0), Vec3(0, 0, 1)));
}

// For looks: a cast that sees the colliders where the world last brought them up to date and
// leaves that to the next query or step, which then sees the move.
TEST_F(QueriesTest, ACastAsPlacedSeesTheLastBroughtUpPlacesAndBringsNothingUp) {
    GameObject& b = box(Vec3(0, 0, 5), Vec3(1.f));
    EXPECT_TRUE(physics::raycast(Vec3(0.f), Vec3(0, 0, 1)));
    b.set_position(Vec3(10, 0, 5));
    EXPECT_TRUE(physics::raycast_as_placed(Vec3(0.f), Vec3(0, 0, 1), 20.f));
    EXPECT_FALSE(physics::raycast_as_placed(Vec3(10, 0, 0), Vec3(0, 0, 1), 20.f));
    EXPECT_TRUE(physics::raycast(Vec3(10, 0, 0), Vec3(0, 0, 1)));
    EXPECT_TRUE(physics::raycast_as_placed(Vec3(10, 0, 0), Vec3(0, 0, 1), 20.f));
    EXPECT_FALSE(physics::raycast_as_placed(Vec3(0.f), Vec3(0, 0, 1), 20.f));
}

// The world brings up to date only the colliders on or below objects that moved: whatever way
// a placed collider is moved, one step later rays find it at its new place and not at its old,
// and it is still level geometry.
TEST_F(QueriesTest, MovedPlacedCollidersAreFoundWhereTheyWentAfterAStep) {
    struct Case {
        const char* what;
        // Builds the scene around the collider's object and moves it; returns where the
        // collider's centre should be and where it should no longer be.
        std::function<std::pair<Vec3, Vec3>(Runtime&, GameObject& collider)> move;
    };
    const Case cases[] = {
        {"its own object moved",
         [](Runtime&, GameObject& c) {
             c.set_position(Vec3(10, 0, 5));
             return std::pair{Vec3(10, 0, 5), Vec3(0, 0, 5)};
         }},
        {"its parent moved",
         [](Runtime& rt, GameObject& c) {
             GameObject& parent = rt.create_object("parent");
             c.set_parent(&parent);
             rt.step_frame(0.02);
             parent.set_position(Vec3(10, 0, 0));
             return std::pair{Vec3(10, 0, 5), Vec3(0, 0, 5)};
         }},
        {"its grandparent turned",
         [](Runtime& rt, GameObject& c) {
             GameObject& top = rt.create_object("top");
             GameObject& mid = rt.create_object("mid", &top);
             c.set_parent(&mid);
             rt.step_frame(0.02);
             top.set_rotation(euler(0, 90, 0));
             return std::pair{Vec3(5, 0, 0), Vec3(0, 0, 5)};
         }},
        {"put under a parent that then moved",
         [](Runtime& rt, GameObject& c) {
             GameObject& parent = rt.create_object("parent");
             parent.set_position(Vec3(20, 0, 0));
             rt.step_frame(0.02);
             c.set_parent(&parent, false);  // at (20, 0, 5) now
             rt.step_frame(0.02);
             parent.set_position(Vec3(30, 0, 0));
             return std::pair{Vec3(30, 0, 5), Vec3(20, 0, 5)};
         }},
        {"its old parent moved after it left",
         [](Runtime& rt, GameObject& c) {
             GameObject& old_parent = rt.create_object("old parent");
             GameObject& new_parent = rt.create_object("new parent");
             c.set_parent(&old_parent);
             rt.step_frame(0.02);
             c.set_parent(&new_parent);
             rt.step_frame(0.02);
             old_parent.set_position(Vec3(10, 0, 0));
             new_parent.set_position(Vec3(-10, 0, 0));
             return std::pair{Vec3(-10, 0, 5), Vec3(0, 0, 5)};
         }},
        {"switched off and on again under a parent that then moved",
         [](Runtime& rt, GameObject& c) {
             GameObject& parent = rt.create_object("parent");
             c.set_parent(&parent);
             c.set_active(false);
             rt.step_frame(0.02);
             c.set_active(true);
             rt.step_frame(0.02);
             parent.set_position(Vec3(10, 0, 0));
             return std::pair{Vec3(10, 0, 5), Vec3(0, 0, 5)};
         }},
    };
    // Colliders that stay put, more of them than objects move in any case, so the world looks
    // only below what moved.
    for (int i = 0; i < 4; ++i) box(Vec3(0, 0, -50.f - 5.f * i), Vec3(1.f), "bystander");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject& b = box(Vec3(0, 0, 5), Vec3(1.f), "moved");
        rt().step_frame(0.02);
        const auto [now, before] = c.move(rt(), b);
        rt().step_frame(0.02);
        // Straight down from above: what the ray meets first is the box's top.
        const RayHit there = physics::raycast_as_placed(now + Vec3(0, 10, 0), Vec3(0, -1, 0), 20.f);
        EXPECT_EQ(there.hit_object(), &b);
        EXPECT_NEAR(there.point.y, 0.5f, 1e-3f);
        EXPECT_FALSE(physics::raycast_as_placed(before + Vec3(0, 10, 0), Vec3(0, -1, 0), 20.f));
        Vec3 lo, hi;
        b.get_component<BoxCollider>()->world_bounds(lo, hi);
        expect_close((lo + hi) * 0.5f, now, 1e-4f);
        std::vector<SolidShape> shapes = world().solid_shapes();
        ASSERT_EQ(shapes.size(), 5u) << "a placed collider stays level geometry as it moves";
        EXPECT_EQ(shapes[4].collider, b.get_component<BoxCollider>());
        rt().destroy(b.root());
        rt().step_frame(0.02);
    }
}

TEST_F(QueriesTest, ScaledParentsScaleTheirCollidersShape) {
    GameObject& parent = rt().create_object("parent");
    parent.set_local_scale(Vec3(4.f));
    box(Vec3(0, 0, 10), Vec3(1.f), "child", &parent);  // 4 units wide in the world
    // The child is 4 units across, so its side reaches x = 2 and its face is at z = 8. Unscaled it
    // would reach only x = 0.5, and this ray would miss.
    RayHit hit = physics::raycast(Vec3(1.5f, 0, 0), Vec3(0, 0, 1));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.distance, 8.f, 1e-3f);
}

// The names are compared as ordered lists, so a result with the right colliders in another order
// fails too.
TEST_F(QueriesTest, OverlapIsInCreationOrderAndRadiusZeroMeansContainingThePoint) {
    box(Vec3(0.f), Vec3(4.f), "a");
    sphere(Vec3(1, 0, 0), 1.f, "b");
    box(Vec3(3, 0, 0), Vec3(1.f), "c");
    box(Vec3(30, 0, 0), Vec3(1.f), "far away");
    GameObject& hidden = box(Vec3(0.f), Vec3(1.f), "on layer 5");
    hidden.set_layer(5);

    auto names = [](const std::vector<Collider*>& cs) {
        std::vector<std::string> n;
        for (Collider* c : cs) n.push_back(c->object().name());
        return n;
    };
    using V = std::vector<std::string>;
    // The sphere reaches from x = -1 to 3. It takes in "c", which begins at 2.5, but stays well
    // short of the box at 30.
    EXPECT_EQ(names(physics::overlap_sphere(Vec3(1, 0, 0), 2.f)), (V{"a", "b", "c", "on layer 5"}));
    EXPECT_EQ(names(physics::overlap_sphere(Vec3(1, 0, 0), 2.f, ~layer_bit(5))),
              (V{"a", "b", "c"}));
    // The point x = 1.5 lies inside "a" (up to 2) and "b" (0 to 2), but outside "c" (from 2.5) and
    // the hidden box (up to 0.5).
    EXPECT_EQ(names(physics::overlap_sphere(Vec3(1.5f, 0, 0), 0.f)), (V{"a", "b"}));
    EXPECT_EQ(names(physics::overlap_sphere(Vec3(3, 0, 0), 0.f)), (V{"c"}));
    EXPECT_TRUE(physics::overlap_sphere(Vec3(0, 50, 0), 0.f).empty());
    // The centre is inside "a", so the empty result comes from the negative radius, not from an
    // empty place.
    EXPECT_TRUE(physics::overlap_sphere(Vec3(0.f), -1.f).empty());
}

}  // namespace
}  // namespace sp

namespace sp {
namespace {

// Both shapes contain the origin. Neither may be reported where the ray leaves it, at z = 1 for
// the box and 1.2 for the sphere.
TEST_F(QueriesTest, RayStartingInsideAColliderDoesNotHitIt) {
    // The main camera sits inside the player's capsule and must aim past it.
    box(Vec3(0.f), Vec3(2.f), "around");
    sphere(Vec3(0, 0, 0.2f), 1.f, "ball around");
    GameObject& wall = box(Vec3(0, 0, 10), Vec3(1.f), "wall");
    RayHit hit = physics::raycast(Vec3(0.f), Vec3(0, 0, 1));
    EXPECT_EQ(hit.hit_object(), &wall);
}

// Both rays start exactly on a surface and point inwards, so they cross the whole shape. Neither
// the surface at the start nor the one on the way out counts as a hit.
TEST_F(QueriesTest, RayFromTheSurfaceOfAColliderDoesNotHitIt) {
    box(Vec3(0.f), Vec3(2.f), "box");
    sphere(Vec3(0, 5, 0), 1.f, "ball");
    GameObject& wall = box(Vec3(0, 0, 10), Vec3(1.f), "wall");
    GameObject& roof = box(Vec3(0, 20, 0), Vec3(1.f), "roof");
    EXPECT_EQ(physics::raycast(Vec3(0, 0, -1), Vec3(0, 0, 1)).hit_object(), &wall) << "box face";
    EXPECT_EQ(physics::raycast(Vec3(0, 4, 0), Vec3(0, 1, 0)).hit_object(), &roof) << "sphere";
}

TEST_F(QueriesTest, TurnedShapesAreHitOnTheirSurfaceWithTheirOutwardNormal) {
    const float h = std::sqrt(2.f);  // half the diagonal of a 2-unit cube
    GameObject& diamond = box(Vec3(0, 0, 10), Vec3(2.f), "diamond");
    diamond.set_rotation(euler(0, 45, 0));
    // The nearest edge of the turned cube is at z = 10 - h, about 8.59. Its faces slope back at 45
    // degrees, so 0.3 to the side the surface lies 0.3 deeper, at about 8.89.
    RayHit hit = physics::raycast(Vec3(0.3f, 0, 0), Vec3(0, 0, 1));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.distance, 10 - h + 0.3f, 1e-4f);
    expect_close(hit.point, Vec3(0.3f, 0, 10 - h + 0.3f), 1e-4f);
    // The vector (1, 0, -1) has length h, so dividing by h gives the unit normal.
    expect_close(hit.normal, Vec3(1, 0, -1) / h, 1e-5f);
    // No step follows: the capsule below is put in the same place, and a destroyed object is
    // already hidden from queries.
    rt().destroy(diamond);

    // Capsules 3 long along x, two ways: by their direction and by their object's turn.
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way ? "turned object" : "direction x");
        GameObject& o = rt().create_object("capsule");
        o.set_active(false);
        o.set_position(Vec3(0, 0, 10));
        auto& cap = o.add_component<CapsuleCollider>();
        cap.radius = 0.5f;
        // With caps of radius 0.5 this leaves a straight part 2 long, from x = -1 to 1, and the
        // tips at -1.5 and 1.5.
        cap.height = 3.f;
        if (way)
            o.set_rotation(euler(0, 0, 90));
        else
            cap.direction = Axis::x;
        o.set_active(true);
        // At x = 0.8 the ray still meets the straight part, so the normal has no x component. A
        // cap would have tilted it.
        RayHit side = physics::raycast(Vec3(0.8f, 0, 0), Vec3(0, 0, 1));
        ASSERT_TRUE(side);
        EXPECT_NEAR(side.distance, 9.5f, 1e-4f);
        expect_close(side.normal, Vec3(0, 0, -1), 1e-5f);
        RayHit tip = physics::raycast(Vec3(-10, 0, 10), Vec3(1, 0, 0));
        ASSERT_TRUE(tip);
        EXPECT_NEAR(tip.distance, 8.5f, 1e-4f);
        expect_close(tip.normal, Vec3(-1, 0, 0), 1e-5f);
        // A capsule still standing along y would reach up to 1.5 and be hit at 1.2.
        EXPECT_FALSE(physics::raycast(Vec3(0, 1.2f, 0), Vec3(0, 0, 1))) << "thin across y";
        rt().destroy(o);
        rt().step_frame(0.02);
    }
}

// Each pair of rays runs just inside and just outside an outline, 1e-5 to either side. A shape
// enlarged, shrunk or rounded by more than that would fail one of them.
TEST_F(QueriesTest, EdgesAreExact) {
    const float e = 1e-5f;
    box(Vec3(0, 0, 10), Vec3(2.f), "box");
    sphere(Vec3(10, 0, 10), 1.f, "ball");
    EXPECT_TRUE(physics::raycast(Vec3(1 - e, 0, 0), Vec3(0, 0, 1))) << "inside the box's side";
    EXPECT_FALSE(physics::raycast(Vec3(1 + e, 0, 0), Vec3(0, 0, 1))) << "outside the box's side";
    EXPECT_TRUE(physics::raycast(Vec3(-1 + e, 1 - e, 0), Vec3(0, 0, 1))) << "inside a corner";
    EXPECT_FALSE(physics::raycast(Vec3(-1 - e, 1 - e, 0), Vec3(0, 0, 1))) << "outside a corner";
    RayHit rim = physics::raycast(Vec3(10, 1 - e, 0), Vec3(0, 0, 1));
    ASSERT_TRUE(rim) << "inside the ball's rim";
    // This close to the rim the ray enters just before the ball's middle: half the chord is
    // sqrt(2e - e * e), close to sqrt(2e), or about 0.0045.
    EXPECT_NEAR(rim.distance, 10 - std::sqrt(2 * e), 1e-4f);
    EXPECT_FALSE(physics::raycast(Vec3(10, 1 + e, 0), Vec3(0, 0, 1))) << "outside the rim";
}

// Along +z from the hull's centre, the near faces come at 11.9 for the decal, 12.1 for the sensor
// and 12.5 for the armour. The three casts from there loosen the filters one at a time, and each
// finds the next nearer part.
TEST_F(QueriesTest, ChildCollidersOfATurnedBodyKeepTheirOwnPlaceAndRules) {
    GameObject& tank = rt().create_object("tank");
    tank.set_position(Vec3(0, 0, 10));
    // The tank is turned before its children are created; they are placed in world space but take
    // on its rotation.
    tank.set_rotation(euler(0, 90, 0));
    box(Vec3(0, 0, 10), Vec3(2.f), "hull", &tank);
    // Long along its own z, so across the world's x once the tank is turned.
    GameObject& armour = box(Vec3(0, 0, 13), Vec3(1, 1, 3), "armour", &tank);
    GameObject& decal = box(Vec3(0, 0, 12), Vec3(0.2f), "decal", &tank);
    decal.set_layer(kIgnoreRaycastLayer);
    GameObject& sensor = sphere(Vec3(0, 0, 12.5f), 0.4f, "sensor", &tank);
    auto* sc = sensor.get_component<SphereCollider>();
    sc->is_trigger = true;
    sc->refresh();
    auto& rb = tank.add_component<Rigidbody>();
    rb.set_kinematic(true);

    // From inside the hull: past it, past the decal (layer 2) and the sensor (a trigger).
    RayHit hit = physics::raycast(Vec3(0, 0, 10), Vec3(0, 0, 1), INFINITY, kDefaultRaycastLayers,
                                  TriggerHits::ignore);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit.collider->object(), &armour);
    EXPECT_EQ(hit.hit_object(), &tank);
    EXPECT_EQ(hit.rigidbody.get(), &rb);
    // The turned armour is 1 deep along the world's z, so its face is at 12.5. Unturned, it would
    // be 3 deep and begin at 11.5.
    EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);
    expect_close(hit.normal, Vec3(0, 0, -1), 1e-5f);

    // The default layers still skip the decal, but triggers now count, so the sensor is first.
    EXPECT_EQ(&physics::raycast(Vec3(0, 0, 10), Vec3(0, 0, 1)).collider->object(), &sensor);
    EXPECT_EQ(
        &physics::raycast(Vec3(0, 0, 10), Vec3(0, 0, 1), INFINITY, kAllLayers).collider->object(),
        &decal);

    // At z = 13 the ray passes behind the sensor, which ends at 12.9, and meets the armour's long
    // side at x = -1.5.
    RayHit across = physics::raycast(Vec3(-10, 0, 13), Vec3(1, 0, 0));
    ASSERT_TRUE(across);
    EXPECT_EQ(&across.collider->object(), &armour);
    EXPECT_NEAR(across.distance, 8.5f, 1e-4f);
    expect_close(across.normal, Vec3(-1, 0, 0), 1e-5f);
}

TEST_F(QueriesTest, MeshesAndPrimitivesCompeteForTheNearestHit) {
    // Builds the mesh with its object inactive, so that no refresh() is needed. The wall is 10 by
    // 10, made of two triangles sharing a diagonal.
    auto wall = [&](GameObject& o, float z) {
        o.set_active(false);
        auto& m = o.add_component<MeshCollider>();  // facing -z at `z` in the object's axes
        m.vertices = {{-5, -5, z}, {5, -5, z}, {5, 5, z}, {-5, 5, z}};
        m.triangles = {0, 1, 2, 0, 2, 3};
        o.set_active(true);
    };
    GameObject& level = rt().create_object("level");
    wall(level, 5.f);
    GameObject& crate = box(Vec3(0, 0, 8), Vec3(1.f), "crate");
    // The crate's face is at 7.5, behind the mesh at 5. Once moved to z = 3 its face is at 2.5 and
    // it has to win, so neither kind of shape may simply take precedence.
    EXPECT_EQ(physics::raycast(Vec3(0.f), Vec3(0, 0, 1)).hit_object(), &level);
    EXPECT_NEAR(physics::raycast(Vec3(0.f), Vec3(0, 0, 1)).distance, 5.f, 1e-4f);
    crate.set_position(Vec3(0, 0, 3));
    EXPECT_EQ(physics::raycast(Vec3(0.f), Vec3(0, 0, 1)).hit_object(), &crate);
    EXPECT_NEAR(physics::raycast(Vec3(0.f), Vec3(0, 0, 1)).distance, 2.5f, 1e-4f);

    // A mesh on a turned body: the engine's test, in the body's frame.
    GameObject& lift = rt().create_object("lift");
    lift.set_position(Vec3(20, 0, 0));
    lift.set_rotation(euler(0, 90, 0));
    GameObject& floor = rt().create_object("floor", &lift);
    wall(floor, 2.f);  // 2 along the lift's z, which is the world's +x or -x
    auto& rb = lift.add_component<Rigidbody>();
    rb.set_kinematic(true);
    // The lift's own z axis in world space, found as the difference of two points. The test then
    // holds whichever way a positive turn goes.
    const Vec3 facing = lift.transform_point(Vec3(0, 0, 1)) - lift.position();
    // Starts 10 out along that axis and looks back at the mesh, which is 2 from the lift, so the
    // distance is 8. It meets the wall from the opposite side to the level's ray, and the normal
    // must still face the ray.
    RayHit hit = physics::raycast(lift.position() + facing * 10.f, -facing);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit.collider->object(), &floor);
    EXPECT_EQ(hit.rigidbody.get(), &rb);
    EXPECT_NEAR(hit.distance, 8.f, 1e-3f);
    EXPECT_GT(glm::dot(hit.normal, facing), 0.99f) << "faces the ray";
}

// The same questions are asked twice so that an answer cannot depend on where the broadphase keeps
// the crates at that moment.
TEST_F(QueriesTest, NearestOfManyWhileTheBroadphaseSettles) {
    // A 20 x 20 grid of crates, 3 apart; each query is asked on the fresh broadphase and
    // again once the crates have settled into its tree for placed objects.
    std::vector<GameObject*> grid;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j)
            grid.push_back(&box(Vec3(i * 3.f, 0, j * 3.f), Vec3(1.f), "crate"));
    // Undoes the order of the loops above: i counts along x and j along z, 20 crates to each i.
    auto at = [&](int i, int j) { return grid[static_cast<size_t>(i * 20 + j)]; };
    for (int settled = 0; settled < 2; ++settled) {
        SCOPED_TRACE(settled ? "settled" : "fresh");
        for (int i = 0; i < 20; i += 3) {
            RayHit along = physics::raycast(Vec3(i * 3.f, 0, -10), Vec3(0, 0, 1));
            EXPECT_EQ(along.hit_object(), at(i, 0));
            EXPECT_NEAR(along.distance, 9.5f, 1e-4f);
            // The last crate of the row is centred at z = 57 and is the first one seen from 100.
            RayHit back = physics::raycast(Vec3(i * 3.f, 0, 100), Vec3(0, 0, -1));
            EXPECT_EQ(back.hit_object(), at(i, 19));
            // The start lies in the gap between crate 9, which ends at 27.5, and crate 10, which
            // begins at 29.5.
            RayHit within = physics::raycast(Vec3(i * 3.f, 0, 28.5f), Vec3(0, 0, 1));
            EXPECT_EQ(within.hit_object(), at(i, 10));
            EXPECT_NEAR(within.distance, 1.f, 1e-4f);
            EXPECT_FALSE(physics::raycast(Vec3(i * 3.f + 1.5f, 0, -10), Vec3(0, 0, 1)))
                << "between the rows";
        }
        // This direction is not of unit length either. The ray meets the first crate at its corner
        // (-0.5, -0.5), 9.5 away along both axes.
        RayHit diagonal = physics::raycast(Vec3(-10, 0, -10), Vec3(1, 0, 1));
        EXPECT_EQ(diagonal.hit_object(), at(0, 0));
        EXPECT_NEAR(diagonal.distance, std::sqrt(2.f) * 9.5f, 1e-4f);
        // The start is inside crate (10, 10), which is therefore skipped. The corner of crate (9,
        // 9) is 2.5 away along both axes, about 3.54 in all and within the length of 4.
        EXPECT_EQ(physics::raycast(Vec3(30, 0, 30), Vec3(-1, 0, -1), 4.f).hit_object(), at(9, 9))
            << "short ray from inside the grid";
        // Runs the frames between the two rounds; after the second round they have no further
        // effect on the checks.
        rt().run_frames(10, GameTime::kFixedStep);
    }
}

TEST_F(QueriesTest, SolidShapesAreThePlacedSolidCollidersWithShapeAndPlacement) {
    GameObject& crate = box(Vec3(1, 2, 3), Vec3(2, 4, 6), "crate");
    crate.set_rotation(euler(0, 90, 0));
    sphere(Vec3(0, 5, 0), 0.75f, "rock");
    GameObject& post = rt().create_object("post");
    auto& cap = post.add_component<CapsuleCollider>();
    cap.radius = 0.5f;
    cap.height = 3.f;
    cap.direction = Axis::x;
    cap.refresh();
    GameObject& ground = rt().create_object("ground");
    ground.set_local_scale(Vec3(2.f));
    ground.set_active(false);
    auto& mesh = ground.add_component<MeshCollider>();
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    mesh.triangles = {0, 2, 1};
    ground.set_active(true);
    // Neither bodies, triggers nor character controllers are level.
    ball(Vec3(5, 5, 5));
    auto& zone = *box(Vec3(0, 0, 9), Vec3(1.f), "zone").get_component<BoxCollider>();
    zone.is_trigger = true;
    zone.refresh();
    rt().create_object("walker").add_component<CharacterController>();

    // The list follows creation order, so the checks below can use fixed indices: crate 0, rock 1,
    // post 2, ground 3.
    std::vector<SolidShape> shapes = world().solid_shapes();
    std::vector<std::string> names;
    for (const SolidShape& s : shapes) names.push_back(s.collider->object().name());
    EXPECT_EQ(names, (std::vector<std::string>{"crate", "rock", "post", "ground"}));
    // Stops the test here on a wrong count, before shapes[3] would read past the end.
    ASSERT_EQ(shapes.size(), 4u);

    EXPECT_EQ(shapes[0].kind, SolidShape::Kind::box);
    expect_close(shapes[0].half_extents, Vec3(1, 2, 3), 1e-6f);
    // Turned a quarter about y: its own x points along the world's -z.
    expect_close(shapes[0].placement.apply(Vec3(1, 0, 0)), Vec3(1, 2, 2), 1e-5f);
    // The origin of the shape's own space maps to the object's position.
    expect_close(shapes[0].placement.apply(Vec3(0.f)), Vec3(1, 2, 3), 1e-6f);
    EXPECT_EQ(shapes[1].kind, SolidShape::Kind::sphere);
    EXPECT_FLOAT_EQ(shapes[1].radius, 0.75f);
    EXPECT_EQ(shapes[2].kind, SolidShape::Kind::capsule);
    EXPECT_FLOAT_EQ(shapes[2].radius, 0.5f);
    // The full height of 3 less two radii of 0.5 leaves 2, and half of that is 1.
    EXPECT_FLOAT_EQ(shapes[2].half_height, 1.f);  // half of the part between the caps
    // Axis 0 is x, the direction set on the post.
    EXPECT_EQ(shapes[2].up_axis, 0);
    EXPECT_EQ(shapes[3].kind, SolidShape::Kind::mesh);
    ASSERT_EQ(shapes[3].mesh_vertices.size(), 3u);
    expect_close(shapes[3].mesh_vertices[1], Vec3(2, 0, 0), 1e-6f);  // scaled with the object
    EXPECT_EQ(std::vector<int>(shapes[3].mesh_indices.begin(), shapes[3].mesh_indices.end()),
              (std::vector<int>{0, 2, 1}));

    crate.set_position(Vec3(7, 0, 0));  // no step in between
    // Asks for the list again, because the new placement is read from a fresh call and not from
    // the shapes fetched earlier.
    expect_close(world().solid_shapes()[0].placement.apply(Vec3(0.f)), Vec3(7, 0, 0), 1e-6f);
}

// Only comparisons are made, with no fixed values, so how much a single change adds is left open.
TEST_F(QueriesTest, MembershipGrowsAsCollidersAndBodiesComeAndGoButNotAsTheyMove) {
    const uint64_t start = world().membership();
    GameObject& b = box(Vec3(0.f), Vec3(1.f));
    const uint64_t joined = world().membership();
    EXPECT_GT(joined, start);
    b.set_position(Vec3(3, 0, 0));
    // A full step is run as well, so neither the move nor the simulation may count as a change of
    // membership.
    rt().step_frame(0.02);
    EXPECT_EQ(world().membership(), joined);
    b.set_active(false);
    // Leaving raises the number too: it tracks changes and is not a count of present members,
    // which would have gone down.
    EXPECT_GT(world().membership(), joined);
    // Read again after the departure, so the last check sees the growth from the ball alone.
    const uint64_t left = world().membership();
    ball(Vec3(0, 5, 0));
    EXPECT_GT(world().membership(), left);
}

}  // namespace
}  // namespace sp
