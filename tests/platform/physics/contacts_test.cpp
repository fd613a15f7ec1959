// Trigger and collision callbacks: once per contact start, after the physics step.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "physics_fixture.h"

namespace sp {
namespace {

// All ContactLog components of a test append to this one list, so it shows the order of callbacks
// across different objects as well as their number. It is a global that outlives a single test,
// which is why the fixture's constructor empties it first.
std::vector<std::string> g_events;

// An entry is the component's own label, the event, and then the other object's name. The label
// need not match the object: one labelled "off" on an object named "ball" writes "off.fixed".
struct ContactLog : Component {
    std::string name;
    explicit ContactLog(std::string n = "") : name(std::move(n)) {}
    void fixed_update() override { g_events.push_back(name + ".fixed"); }
    void on_trigger_enter(Collider& other) override {
        g_events.push_back(name + ".trigger:" + other.object().name());
    }
    void on_collision_enter(const Collision& c) override {
        g_events.push_back(name + ".collision:" + c.object->name());
        // Kept so that a test can check the contact's normal, point and speed after the frames
        // have run.
        last = c;
    }
    Collision last;
};

class ContactsTest : public test::PhysicsTest {
protected:
    ContactsTest() { g_events.clear(); }
    int count(const std::string& e) const {
        return static_cast<int>(std::count(g_events.begin(), g_events.end(), e));
    }
};

TEST_F(ContactsTest, CollisionEnterOncePerContactOnBothSidesAfterTheStep) {
    // One unit thick and centred at y = -0.5, so its top lies at y = 0, where the contact point is
    // expected.
    GameObject& floor = box(Vec3(0, -0.5f, 0), Vec3(20, 1, 20), "floor");
    floor.add_component<ContactLog>("floor");
    Rigidbody& rb = ball(Vec3(0, 2, 0));
    auto& log = rb.object().add_component<ContactLog>("ball");
    // The ball's lowest point starts at 1.5 and lands after about 0.55 s. The 3 s run leaves a
    // long rest, in which a callback repeated per step would raise the count above 1.
    rt().run_frames(150, 0.02);  // falls, lands, rests

    EXPECT_EQ(count("ball.collision:floor"), 1);
    EXPECT_EQ(count("floor.collision:ball"), 1);
    EXPECT_GT(log.last.normal.y, 0.9f) << "the normal points from the floor to the ball";
    EXPECT_NEAR(log.last.point.y, 0.f, 0.05f);
    // Seen from the ball, the floor comes up at the landing speed (a 1.5 m fall).
    EXPECT_NEAR(log.last.relative_velocity.y, std::sqrt(2 * 9.81f * 1.5f), 0.3f);

    // In the step of the landing, the callbacks come after that step's fixed updates.
    auto landing = std::find(g_events.begin(), g_events.end(), "ball.collision:floor");
    // Keeps landing - 1 inside the list for the next check.
    ASSERT_NE(landing, g_events.begin());
    EXPECT_EQ(*(landing - 1), "ball.fixed");
}

TEST_F(ContactsTest, TriggerEnterOnceForAMovingBodyNeverForTwoPlacedObjects) {
    world().set_gravity(Vec3(0, -9.81f, 0));
    GameObject& zone = box(Vec3(0, 0, 0), Vec3(4, 1, 4), "zone");
    auto* zc = zone.get_component<BoxCollider>();
    zc->is_trigger = true;
    // box() refreshed the collider before the flag was changed, so it is refreshed again.
    zc->refresh();
    zone.add_component<ContactLog>("zone");
    GameObject& post = box(Vec3(1, 0, 1), Vec3(0.5f), "post");  // placed inside the zone
    post.add_component<ContactLog>("post");

    Rigidbody& rb = ball(Vec3(0, 5, 0), 0.25f);
    rb.object().add_component<ContactLog>("ball");
    // Two seconds of free fall take the ball to about y = -14.6; resting on the zone it would stay
    // near 0.75.
    rt().run_frames(100, 0.02);  // falls through the zone, which does not stop it

    EXPECT_EQ(count("zone.trigger:ball"), 1);
    EXPECT_EQ(count("ball.trigger:zone"), 1);
    EXPECT_EQ(count("zone.trigger:post"), 0);
    EXPECT_EQ(count("post.trigger:zone"), 0);
    EXPECT_LT(rb.object().position().y, -5.f) << "a trigger does not stop anything";
}

TEST_F(ContactsTest, DisabledComponentsAndRemovedObjectsGetNoCallbacks) {
    box(Vec3(0, -0.5f, 0), Vec3(20, 1, 20), "floor");
    Rigidbody& a = ball(Vec3(0, 1, 0));
    auto& off = a.object().add_component<ContactLog>("off");
    off.set_enabled(false);
    Rigidbody& b = ball(Vec3(5, 1, 0));
    b.object().add_component<ContactLog>("gone");
    // Destroyed before the first frame, so this ball never gets to land.
    rt().destroy(b.object());
    rt().run_frames(100, 0.02);
    EXPECT_EQ(count("off.collision:floor"), 0);
    EXPECT_EQ(count("gone.collision:floor"), 0);
}

}  // namespace
}  // namespace sp
