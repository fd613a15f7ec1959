// The character controller: landing, walls, steps, slopes, ledges, ceilings and triggers, on
// small scenes built here.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace sp {
namespace {

// Passed to step_frame and also used to turn speeds into distances, so 3 per second is 0.06 per
// move. The ledge and trigger tests compare real displacements with speed * kStep, which holds
// only while one fixed update covers the same time.
constexpr float kStep = 0.02f;

// Drives a controller from its fixed update the way the game does: a horizontal speed,
// gravity that builds up in the air and starts over on the ground.
struct Walker : Component {
    Vec3 speed{0.f};  // horizontal, per second
    float gravity = -20.f;
    // Carried from one move to the next and owned by fixed_update, whereas tests set `speed` and
    // may change it between runs.
    float vy = 0.f;
    struct Sample {
        // `moved` is the displacement that really happened, after any blocking, not the one asked
        // for; `velocity` is what the controller itself reports, so the two can be checked against
        // each other.
        Vec3 position, moved, velocity;
        bool grounded;
        uint32_t flags;
    };
    std::vector<Sample> samples;

    void fixed_update() override {
        auto* cc = get_component<CharacterController>();
        const float dt = runtime().time().delta_time();
        // Gravity is added before the move, so a walker standing on the ground still asks for -20
        // * 0.02 * 0.02 = -0.008 downward each time. The tests that call move() directly use the
        // same -0.008 to press the capsule onto the floor.
        vy += gravity * dt;
        const Vec3 before = object().position();
        uint32_t flags = cc->move((speed + Vec3(0.f, vy, 0.f)) * dt);
        // Must come after move(), which decides whether there is ground. Without the reset vy
        // would keep growing while standing, and a walk off a ledge would start at that speed
        // instead of from rest.
        if (cc->is_grounded() && vy < 0.f) vy = 0.f;
        if ((flags & CharacterController::above) && vy > 0.f) vy = 0.f;
        samples.push_back({object().position(), object().position() - before, cc->velocity(),
                           cc->is_grounded(), flags});
    }
};

// Put on both the zone and the player in the trigger test, so each side counts its own events;
// `last` holds the name of the opposite object.
struct TriggerCount : Component {
    int enters = 0;
    std::string last;
    void on_trigger_enter(Collider& other) override {
        ++enters;
        last = other.object().name();
    }
};

// Scene helpers shared by the tests. Each one returns a reference to something the runtime
// created, so a test can go on adjusting it after the call.
class ControllerTest : public test::PhysicsTest {
protected:
    // A floor whose top is at `top`.
    GameObject& floor(float top = 0.f, float size = 100.f) {
        // The box is 1 thick and placed by its centre, so the centre lies 0.5 below the wanted
        // top: floor() spans y from -1 to 0.
        return box(Vec3(0, top - 0.5f, 0), Vec3(size, 1, size), "floor");
    }

    // The box turns about its centre, so callers must work out where the centre goes for a face or
    // an edge to land where they want it.
    GameObject& rotated_box(Vec3 position, Vec3 size, Quat rotation, const char* name) {
        GameObject& o = box(position, size, name);
        o.set_rotation(rotation);
        // box() has already built the collider unrotated, hence the refresh once the rotation is
        // set.
        o.get_component<BoxCollider>()->refresh();
        return o;
    }

    // `position` is the centre of the capsule: with the default height of 2 it stands on a floor
    // at 0 when y is 1. The step offset and slope limit stay at the component's own defaults
    // unless a test sets them.
    CharacterController& controller(Vec3 position, float radius = 0.5f, float height = 2.f,
                                    float skin = 0.02f) {
        GameObject& o = rt().create_object("player");
        o.set_position(position);
        auto& cc = o.add_component<CharacterController>();
        cc.radius = radius;
        cc.height = height;
        cc.skin_width = skin;
        // The dimensions are assigned after the component was added, so refresh() has to follow
        // them.
        cc.refresh();
        return cc;
    }

    Walker& walker(CharacterController& cc, Vec3 speed = Vec3(0.f)) {
        // The walker goes on the controller's own object because fixed_update looks the controller
        // up there with get_component.
        auto& w = cc.object().add_component<Walker>();
        w.speed = speed;
        return w;
    }

