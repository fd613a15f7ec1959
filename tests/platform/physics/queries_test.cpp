// Ray casts and sphere overlaps.

#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace sp {
namespace {

void expect_vec(Vec3 a, Vec3 b, float eps = 2e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

using QueriesTest = test::PhysicsTest;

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
        o.set_active(false);
        std::string s = c.shape;
        if (s == "box") {
            o.add_component<BoxCollider>().size = Vec3(2.f);
        } else if (s == "sphere") {
            o.add_component<SphereCollider>().radius = 1.f;
        } else if (s == "capsule") {
            auto& cap = o.add_component<CapsuleCollider>();
            cap.radius = 1.f;
            cap.height = 4.f;
        } else {
            auto& m = o.add_component<MeshCollider>();  // a wall facing -z at z = -1
            m.vertices = {{-5, -5, -1}, {5, -5, -1}, {5, 5, -1}, {-5, 5, -1}};
            m.triangles = {0, 1, 2, 0, 2, 3};
        }
        o.set_active(true);

        RayHit hit = physics::raycast(Vec3(0, 0.2f, -10), Vec3(0, 0, 3));
        ASSERT_TRUE(hit) << c.shape;
        SCOPED_TRACE(c.shape);
        expect_vec(hit.point, c.point);
        expect_vec(glm::abs(hit.normal), glm::abs(c.normal));
        EXPECT_LT(glm::dot(hit.normal, Vec3(0, 0, 1)), 0.f) << c.shape << ": faces the ray";
        EXPECT_NEAR(hit.distance, glm::length(hit.point - Vec3(0, 0.2f, -10)), 1e-3f);
        EXPECT_EQ(hit.hit_object(), &o);
        EXPECT_EQ(&hit.collider->object(), &o);
        EXPECT_FALSE(hit.rigidbody);
        rt().destroy(o);
        rt().step_frame(0.02);
    }
}

TEST_F(QueriesTest, NearestOfSeveralWinsAndMissesAreEmpty) {
    GameObject& far = box(Vec3(0, 0, 20), Vec3(1.f), "far");
    GameObject& near = box(Vec3(0, 0, 5), Vec3(1.f), "near");
    RayHit hit = physics::raycast(Vec3(0.f), Vec3(0, 0, 1));
    EXPECT_EQ(hit.hit_object(), &near);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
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
    GameObject& head = box(Vec3(0, 2, 10), Vec3(0.5f), "head", &enemy);
    auto& rb = enemy.add_component<Rigidbody>();
    rb.set_kinematic(true);
    RayHit hit = physics::raycast(Vec3(0, 2, 0), Vec3(0, 0, 1));
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit.collider->object(), &head);
    EXPECT_EQ(hit.hit_object(), &enemy);
    EXPECT_EQ(hit.rigidbody.get(), &rb);
    EXPECT_EQ(hit.collider->attached_rigidbody(), &rb);
}

TEST_F(QueriesTest, LayersTriggersAndLength) {
    GameObject& ignored = box(Vec3(0, 0, 2), Vec3(1.f), "ignored");
    ignored.set_layer(kIgnoreRaycastLayer);
    GameObject& trigger = box(Vec3(0, 0, 4), Vec3(1.f), "trigger");
    auto* tc = trigger.get_component<BoxCollider>();
    tc->is_trigger = true;
    tc->refresh();
    GameObject& wall = box(Vec3(0, 0, 6), Vec3(1.f), "wall");
    wall.set_layer(9);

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

TEST_F(QueriesTest, CollidersFollowPlacementActivationAndRemovalAtOnce) {
    GameObject& b = box(Vec3(0, 0, 5), Vec3(1.f));
    EXPECT_TRUE(physics::raycast(Vec3(0.f), Vec3(0, 0, 1)));

    b.set_position(Vec3(10, 0, 5));  // moved by game code, no step in between
    EXPECT_FALSE(physics::raycast(Vec3(0.f), Vec3(0, 0, 1)));
    EXPECT_TRUE(physics::raycast(Vec3(10, 0, 0), Vec3(0, 0, 1)));

    b.set_active(false);
    EXPECT_FALSE(physics::raycast(Vec3(10, 0, 0), Vec3(0, 0, 1)));
    b.set_active(true);
    EXPECT_TRUE(physics::raycast(Vec3(10, 0, 0), Vec3(0, 0, 1)));

    rt().destroy(b);  // the object stays until the frame ends, but queries no longer see it
    EXPECT_FALSE(physics::raycast(Vec3(10, 0, 0), Vec3(0, 0, 1)));
    EXPECT_TRUE(physics::overlap_sphere(Vec3(10, 0, 5), 1.f).empty());
    rt().step_frame(0.02);
    EXPECT_FALSE(physics::raycast(Vec3(10, 0, 0), Vec3(0, 0, 1)));
}

TEST_F(QueriesTest, ScaledParentsScaleTheirCollidersShape) {
    GameObject& parent = rt().create_object("parent");
    parent.set_local_scale(Vec3(4.f));
    box(Vec3(0, 0, 10), Vec3(1.f), "child", &parent);  // 4 units wide in the world
    RayHit hit = physics::raycast(Vec3(1.5f, 0, 0), Vec3(0, 0, 1));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.distance, 8.f, 1e-3f);
}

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
    EXPECT_EQ(names(physics::overlap_sphere(Vec3(1, 0, 0), 2.f)),
              (V{"a", "b", "c", "on layer 5"}));
    EXPECT_EQ(names(physics::overlap_sphere(Vec3(1, 0, 0), 2.f, ~layer_bit(5))),
              (V{"a", "b", "c"}));
    EXPECT_EQ(names(physics::overlap_sphere(Vec3(1.5f, 0, 0), 0.f)), (V{"a", "b"}));
    EXPECT_EQ(names(physics::overlap_sphere(Vec3(3, 0, 0), 0.f)), (V{"c"}));
    EXPECT_TRUE(physics::overlap_sphere(Vec3(0, 50, 0), 0.f).empty());
    EXPECT_TRUE(physics::overlap_sphere(Vec3(0.f), -1.f).empty());
}

}  // namespace
}  // namespace sp