    // Runs frames until `w` has made `n` more moves.
    void run_moves(Walker& w, size_t n) {
        const size_t target = w.samples.size() + n;
        for (size_t guard = 0; w.samples.size() < target && guard < 4 * n + 8; ++guard)
            rt().step_frame(kStep);
        ASSERT_EQ(w.samples.size(), target);
    }
};

// ---- flat ground ---------------------------------------------------------------------------

struct Body {
    const char* name;
    float radius, height, skin;
    bool mesh_floor;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failures instead of the raw bytes of the struct. The other case types below do the same.
void PrintTo(const Body& c, std::ostream* os) { *os << c.name; }

class FlatGroundTest : public ControllerTest, public ::testing::WithParamInterface<Body> {};

TEST_P(FlatGroundTest, FallsLandsAndRestsAtTheFloorWithoutSinkingOrJitter) {
    const Body b = GetParam();
    if (b.mesh_floor) {
        GameObject& o = rt().create_object("floor");
        o.set_active(false);  // joins the world once it has its triangles
        auto& m = o.add_component<MeshCollider>();
        m.vertices = {{-50, 0, -50}, {50, 0, -50}, {50, 0, 50}, {-50, 0, 50}};
        // Both triangles are wound so that their normals point up: for 0, 2, 1 the cross product
        // of the two edges from vertex 0 lies along +y. Together they cover the 100 by 100 square
        // at y = 0.
        m.triangles = {0, 2, 1, 0, 3, 2};
        o.set_active(true);
    } else {
        floor();
    }
    // Half the height with no skin width added: the capsule itself must touch the floor, whatever
    // skin a case uses. For the 1.8 tall body that is 0.9.
    const float rest = b.height / 2;
    CharacterController& cc =
        controller(Vec3(0.3f, rest + 0.4f, -0.2f), b.radius, b.height, b.skin);
    Walker& w = walker(cc);
    run_moves(w, 200);

    // Starts as the sample count, 200, so a run that never touches ground fails the check below.
    // Falling 0.4 takes about ten moves, as 0.008 * (1 + 2 + ... + 10) = 0.44, so the limit of 30
    // leaves ample room.
    size_t landed = w.samples.size();
    for (size_t i = 0; i < w.samples.size(); ++i)
        if (w.samples[i].grounded) {
            landed = i;
            break;
        }
    ASSERT_LT(landed, size_t{30}) << "never landed";
    EXPECT_LT(w.samples[0].position.y, rest + 0.4f) << "falls first";
    for (size_t i = landed; i < w.samples.size(); ++i) {
        const auto& s = w.samples[i];
        SCOPED_TRACE("move " + std::to_string(i));
        EXPECT_TRUE(s.grounded);
        // Compared for equality, not as a bit test, so a stray side contact reported on flat
        // ground also fails.
        EXPECT_EQ(s.flags, CharacterController::below);
        EXPECT_NEAR(s.position.y, rest, 1e-3f);
        // Two tolerances on purpose: the height may be 1e-3 off the ideal, but once landed it may
        // not vary by more than 1e-5 from the first landed sample.
        EXPECT_NEAR(s.position.y, w.samples[landed].position.y, 1e-5f) << "jitters";
        EXPECT_FLOAT_EQ(s.position.x, 0.3f);
        EXPECT_FLOAT_EQ(s.position.z, -0.2f);
    }
}

INSTANTIATE_TEST_SUITE_P(Bodies, FlatGroundTest,
                         ::testing::Values(Body{"default", 0.5f, 2.f, 0.02f, false},
                                           Body{"thin_wide_skin", 0.3f, 1.8f, 0.08f, false},
                                           Body{"short_tiny_skin", 0.4f, 1.f, 0.001f, false},
                                           Body{"mesh_floor", 0.5f, 2.f, 0.02f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- walls ---------------------------------------------------------------------------------

struct WallCase {
    const char* name;
    float speed;  // per move
    Vec3 direction;
    float length = 100.f;  // of the wall
};
void PrintTo(const WallCase& c, std::ostream* os) { *os << c.name; }

class WallTest : public ControllerTest, public ::testing::WithParamInterface<WallCase> {};

// A wall 0.2 thick whose face is at x = 2, longer than any run. (Bullet's sweeps lose
// precision against boxes much longer than this.)
TEST_P(WallTest, SlidesAlongTheWallAndNeverEntersIt) {
    const WallCase c = GetParam();
    floor(0.f, c.length);
    box(Vec3(2.1f, 2, 0), Vec3(0.2f, 4, c.length), "wall");
    const float r = 0.5f, face = 2.f;
    // Starts near one end of the wall to leave room for the run: at 50 per move the diagonal
    // covers about 71 along z in two moves, from -45 to about 26 on a wall that ends at 50.
    CharacterController& cc = controller(Vec3(0, 1, -0.45f * c.length), r);
    const Vec3 dir = glm::normalize(c.direction);
    // `speed` is the horizontal length of one move. The small downward part keeps the floor in
    // contact, which the `below` check in each pass relies on.
    const Vec3 motion = dir * c.speed + Vec3(0, -0.008f, 0);

    // Gives at least 6 of travel and at least two moves, so one move starts when the capsule is
    // already at the wall. The tightest case, shallow_fast, travels 10 in all, of which 10 /
    // sqrt(37) = 1.64 is toward the wall, just over the 1.5 it needs to touch.
    const int moves = std::max(2, static_cast<int>(std::ceil(6.f / c.speed)));
    bool touched = false;
    for (int i = 0; i < moves; ++i) {
        SCOPED_TRACE("move " + std::to_string(i));
        const Vec3 before = cc.object().position();
        uint32_t flags = cc.move(motion);
        const Vec3 p = cc.object().position();
        EXPECT_LE(p.x + r, face + 1e-4f) << "inside the wall";
        EXPECT_NEAR(p.y, 1.f, 1e-3f);
        EXPECT_TRUE(flags & CharacterController::below);
        // Along the wall the motion is kept in full.
        EXPECT_NEAR(p.z - before.z, motion.z, 1e-3f * std::max(1.f, c.speed));
        if (flags & CharacterController::sides) touched = true;
    }
    EXPECT_TRUE(touched);
    // The checks in the loop only bound x from above. This one adds the lower bound, so a
    // controller that stopped early, for example a skin width of 0.02 away, would fail.
    EXPECT_NEAR(cc.object().position().x + r, face, 2e-3f) << "stops at the wall, not short";
}

INSTANTIATE_TEST_SUITE_P(Speeds, WallTest,
                         ::testing::Values(WallCase{"diagonal_slow", 0.05f, {1, 0, 1}},
                                           WallCase{"diagonal_walk", 0.3f, {1, 0, 1}},
                                           WallCase{"diagonal_fast", 5.f, {1, 0, 1}},
                                           WallCase{"diagonal_50", 50.f, {1, 0, 1}},
                                           WallCase{"shallow_fast", 5.f, {1, 0, 6}},
                                           WallCase{"steep_angle_50", 50.f, {6, 0, 1}},
                                           WallCase{"head_on_walk", 0.3f, {1, 0, 0}},
                                           WallCase{"head_on_50", 50.f, {1, 0, 0}},
                                           WallCase{"long_wall_walk", 0.3f, {1, 0, 1}, 200.f},
                                           WallCase{"long_wall_50", 50.f, {1, 0, 1}, 200.f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, WalksIntoACornerAndStaysOutOfBothWalls) {
    floor();
    box(Vec3(2.1f, 2, 0), Vec3(0.2f, 4, 20), "wall_x");
    box(Vec3(0, 2, 2.1f), Vec3(20, 4, 0.2f), "wall_z");
    CharacterController& cc = controller(Vec3(0, 1, 0));
    // One controller is used for all speeds. The pass at 0.1 walks into the corner (40 moves ask
    // for 4 along x and 2 along z, and 1.5 is needed on each); the faster passes then start
    // already pressed into it.
    for (float speed : {0.1f, 3.f, 50.f}) {
        for (int i = 0; i < 40; ++i) {
            cc.move(Vec3(speed, -0.008f, speed * 0.5f));
            const Vec3 p = cc.object().position();
            ASSERT_LE(p.x + 0.5f, 2.f + 1e-4f) << speed;
            ASSERT_LE(p.z + 0.5f, 2.f + 1e-4f) << speed;
            ASSERT_NEAR(p.y, 1.f, 1e-3f) << speed;
        }
        EXPECT_NEAR(cc.object().position().x, 1.5f, 2e-3f) << speed;
        EXPECT_NEAR(cc.object().position().z, 1.5f, 2e-3f) << speed;
    }
}

TEST_F(ControllerTest, RigidBodiesBlockLikeWallsAndItsOwnPartsDoNot) {
    floor();
    GameObject& crate = box(Vec3(3, 1, 0), Vec3(1, 2, 4), "crate");
    auto& rb = crate.add_component<Rigidbody>();
    // Kinematic, so neither gravity nor contact shifts the crate while its face is being measured.
    rb.set_kinematic(true);
    CharacterController& cc = controller(Vec3(0, 1, 0));
    // A hit box on the player itself and one on a child overlap the capsule.
    cc.object().add_component<BoxCollider>().size = Vec3(1.2f, 2.2f, 1.2f);
    GameObject& arm = rt().create_object("arm", &cc.object());
    // The arm's box spans x from 0.3 to 0.9 around the player, so it reaches into the capsule of
    // radius 0.5 on the side facing the crate.
    arm.set_local_position(Vec3(0.6f, 0.5f, 0));
    arm.add_component<BoxCollider>().size = Vec3(0.6f);
    cc.object().get_component<BoxCollider>()->refresh();
    arm.get_component<BoxCollider>()->refresh();

    // There is no downward part in this motion, yet `below` is still expected: ground contact must
    // be found without pushing into it. A hit on the player's own boxes would show up as an extra
    // flag or as lost distance.
    uint32_t flags = cc.move(Vec3(0, 0, 0.2f));  // away from the crate
    EXPECT_NEAR(cc.object().position().z, 0.2f, 1e-5f);
    EXPECT_EQ(flags, CharacterController::below) << "touches only the floor";

    flags = cc.move(Vec3(5, 0, 0));
    EXPECT_TRUE(flags & CharacterController::sides);
    EXPECT_NEAR(cc.object().position().x + 0.5f, 2.5f, 2e-3f) << "stops at the crate's face";
}

TEST_F(ControllerTest, IgnoresWallsOnTheirWayOutAndTriggers) {
    floor();
    GameObject& wall = box(Vec3(2, 1, 0), Vec3(0.2f, 2, 4), "wall");
    GameObject& zone = box(Vec3(3, 1, 0), Vec3(0.2f, 2, 4), "zone");
    zone.get_component<BoxCollider>()->is_trigger = true;
    zone.get_component<BoxCollider>()->refresh();
    // A trigger that rides on a body is part of the body's compound shape.
    GameObject& sensor = box(Vec3(4, 1, 0), Vec3(0.2f, 2, 4), "sensor");
    sensor.get_component<BoxCollider>()->is_trigger = true;
    sensor.get_component<BoxCollider>()->refresh();
    sensor.add_component<Rigidbody>().set_kinematic(true);
    CharacterController& cc = controller(Vec3(0, 1, 0));
    rt().destroy(wall);
    // No frame is stepped between destroy() and move(), so the wall is still waiting to be
    // removed. This pins down that state; otherwise the test could pass simply because the wall
    // was already gone.
    ASSERT_TRUE(wall.removal_pending());
    // A single move of 6 crosses the places of the wall, the zone and the sensor at x = 2, 3 and
    // 4, so being held by one of them would show in the final x.
    uint32_t flags = cc.move(Vec3(6, 0, 0));
    EXPECT_EQ(flags, CharacterController::below) << "touches only the floor";
    EXPECT_NEAR(cc.object().position().x, 6.f, 1e-5f);
}

TEST_F(ControllerTest, PushesItselfOutOfWhatMovedIntoIt) {
    // A crate placed into the capsule's side by each depth, each in its own room.
    for (float depth : {0.01f, 0.1f, 0.3f}) {
        SCOPED_TRACE(depth);
        // Spaces the rooms at x = 10, 100 and 300, so the floors, 20 wide, never overlap.
        const Vec3 room(depth * 1000.f, 0, 0);
        box(room + Vec3(0, -0.5f, 0), Vec3(20, 1, 20), "floor");
        CharacterController& cc = controller(room + Vec3(0, 1, 0));
        // Created after the controller, so the overlap arises without the capsule having moved
        // into it.
        box(room + Vec3(1.f - depth, 1, 0), Vec3(1, 2, 4), "crate");  // face at 0.5 - depth
        // The motion has no sideways part, so the change in x comes from the push out alone. At
        // depth 0.3 the face is at 0.2 and the capsule must end at x = -0.3.
        const uint32_t flags = cc.move(Vec3(0, -0.008f, 0));
        const Vec3 p = cc.object().position() - room;
        EXPECT_NEAR(p.x + 0.5f, 0.5f - depth, 1e-3f) << "touches the crate's face";
        EXPECT_LE(p.x + 0.5f, 0.5f - depth + 1e-4f);
        EXPECT_NEAR(p.y, 1.f, 1e-3f);
        EXPECT_NEAR(p.z, 0.f, 1e-4f);
        EXPECT_TRUE(cc.is_grounded());
        EXPECT_TRUE(flags & CharacterController::below);
    }
}

// A controller answers a move it made before, from the same place among the same
// surroundings, from its memory. Whatever the move would meet differently, it sweeps again.
TEST_F(ControllerTest, TheSameMoveAgainSweepsAgainWhenAnythingItWouldMeetChanged) {
    struct Room {
        Vec3 at;
        GameObject *floor, *crate, *player;
        CharacterController* cc;
    };
    struct Case {
        const char* what;
        Vec3 motion;
        std::function<void(Runtime&, Room&)> change;
        // Where it should end relative to where it rested, and whether on the ground.
        Vec3 moved;
        bool grounded;
        float step_offset = 0.3f;
    };
    const Vec3 idle(0, -0.008f, 0);
    const Vec3 into_crate(0.1f, -0.008f, 0);  // the crate stands in the way
    auto lower_floor = [](Runtime&, Room& r) {
        r.floor->set_position(r.floor->position() - Vec3(0, 0.3f, 0));
    };
    const Case cases[] = {
        {"nothing near changed", idle,
         [](Runtime& rt, Room& r) { rt.create_object("far", nullptr).set_position(r.at); },
         Vec3(0.f), true},
        {"a crate moved into its side", idle,
         [](Runtime&, Room& r) { r.crate->set_position(r.at + Vec3(0.9f, 1, 0)); },
         Vec3(-0.1f, 0, 0), true},
        {"its floor lowered", idle, lower_floor, idle, false},
        {"its floor on its way out", idle, [](Runtime& rt, Room& r) { rt.destroy(*r.floor); }, idle,
         false},
        {"its floor switched off", idle, [](Runtime&, Room& r) { r.floor->set_active(false); },
         idle, false},
        {"its floor made a trigger", idle,
         [](Runtime&, Room& r) { r.floor->get_component<BoxCollider>()->is_trigger = true; }, idle,
         false},
        {"its floor made a part of it", idle,
         [](Runtime&, Room& r) { r.floor->set_parent(r.player); }, idle, false},
        {"a wall it pushed against gone", into_crate,
         [](Runtime&, Room& r) { r.crate->set_active(false); }, Vec3(0.1f, 0, 0), true,
         // Its try to step up the crate's face lands a hair higher or lower in turn.
         0.f},
    };
    float x = 0.f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Room r;
        r.at = Vec3(x += 100.f, 0, 0);
        r.floor = &box(r.at + Vec3(0, -0.5f, 0), Vec3(20, 1, 20), "floor");
        // Its left face 0.4 from the capsule's side; pushed against, it stops there.
        r.crate = &box(r.at + Vec3(1.4f, 1, 0), Vec3(1, 2, 4), "crate");
        r.cc = &controller(r.at + Vec3(0, 1, 0));
        r.player = &r.cc->object();
        r.cc->step_offset = c.step_offset;
        for (int i = 0; i < 40; ++i) r.cc->move(c.motion);  // at rest: the same move each time
        const Vec3 rest = r.player->position();
        ASSERT_EQ(r.cc->move(c.motion),
                  c.motion.x > 0.f ? CharacterController::below | CharacterController::sides
                                   : CharacterController::below);
        ASSERT_EQ(r.player->position(), rest) << "at rest";

        c.change(rt(), r);
        r.cc->move(c.motion);
        const Vec3 moved = r.player->position() - rest;
        EXPECT_NEAR(moved.x, c.moved.x, 2e-3f);
        EXPECT_NEAR(moved.y, c.moved.y, 1e-4f);
        EXPECT_NEAR(moved.z, c.moved.z, 1e-4f);
        EXPECT_EQ(r.cc->is_grounded(), c.grounded);
    }
}

TEST_F(ControllerTest, SettlesInANarrowCornerWithoutJitter) {
    floor();
    // Two walls meeting at x = 4 in a 60 degree wedge opening toward -x.
    for (float side : {-1.f, 1.f}) {
        const Quat q = euler(0, side * 30.f, 0);
        const Vec3 normal = q * Vec3(0, 0, -side);  // the wall's face, toward the wedge
        // Places the wall by its inner face: going back 5, half the length, brings its end to x =
        // 4, and 0.1 along the normal, half the thickness, puts the face itself through that
        // point.
        rotated_box(Vec3(4, 2, 0) + q * Vec3(-5, 0, 0) - normal * 0.1f, Vec3(10, 4, 0.2f), q,
                    "wall");
    }
    // Starts off the centre line, so it meets one wall before the other and has to slide into the
    // wedge.
    CharacterController& cc = controller(Vec3(0, 1, 0.3f));
    std::vector<Vec3> path;
    for (int i = 0; i < 80; ++i) {
        cc.move(Vec3(0.1f, -0.008f, 0));
        path.push_back(cc.object().position());
        for (float side : {-1.f, 1.f}) {
            const Quat q = euler(0, side * 30.f, 0);
            const Vec3 normal = q * Vec3(0, 0, -side);
            // The dot product is the distance of the capsule's axis from the wall's plane, which
            // may not drop below the radius. The normal is horizontal, so height plays no part.
            ASSERT_GE(glm::dot(path.back() - Vec3(4, 1, 0), normal), 0.5f - 1e-4f) << i;
        }
    }
    // In the wedge the capsule is stopped where both walls hold it.
    const Vec3 rest = path.back();
    // A circle of radius 0.5 touching both walls has its centre 0.5 / sin(30) = 1 from the apex,
    // half of the 60 degree wedge being 30, so it rests at x = 3.
    EXPECT_NEAR(rest.x, 4.f - 0.5f / std::sin(glm::radians(30.f)), 2e-3f);
    EXPECT_NEAR(rest.z, 0.f, 2e-3f);
    // The walk asks for 8 in total and needs about 3, so by the last 20 moves the capsule has long
    // been pressed into the corner.
    for (size_t i = path.size() - 20; i < path.size(); ++i)
        EXPECT_LT(glm::length(path[i] - rest), 1e-4f) << "moves in the corner at " << i;
}

// ---- steps ---------------------------------------------------------------------------------

struct StepCase {
    const char* name;
    // `speed` is per second here, as Walker takes it, while WallCase gives distance per move.
    float height, step_offset, speed;
    bool climbs;
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class StepTest : public ControllerTest, public ::testing::WithParamInterface<StepCase> {};

// A block from x = 2 to x = 22 in front of a controller walking along +x.
TEST_P(StepTest, ClimbsOnlyStepsUpToTheStepOffset) {
    const StepCase c = GetParam();
    floor();
    box(Vec3(12, c.height / 2, 0), Vec3(20, c.height, 6), "step");
    CharacterController& cc = controller(Vec3(0, 1, 0));
    cc.step_offset = c.step_offset;
    Walker& w = walker(cc, Vec3(c.speed, 0, 0));
    // Enough moves for about 3.5 of travel plus 20 more. At 12 per second that is 14 + 20 = 34
    // moves, or 8.2, which still ends on top of the block.
    run_moves(w, static_cast<size_t>(3.5f / (c.speed * kStep)) + 20);

    const Vec3 end = cc.object().position();
    float highest = 0.f;
    for (const auto& s : w.samples) highest = std::max(highest, s.position.y);
    if (c.climbs) {
        EXPECT_GT(end.x, 3.f);
        EXPECT_NEAR(end.y, 1.f + c.height, 2e-3f);
        EXPECT_TRUE(cc.is_grounded());
        // Rolling over a kerb may lift it a little past the top, never much.
        EXPECT_LE(highest, 1.f + c.height + 0.05f);
    } else {
        // The round bottom touches the block's upper edge, so the stopping point depends on the
        // height: x = 2 - sqrt(0.25 - (0.5 - h)^2), which is 1.5 for h = 0.5, 1.52 for 0.35 and
        // 1.57 for 0.25. The range from 1.4 to 1.7 covers them all.
        EXPECT_LT(end.x, 1.7f) << "gets onto the block";
        EXPECT_GT(end.x, 1.4f) << "does not reach the block";
        EXPECT_LE(highest, 1.f + 0.02f) << "rises onto the block";
        EXPECT_TRUE(cc.is_grounded());
    }
}

// The last case has the same 0.25 block that step_walk climbs at the same speed, with only the
// offset lowered to 0.2, so the offset alone must decide.
INSTANTIATE_TEST_SUITE_P(Heights, StepTest,
                         ::testing::Values(StepCase{"low_kerb", 0.1f, 0.3f, 3.f, true},
                                           StepCase{"step_walk", 0.25f, 0.3f, 5.f, true},
                                           StepCase{"step_slow", 0.25f, 0.3f, 0.5f, true},
                                           StepCase{"step_run", 0.25f, 0.3f, 12.f, true},
                                           StepCase{"just_above_offset", 0.35f, 0.3f, 5.f, false},
                                           StepCase{"too_tall", 0.5f, 0.3f, 5.f, false},
                                           StepCase{"too_tall_for_small_offset", 0.25f, 0.2f, 5.f,
                                                    false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AirCase {
    const char* name;
    Vec3 motion;
    bool steps;
};
void PrintTo(const AirCase& c, std::ostream* os) { *os << c.name; }

class AirStepTest : public ControllerTest, public ::testing::WithParamInterface<AirCase> {};

// In the air beside a ledge 0.25 above its feet: it may step onto it on the way down, never
// on the way up.
TEST_P(AirStepTest, StepsOntoALedgeOnlyWhenNotRising) {
    const AirCase c = GetParam();
    floor();
    box(Vec3(3, 0.625f, 0), Vec3(2, 1.25f, 6), "ledge");  // face at x = 2, top at 1.25
    // The feet are at y = 1. The lower sphere, centred at 1.5, would touch the ledge's edge at x =
    // 2 - sqrt(0.25 - 0.0625) = 1.567, so it starts just short of contact and the 0.2 forward must
    // meet the edge.
    CharacterController& cc = controller(Vec3(1.55f, 2, 0));
    ASSERT_FALSE(cc.is_grounded());
    cc.move(c.motion);
    const Vec3 p = cc.object().position();
    if (c.steps) {
        EXPECT_TRUE(cc.is_grounded());
        // After the full 0.2 the axis is at 1.75, not yet over the ledge, so the capsule rests on
        // the edge at about 1.25 + 0.433 + 0.5 = 2.18 instead of 2.25. The bound allows for that
        // and still lies above the starting height.
        EXPECT_GT(p.y, 2.08f);
        EXPECT_GT(p.x, 1.7f);
    } else {
        EXPECT_FALSE(cc.is_grounded());
        // The edge may take away forward motion, but the rise must be kept exactly, neither cut
        // short nor boosted by a step.
        EXPECT_NEAR(p.y, 2.f + c.motion.y, 1e-5f);
        EXPECT_LT(p.x, 1.7f);
        EXPECT_TRUE(cc.collision_flags() & CharacterController::below) << "meets the edge";
    }
}

INSTANTIATE_TEST_SUITE_P(Motions, AirStepTest,
                         ::testing::Values(AirCase{"rising", {0.2f, 0.05f, 0}, false},
                                           AirCase{"falling", {0.2f, -0.05f, 0}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, JumpingFromTheGroundLeavesIt) {
    floor();
    CharacterController& cc = controller(Vec3(0, 1, 0));
    // Grounds the controller first, as the jump has to begin from a grounded state: whatever holds
    // a walker to the floor or lifts it over steps must not act on a rising move.
    cc.move(Vec3(0, -0.01f, 0));
    ASSERT_TRUE(cc.is_grounded());
    // Running fast, the first move of a jump is more forward than up.
    for (Vec3 motion : {Vec3(0.05f, 0.1f, 0), Vec3(0.12f, 0.1f, 0.03f)}) {
        SCOPED_TRACE(motion.x);
        const Vec3 before = cc.object().position();
        // No flags at all, although the capsule starts the move touching the floor.
        EXPECT_EQ(cc.move(motion), CharacterController::none);
        EXPECT_FALSE(cc.is_grounded());
        const Vec3 moved = cc.object().position() - before;
        EXPECT_NEAR(moved.x, motion.x, 1e-5f);
        EXPECT_NEAR(moved.y, motion.y, 1e-5f);
        EXPECT_NEAR(moved.z, motion.z, 1e-5f);
        // Back down onto the floor for the next one.
        for (int i = 0; i < 20 && !cc.is_grounded(); ++i) cc.move(Vec3(0, -0.05f, 0));
        ASSERT_TRUE(cc.is_grounded());
        ASSERT_NEAR(cc.object().position().y, 1.f, 1e-3f);
    }
}

// ---- slopes --------------------------------------------------------------------------------

struct SlopeCase {
    const char* name;
    float angle, slope_limit;
    bool climbs;
};
void PrintTo(const SlopeCase& c, std::ostream* os) { *os << c.name; }

class SlopeTest : public ControllerTest, public ::testing::WithParamInterface<SlopeCase> {
protected:
    // A ramp rising along +x whose top face starts at x = 2 on the floor.
    void build() {
        // build() must run before clearance(), which reads the normal and start point it stores.
        const SlopeCase c = GetParam();
        floor();
        const Quat q = euler(0, 0, c.angle);
        const Vec3 start(2, 0, 0);
        // The offset from the start to the box's centre, half the length forward and half the
        // thickness down, is rotated with the ramp. That puts the lower end of the top face
        // exactly at x = 2, y = 0.
        rotated_box(start + q * Vec3(6, -0.5f, 0), Vec3(12, 1, 6), q, "ramp");
        normal_ = q * kUp;
        start_ = start;
    }
    // How far the lower sphere of the capsule is from the ramp's plane, where it is over
    // the ramp (else no limit).
    float clearance(Vec3 position) const {
        // Written for the default capsule: the lower sphere's centre is half the height less the
        // radius, 0.5, below the object's position.
        const Vec3 sphere = position - Vec3(0, 1.f - 0.5f, 0);
        const float d = glm::dot(sphere - start_, normal_);
        const Vec3 foot = sphere - normal_ * d;
        // `foot` is the sphere's centre projected onto the plane. Short of the ramp the distance
        // to that plane means nothing, so a huge value is returned and the caller's minimum check
        // passes.
        return foot.x > start_.x + 0.1f ? d : 1e9f;
    }
    Vec3 normal_, start_;
};

TEST_P(SlopeTest, WalksUpWalkableSlopesOnlyAndBackDown) {
    const SlopeCase c = GetParam();
    build();
    CharacterController& cc = controller(Vec3(0, 1, 0));
    cc.slope_limit = c.slope_limit;
    Walker& w = walker(cc, Vec3(3, 0, 0));
    // 150 moves at 0.06 ask for 9 of travel. The shorter climbable ramp, at 30 degrees, ends at 2
    // + 12 * cos(30) = 12.4, so the walker is still on the slope when it stops.
    run_moves(w, 150);

    const float tan_a = std::tan(glm::radians(c.angle));
    for (const auto& s : w.samples) ASSERT_GE(clearance(s.position), 0.5f - 2e-3f);
    const Vec3 top = cc.object().position();
    if (!c.climbs) {
        float highest = 0.f;
        for (const auto& s : w.samples) highest = std::max(highest, s.position.y);
        EXPECT_LE(highest, 1.f + 0.05f);
        // Standing on the floor, the sphere meets the ramp at x = 2 - 0.5 * tan(angle / 2), about
        // 1.71 for 60 degrees and 1.82 for 40, so a blocked walker stays below 2.
        EXPECT_LT(top.x, 2.f);
        EXPECT_TRUE(cc.collision_flags() & CharacterController::below);
        return;
    }
    // Resting on the slope: the lower sphere one radius from the plane.
    const float expected = (top.x - 2.f) * tan_a + 0.5f / std::cos(glm::radians(c.angle)) + 0.5f;
    EXPECT_GT(top.x, 7.f) << "keeps its speed up the slope";
    // The sphere's centre is one radius from the plane along the normal, which is 0.5 / cos(angle)
    // measured straight up, and the capsule's centre is 0.5 above that. At 30 degrees and x = 9
    // this gives 4.04 + 0.58 + 0.5 = 5.12.
    EXPECT_NEAR(top.y, expected, 5e-3f);
    EXPECT_TRUE(cc.is_grounded());

    // Standing on the slope it stays put: gravity does not make it creep down.
    w.speed = Vec3(0.f);
    // Gravity still asks for 0.008 down in each of these moves, 0.8 in all, so even a small slide
    // per move would add up past the tolerance.
    run_moves(w, 100);
    EXPECT_LT(glm::length(cc.object().position() - top), 1e-4f);
    EXPECT_TRUE(cc.is_grounded());

    w.speed = Vec3(-3, 0, 0);
    // Asks for 12 back along x, more than the way up, so the walker crosses the foot of the ramp
    // and ends on the flat floor.
    run_moves(w, 200);
    for (const auto& s : w.samples) ASSERT_GE(clearance(s.position), 0.5f - 2e-3f);
    EXPECT_LT(cc.object().position().x, 1.f);
    EXPECT_NEAR(cc.object().position().y, 1.f, 1e-3f);
    EXPECT_TRUE(cc.is_grounded());
}

INSTANTIATE_TEST_SUITE_P(Angles, SlopeTest,
                         ::testing::Values(SlopeCase{"gentle", 20.f, 30.f, true},
                                           SlopeCase{"walkable_30", 30.f, 45.f, true},
                                           SlopeCase{"steep_60", 60.f, 45.f, false},
                                           SlopeCase{"over_low_limit", 40.f, 30.f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- ledges --------------------------------------------------------------------------------

class LedgeTest : public ControllerTest, public ::testing::WithParamInterface<float> {};

TEST_P(LedgeTest, WalksOffALedgeKeepsItsSpeedAndFalls) {
    const float speed = GetParam();
    floor();
    box(Vec3(-3, 1, 0), Vec3(8, 2, 6), "platform");  // top at 2, edge at x = 1
    CharacterController& cc = controller(Vec3(-2, 3.1f, 0));
    Walker& w = walker(cc, Vec3(speed, 0, 0));
    // The edge is 3 away, so the first part carries the walker about 1 past it. The 60 extra moves
    // cover the fall of 2, which takes about 22.
    run_moves(w, static_cast<size_t>(4.f / (speed * kStep)) + 60);

    // The search starts at 1 because it compares neighbouring samples, which leaves 0 free to mean
    // that no departure was found. The height condition rules out losing the ground later, on the
    // lower floor.
    size_t off = 0;
    for (size_t i = 1; i < w.samples.size(); ++i)
        if (w.samples[i - 1].grounded && !w.samples[i].grounded && w.samples[i].position.y > 2.5f) {
            off = i;
            break;
        }
    ASSERT_GT(off, size_t{0}) << "never left the platform";
    // It may stand on the (slightly rounded) edge while the edge is walkable ground under its
    // lower sphere: within 45 degrees of up, the axis at most sin 45 * radius past it.
    const float last_walkable = 1.f + 0.5f * std::sin(glm::radians(45.f)) + 0.04f;
    EXPECT_GT(w.samples[off].position.x, 1.f) << "leaves before the edge";
    // Sin 45 * 0.5 = 0.354, so the limit is about 1.39, plus one move because the sample is taken
    // after leaving: 0.16 more at speed 8.
    EXPECT_LT(w.samples[off].position.x, last_walkable + speed * kStep) << "hangs on";

    int flying = 0;
    for (size_t i = off; i < w.samples.size(); ++i) {
        const auto& s = w.samples[i];
        // Moves that touch something, such as the edge on the way off or the floor after landing,
        // are left out; free flight alone must keep the full horizontal speed. The count below
        // makes sure that some moves were really checked.
        if (s.flags != CharacterController::none) continue;
        SCOPED_TRACE("move " + std::to_string(i));
        ++flying;
        EXPECT_FALSE(s.grounded);
        EXPECT_NEAR(s.moved.x, speed * kStep, 1e-5f);
        EXPECT_NEAR(s.moved.z, 0.f, 1e-6f);
        EXPECT_LT(s.moved.y, 0.f);
        EXPECT_NEAR(s.velocity.x, speed, 1e-3f);
        EXPECT_NEAR(s.velocity.y, s.moved.y / kStep, 1e-3f);
    }
    EXPECT_GE(flying, 5);
    EXPECT_TRUE(cc.is_grounded()) << "lands below";
    EXPECT_NEAR(cc.object().position().y, 1.f, 1e-3f);
    EXPECT_GT(cc.object().position().x, 1.5f);
}

INSTANTIATE_TEST_SUITE_P(Speeds, LedgeTest, ::testing::Values(0.5f, 3.f, 8.f));

// ---- ceilings ------------------------------------------------------------------------------

TEST_F(ControllerTest, StopsUnderALowCeiling) {
    // Straight up, and up while moving sideways, each in its own room.
    for (float across : {0.f, 0.05f}) {
        SCOPED_TRACE(across);
        const Vec3 room(across * 1000.f, 0, 0);
        box(room + Vec3(0, -0.5f, 0), Vec3(20, 1, 20), "floor");
        box(room + Vec3(0, 3, 0), Vec3(20, 1, 20), "ceiling");  // underside at 2.5
        CharacterController& cc = controller(room + Vec3(0, 1, 0));
        int above = 0;
        // The gap over the head is 2.5 - 2 = 0.5. Three moves of 0.15 use up 0.45, the fourth has
        // only 0.05 left and touches, and moves four to eight make the five hits counted below.
        for (int i = 0; i < 8; ++i) {
            const Vec3 before = cc.object().position();
            uint32_t flags = cc.move(Vec3(across, 0.15f, 0));
            const Vec3 p = cc.object().position();
            ASSERT_LE(p.y + 1.f, 2.5f + 1e-4f);
            EXPECT_NEAR(p.x - before.x, across, 1e-5f) << "keeps moving along it";
            if (flags & CharacterController::above) {
                ++above;
                EXPECT_FALSE(flags & CharacterController::below);
            } else {
                EXPECT_NEAR(p.y - before.y, 0.15f, 1e-5f);
            }
        }
        EXPECT_EQ(above, 5) << "touches from the fourth move on";
        EXPECT_NEAR(cc.object().position().y + 1.f, 2.5f, 1e-3f);
        // Contact overhead must not count as ground.
        EXPECT_FALSE(cc.is_grounded());
    }
}

// ---- triggers ------------------------------------------------------------------------------

TEST_F(ControllerTest, WalkingThroughATriggerEntersItOnceOnEachSide) {
    floor();
    GameObject& zone = box(Vec3(3, 1, 0), Vec3(1, 2, 2), "zone");
    zone.get_component<BoxCollider>()->is_trigger = true;
    zone.get_component<BoxCollider>()->refresh();
    // Counters sit on both objects because each side must get its own event, naming the other one.
    auto& zone_count = zone.add_component<TriggerCount>();
    CharacterController& cc = controller(Vec3(0, 1, 0));
    auto& player_count = cc.object().add_component<TriggerCount>();
    Walker& w = walker(cc, Vec3(2, 0, 0));

    // Each move covers 0.04. The zone spans x from 2.5 to 3.5, so with its radius of 0.5 the
    // capsule overlaps it while its centre is between 2 and 4, roughly from move 50 to move 100.
    // The later checks show that staying inside and leaving add no further enters.
    run_moves(w, 40);  // x = 1.6: the capsule is still short of it
    EXPECT_EQ(zone_count.enters, 0);
    EXPECT_EQ(player_count.enters, 0);
    run_moves(w, 20);  // x = 2.4: the capsule reaches into the zone
    EXPECT_EQ(zone_count.enters, 1);
    EXPECT_EQ(player_count.enters, 1);
    EXPECT_EQ(zone_count.last, "player");
    EXPECT_EQ(player_count.last, "zone");
    run_moves(w, 30);  // x = 3: inside it
    EXPECT_EQ(zone_count.enters, 1);
    EXPECT_EQ(player_count.enters, 1);
    run_moves(w, 60);  // x = 4.2: out the other side
    EXPECT_EQ(zone_count.enters, 1);
    EXPECT_EQ(player_count.enters, 1);

    for (const auto& s : w.samples) {
        if (s.position.x < 1.f) continue;  // settling onto the floor at the start
        EXPECT_NEAR(s.moved.x, 2.f * kStep, 1e-5f) << "held up by the trigger";
        EXPECT_NEAR(s.position.y, 1.f, 1e-3f);
    }
}

// ---- without a world -----------------------------------------------------------------------

using ControllerWithoutWorldTest = test::RuntimeTest;

// Uses the plain runtime fixture, without the physics one, so there is nothing to sweep against
// and move() must simply add the motion.
TEST_F(ControllerWithoutWorldTest, MovesFreelyAndIsNeverGrounded) {
    GameObject& o = rt().create_object("player");
    o.set_position(Vec3(1, 2, 3));
    auto& cc = o.add_component<CharacterController>();
    EXPECT_EQ(cc.move(Vec3(0.5f, -4, 0.25f)), CharacterController::none);
    // Exact comparison works because these values and their sums, such as 3 + 0.25, have exact
    // float representations.
    EXPECT_EQ(o.position(), Vec3(1.5f, -2, 3.25f));
    EXPECT_FALSE(cc.is_grounded());
    EXPECT_EQ(cc.collision_flags(), CharacterController::none);
}

}  // namespace
}  // namespace sp
