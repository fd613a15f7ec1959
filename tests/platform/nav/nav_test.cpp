// Navigation: the mesh built from the placed colliders, agents walking it in a crowd, and the
// mesh following the level as it is shown, moved and unloaded.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/log.h"
#include "physics_fixture.h"
#include "platform/nav/navigation.h"

namespace sp {
namespace {

// Height is left out, so a point on the mesh and a probe above or below it count as the same
// place.
float horizontal(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// An axis-aligned box footprint on the floor, for "never walked through" checks.
struct Footprint {
    Vec3 centre, size;
    // Both comparisons are strict, so a point exactly on a face is outside. Height and rotation
    // play no part: a wall of size (16, 2, 0.5) at the origin contains any point with |x| < 8 and
    // |z| < 0.25, whatever its y.
    bool contains(Vec3 p) const {
        return std::abs(p.x - centre.x) < size.x / 2 && std::abs(p.z - centre.z) < size.z / 2;
    }
};

class NavTest : public test::PhysicsTest {
protected:
    explicit NavTest(NavSettings settings = {}) {
        register_nav_components();
        nav_ = &rt().add_service(std::make_unique<NavigationWorld>(settings));
    }

    NavigationWorld& nav() { return *nav_; }

    // The floor: 40 x 1 x 40 m with its top at y = 0.
    GameObject& floor(GameObject* parent = nullptr) {
        return box(Vec3(0, -0.5f, 0), Vec3(40, 1, 40), "floor", parent);
    }
    // A wall standing on the floor, remembered for the footprint checks.
    GameObject& wall(Vec3 centre, Vec3 size, GameObject* parent = nullptr) {
        // The footprint is a copy and does not follow the object. A test that moves a wall must
        // shift its entry in walls_ too, or walk() checks the old place.
        walls_.push_back({centre, size});
        return box(Vec3(centre.x, size.y / 2, centre.z), size, "wall", parent);
    }
    // The position is set before the component is added, so the agent never exists at the origin.
    // No frame runs here: the agent joins the mesh at a later step or through set_destination().
    NavAgent& agent(Vec3 position, const char* name = "soldier") {
        GameObject& o = rt().create_object(name);
        o.set_position(position);
        return o.add_component<NavAgent>();
    }
    // Each frame lasts exactly one fixed step, so counts of steps in the tests can be turned into
    // seconds.
    void step(int n = 1) { rt().run_frames(n, GameTime::kFixedStep); }

    // Steps until every agent arrived (or `max_steps`), checking after each step that no agent
    // stands inside a wall. Returns the steps taken.
    int walk(const std::vector<NavAgent*>& agents, int max_steps) {
        // At least one step is run, even if all have arrived already. Running out of steps gives
        // max_steps + 1, so a caller's "less than max_steps" also rejects an arrival on the very
        // last step.
        for (int i = 1; i <= max_steps; ++i) {
            step();
            for (NavAgent* a : agents) {
                const Vec3 p = a->object().position();
                for (const Footprint& w : walls_)
                    if (w.contains(p)) {
                        // ADD_FAILURE is used because the fatal ASSERT macros cannot stand in a
                        // function that returns a value. The early return may look like a quick
                        // arrival to the caller, but the test has failed by then.
                        ADD_FAILURE() << a->object().name() << " is inside a wall at step " << i
                                      << ": (" << p.x << ", " << p.z << ")";
                        return i;
                    }
            }
            bool all = true;
            for (NavAgent* a : agents) all &= a->arrived();
            if (all) return i;
        }
        return max_steps + 1;
    }

    std::vector<Footprint> walls_;

private:
    NavigationWorld* nav_;
};

// ---- the mesh ----------------------------------------------------------------------------

using NavMeshTest = NavTest;

TEST_F(NavMeshTest, FloorGivesAMeshWithNearestPointsOnItAndNoneInTheVoid) {
    floor();
    ASSERT_TRUE(nav().rebuild(rt()));
    EXPECT_TRUE(nav().has_mesh());
    EXPECT_EQ(nav().builds(), 1);

    struct Case {
        const char* what;
        Vec3 probe;
        float reach;
        bool found;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The mesh ends about 0.4 m inside the floor's edge, near x = 19.6. A probe at 20.5 is
    // therefore some 0.9 m away and within the reach of 2, while one at 30 is over 10 m away.
    // Height counts as distance too, which rules out the probes at y = 10 and y = -10.
    const Case cases[] = {
        {"on the floor", {3, 0.3f, -4}, 2.f, true},
        {"just under the floor top", {-6, -0.3f, 7}, 2.f, true},
        {"off the edge, within reach", {20.5f, 0, 0}, 2.f, true},
        {"high above", {0, 10, 0}, 2.f, false},
        {"deep below", {0, -10, 0}, 2.f, false},
        {"beyond the edge", {30, 0, 0}, 2.f, false},
        {"not a number", {nan, 0, 0}, 2.f, false},
        {"no reach", {0, 0, 0}, 0.f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<Vec3> p = nav().nearest_point(c.probe, c.reach);
        ASSERT_EQ(p.has_value(), c.found);
        if (!p) continue;
        EXPECT_NEAR(p->y, 0.f, 0.15f) << "on the floor's top";
        // The mesh keeps an agent radius (0.4) from the floor's edge.
        EXPECT_LE(std::abs(p->x), 20.f - 0.35f);
        EXPECT_LE(std::abs(p->z), 20.f - 0.35f);
        // The probe off the edge is skipped here, as its nearest point lies to the side and not
        // straight below.
        if (std::abs(c.probe.x) < 19.f) {
            EXPECT_LT(horizontal(*p, c.probe), 0.05f) << "straight below or above the probe";
        }
    }
}

// Each obstacle stands at the floor's centre; the mesh must keep a clearance around its true
// footprint, rotation and scale included, and leave the floor beside it walkable.
TEST_F(NavMeshTest, EveryShapeCutsItsOwnFootprintOutOfTheFloor) {
    struct Case {
        const char* what;
        Vec3 inside;  // a point of the footprint that a wrong shape would leave open
        Vec3 beside;  // a point just clear of the obstacle plus the agent radius
    };
    // Each inside point fails if one property of the shape is ignored. The turned box covers |z| <
    // 5, so z = 4 is open unless the rotation counts. The scaled box reaches x = 3, but unscaled
    // it would end at 1, or 1.4 with clearance, short of 2.5. The sphere meets the floor in a
    // circle of radius sqrt(1.5² - 1.2²) = 0.9, and (0.6, 0.6) is 0.85 from its centre.
    const Case cases[] = {
        {"box turned 90 degrees", {0, 0, 4}, {4, 0, 0}},
        {"crate taller than a soldier", {0, 0, 0}, {3, 0, 0}},
        {"box scaled 3 times along x", {2.5f, 0, 0}, {0, 0, 1.5f}},
        {"sphere", {0.6f, 0, 0.6f}, {2.2f, 0, 0}},
        {"capsule lying along x", {2.2f, 0, 0}, {0, 0, 2}},
        {"mesh prism", {0.8f, 0, 0}, {0, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject& ground = floor();
        GameObject& o = rt().create_object(c.what);
        // The object stays inactive while it is put together, so the collider takes effect with
        // its final pose and sizes.
        o.set_active(false);
        // The row's title also selects the shape. A title that matches no branch ends up in the
        // last one and builds the prism, so titles and branches must be changed together.
        const std::string s = c.what;
        if (s.starts_with("box turned")) {
            o.set_position(Vec3(0, 1, 0));
            o.set_euler_angles(Vec3(0, 90, 0));
            o.add_component<BoxCollider>().size = Vec3(10, 2, 0.5f);  // now 10 m along z
        } else if (s.starts_with("crate")) {
            // Recast sees surfaces only: the floor inside must not count as walkable.
            o.set_position(Vec3(0, 1.5f, 0));
            o.add_component<BoxCollider>().size = Vec3(4, 3, 4);
        } else if (s.starts_with("box scaled")) {
            o.set_position(Vec3(0, 1, 0));
            o.set_local_scale(Vec3(3, 1, 1));
            o.add_component<BoxCollider>().size = Vec3(2, 2, 0.5f);  // now 6 m along x
        } else if (s == "sphere") {
            o.set_position(Vec3(0, 1.2f, 0));
            o.add_component<SphereCollider>().radius = 1.5f;
        } else if (s.starts_with("capsule")) {
            o.set_position(Vec3(0, 0.8f, 0));
            auto& cap = o.add_component<CapsuleCollider>();
            cap.radius = 0.8f;
            cap.height = 6.f;
            cap.direction = Axis::x;
        } else {
            // A triangular prism 2 m high over the triangle (-1,-1) (2,0) (-1,1), wound as
            // seen from outside.
            auto& m = o.add_component<MeshCollider>();
            m.vertices = {{-1, 0, -1}, {2, 0, 0}, {-1, 0, 1}, {-1, 2, -1}, {2, 2, 0}, {-1, 2, 1}};
            m.triangles = {3, 4, 5, 0, 2, 1, 0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4, 2, 0, 3, 2, 3, 5};
        }
        o.set_active(true);
        ASSERT_TRUE(nav().rebuild(rt()));
        // The reach has to stay below the clearance, or the search would find the rim of the hole.
        // For the sphere the point at 0.85 m is at least 0.45 m from the nearest mesh, as the hole
        // extends to 0.9 + 0.4 = 1.3 m.
        EXPECT_FALSE(nav().nearest_point(c.inside, 0.3f)) << "the footprint is cut out";
        EXPECT_TRUE(nav().nearest_point(c.beside, 0.3f)) << "the floor beside it is walkable";
        // Every row lays its own floor, so this row's floor and obstacle must be gone before the
        // next rebuild.
        rt().destroy(o);
        rt().destroy(ground);
        step();
    }
}

// Only placed solid colliders are level geometry: a 1 x 2 x 1 m block on the floor's centre
// cuts a hole unless it moves (body, controller, agent) or is a trigger.
TEST_F(NavMeshTest, OnlyPlacedSolidCollidersCount) {
    struct Case {
        const char* what;
        bool cuts;
    };
    const Case cases[] = {
        {"placed box", true},         {"trigger box", false}, {"kinematic body", false},
        {"dynamic body", false},      {"controller", false},  {"on an agent", false},
        {"disabled collider", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject& ground = floor();
        GameObject& o = rt().create_object(c.what);
        o.set_position(Vec3(0, 1, 0));
        const std::string s = c.what;
        // The controller brings its own shape and gets no box, which would otherwise be a second
        // candidate for cutting the hole.
        if (s == "controller") {
            auto& cc = o.add_component<CharacterController>();
            cc.radius = 0.5f;
            cc.height = 2.f;
            cc.refresh();
        } else {
            auto& b = o.add_component<BoxCollider>();
            b.size = Vec3(1, 2, 1);
            b.is_trigger = s == "trigger box";
            // The object is active already when the collider is added, so the fields written
            // afterwards need refresh() to take effect.
            b.refresh();
            if (s == "disabled collider") b.set_enabled(false);
        }
        if (s == "kinematic body") o.add_component<Rigidbody>().set_kinematic(true);
        if (s == "dynamic body") o.add_component<Rigidbody>().set_use_gravity(false);
        if (s == "on an agent") o.add_component<NavAgent>();
        // No frame has run since the block was placed, so even the dynamic body is still on the
        // floor's centre, where it would cut a hole if it counted.
        ASSERT_TRUE(nav().rebuild(rt()));
        // A counted block clears 0.5 + 0.4 = 0.9 m around the centre, well past the reach of 0.3.
        // The comparison works both ways: rows that must not cut require the centre to be
        // walkable.
        EXPECT_EQ(!nav().nearest_point(Vec3(0, 0, 0), 0.3f), c.cuts);
        rt().destroy(o);
        rt().destroy(ground);
        step();
    }
}

TEST_F(NavMeshTest, FindPathGoesAroundTheWallAndNotToAnUnconnectedIsland) {
    floor();
    // The wall spans x from -8 to 8 and leaves 12 m of floor at either end, so a way round exists
    // on both sides.
    wall(Vec3(0, 0, 0), Vec3(16, 2, 0.5f));
    box(Vec3(32, -0.5f, 0), Vec3(6, 1, 6), "island");  // 9 m of void from the floor's edge
    ASSERT_TRUE(nav().rebuild(rt()));

    const Vec3 from(0, 0, -8), to(0, 0, 8);
    std::vector<Vec3> path = nav().find_path(from, to);
    ASSERT_GT(path.size(), 2u) << "a straight line would cross the wall";
    EXPECT_LT(horizontal(path.front(), from), 0.05f);
    EXPECT_LT(horizontal(path.back(), to), 0.05f);
    // Corner points alone could all be clear of the wall while the line between two of them
    // crosses it, so each segment is sampled at 21 points, both ends included.
    for (size_t i = 0; i + 1 < path.size(); ++i)
        for (int k = 0; k <= 20; ++k) {
            const Vec3 p = glm::mix(path[i], path[i + 1], k / 20.f);
            EXPECT_FALSE(walls_[0].contains(p)) << "segment " << i << " crosses the wall";
        }

    // Checked first, so that the empty path below can only mean a missing connection and not a
    // missing mesh on the island.
    ASSERT_TRUE(nav().nearest_point(Vec3(32, 0, 0))) << "the island has a mesh of its own";
    EXPECT_TRUE(nav().find_path(from, Vec3(32, 0, 0)).empty());
    EXPECT_TRUE(nav().find_path(from, Vec3(0, 30, 0)).empty()) << "nowhere near the mesh";
}

TEST_F(NavMeshTest, NoGeometryOrOnlyBadGeometryLeavesNoMeshAndAgentsStandStill) {
    struct Case {
        const char* what;
        const char* logged;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"nothing", "no placed solid colliders"},
        {"zero-size box", "has no size"},
        {"box at a position that is not a number", "not a usable number"},
        {"box farther than any level", "not a usable number"},
        {"mesh of collinear triangles", "has no size"},
        {"floor mesh wound upside down", "facing down"},
        {"thin pole, nothing to stand on", "walkable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh capture for each row, so a message logged by an earlier row cannot satisfy this
        // one.
        LogCapture log;
        const std::string s = c.what;
        GameObject& level = rt().create_object("level");
        // The bad geometry is put together under a hidden parent and shown in one go, as a mission
        // would show its level.
        level.set_active(false);
        if (s == "zero-size box") {
            box(Vec3(0, -0.5f, 0), Vec3(0.f), "flat", &level);
        } else if (s.starts_with("box at")) {
            box(Vec3(nan, 0, 0), Vec3(40, 1, 40), "lost", &level);
        } else if (s.starts_with("box farther")) {
            // This position is a finite number, so a test for NaN and infinity alone would let it
            // through. It has to be refused for its size.
            box(Vec3(1e9f, 0, 0), Vec3(40, 1, 40), "far", &level);
        } else if (s.starts_with("mesh of collinear")) {
            GameObject& m = rt().create_object("line", &level);
            auto& mc = m.add_component<MeshCollider>();
            mc.vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
            mc.triangles = {0, 1, 2};
        } else if (s.starts_with("floor mesh")) {
            GameObject& m = rt().create_object("ceiling", &level);
            auto& mc = m.add_component<MeshCollider>();
            mc.vertices = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
            // For the first triangle the edges are (20, 0, 0) and (20, 0, 20), and their cross
            // product is (0, -400, 0). Swapping two indices of each triangle would make this an
            // ordinary floor.
            mc.triangles = {0, 1, 2, 0, 2, 3};  // normal (v1 - v0) x (v2 - v0) points down
        } else if (s.starts_with("thin pole")) {
            // The pole's top is 0.2 m wide. Taking the agent radius of 0.4 m off each side leaves
            // nothing to stand on, although the geometry itself is valid.
            box(Vec3(0, 2, 0), Vec3(0.2f, 4, 0.2f), "pole", &level);
        }
        level.set_active(true);
        NavAgent& a = agent(Vec3(1, 2, 3));
        EXPECT_FALSE(a.set_destination(Vec3(5, 0, 5)));
        step(50);
        EXPECT_FALSE(nav().has_mesh());
        // A build that ends without a mesh is not counted, so builds() tells how many meshes there
        // have been and not how many attempts.
        EXPECT_EQ(nav().builds(), 0);
        EXPECT_FALSE(a.on_mesh());
        // Compared exactly, with no tolerance: an agent without a mesh must not have its position
        // written at all, not even snapped by a hair.
        EXPECT_EQ(a.object().position(), Vec3(1, 2, 3)) << "no mesh, no walking";
        EXPECT_EQ(a.velocity(), Vec3(0.f));
        EXPECT_FALSE(nav().nearest_point(Vec3(0, 0, 0)));
        EXPECT_TRUE(nav().find_path(Vec3(0, 0, 0), Vec3(1, 0, 1)).empty());
        EXPECT_FALSE(nav().rebuild(rt()));
        EXPECT_TRUE(log.contains(c.logged)) << log.joined();
        rt().destroy(a.object());
        rt().destroy(level);
        step();
    }
}

TEST_F(NavMeshTest, BadColliderIsLeftOutAndTheRestStillBuilds) {
    LogCapture log;
    floor();
    // One collider at infinity would spoil the bounds of the whole level if it were let in. It is
    // dropped with a warning that names its object, and the floor still gives a mesh.
    box(Vec3(std::numeric_limits<float>::infinity(), 0, 0), Vec3(1.f), "broken");
    ASSERT_TRUE(nav().rebuild(rt()));
    EXPECT_TRUE(nav().nearest_point(Vec3(0, 0, 0)));
    EXPECT_TRUE(log.contains("\"broken\"", LogLevel::warn)) << log.joined();
}

TEST_F(NavMeshTest, HugeLevelGetsCoarserCellsInsteadOfAHugeGrid) {
    LogCapture log;
    floor();
    box(Vec3(900, -0.5f, 0), Vec3(40, 1, 40), "outpost");  // 940 m across: 3760 cells of 0.25 m
    ASSERT_TRUE(nav().rebuild(rt()));
    // 940 m at 0.47 m per cell makes 2000 cells along x. The points checked below show that both
    // places still have a mesh at the coarser size.
    EXPECT_TRUE(log.contains("cell size raised from 0.25 to 0.47", LogLevel::warn)) << log.joined();
    EXPECT_TRUE(nav().nearest_point(Vec3(0, 0, 0)));
    EXPECT_TRUE(nav().nearest_point(Vec3(900, 0, 0)));
    EXPECT_TRUE(nav().find_path(Vec3(0, 0, 0), Vec3(900, 0, 0)).empty()) << "940 m of void";
}

// Fine cells sample the height detail closely, coarse ones sparsely; either way the floor and
// the way around a wall come out right.
TEST_F(NavMeshTest, FineAndCoarseCellsBothGiveTheFloorAndTheWayAroundAWall) {
    floor();
    wall(Vec3(0, 0, 0), Vec3(16, 2, 0.5f));
    struct Case {
        float cell;
        const char* logged;
    };
    for (const Case& c :
         {Case{0.1f, "cell 0.1 m"}, Case{0.25f, "cell 0.25 m"}, Case{0.6f, "cell 0.6 m"}}) {
        SCOPED_TRACE(c.logged);
        NavSettings settings;
        settings.cell_size = c.cell;
        NavigationWorld world(settings);
        LogCapture log;
        ASSERT_TRUE(world.rebuild(rt())) << log.joined();
        EXPECT_TRUE(log.contains(c.logged)) << log.joined();
        const std::optional<Vec3> p = world.nearest_point(Vec3(5, 0.5f, -7));
        ASSERT_TRUE(p);
        EXPECT_NEAR(p->y, 0.f, 0.15f);
        EXPECT_FALSE(world.nearest_point(Vec3(4, 0, 0), 0.2f)) << "inside the wall";
        const std::vector<Vec3> path = world.find_path(Vec3(0, 0, -8), Vec3(0, 0, 8));
        ASSERT_GT(path.size(), 2u);
        for (size_t i = 0; i + 1 < path.size(); ++i)
            for (int k = 0; k <= 20; ++k)
                EXPECT_FALSE(walls_[0].contains(glm::mix(path[i], path[i + 1], k / 20.f)))
                    << "segment " << i << " crosses the wall";
    }
}

// ---- agents ------------------------------------------------------------------------------

using NavAgentTest = NavTest;

TEST_F(NavAgentTest, WalksAroundAWallToItsGoalWithoutEnteringIt) {
    floor();
    wall(Vec3(0, 0, 0), Vec3(16, 2, 0.5f));
    NavAgent& a = agent(Vec3(0, 0, -8));
    ASSERT_TRUE(a.set_destination(Vec3(0, 0, 8)));
    // No step has run yet: set_destination() has built the mesh and put the agent on it within the
    // call.
    EXPECT_TRUE(a.on_mesh());
    EXPECT_FALSE(a.arrived());
    EXPECT_LT(horizontal(a.destination(), Vec3(0, 0, 8)), 0.05f);

    float widest = 0.f, fastest = 0.f;
    int steps = 0;
    // The loop is written out instead of calling walk(), because the detour and the top speed have
    // to be gathered at every step.
    for (; steps < 1000 && !a.arrived(); ++steps) {
        step();
        const Vec3 p = a.object().position();
        ASSERT_FALSE(walls_[0].contains(p)) << "inside the wall at step " << steps;
        EXPECT_NEAR(p.y, 0.f, 0.2f) << "on the floor";
        widest = std::max(widest, std::abs(p.x));
        fastest = std::max(fastest, glm::length(a.velocity()));
    }
    // Around an end of the wall: about 23 m at 3.5 m/s is 330 steps of 0.02 s.
    EXPECT_LT(steps, 600);
    EXPECT_TRUE(a.arrived());
    EXPECT_LE(horizontal(a.object().position(), Vec3(0, 0, 8)), a.stopping_distance);
    // The wall ends at x = 8 and the mesh keeps its clearance beyond that, so a way round must
    // pass outside 8.
    EXPECT_GT(widest, 8.f) << "went around an end";
    EXPECT_LE(fastest, a.speed * 1.01f);
    // The lower bound guards against an agent that creeps along: with a speed of 3.5 it must have
    // reached 2.8 m/s at some step.
    EXPECT_GT(fastest, a.speed * 0.8f);
}

TEST_F(NavAgentTest, EightAgentsThroughAGapKeepOutOfWallsAndApart) {
    floor();
    // A wall across the floor with a 3 m gap in the middle.
    wall(Vec3(-10.75f, 0, 0), Vec3(18.5f, 2, 0.5f));
    // The two walls cover x from -20 to -1.5 and from 1.5 to 20. With 0.4 m of clearance on each
    // side, 2.2 m of the gap remain for the agents' centres.
    wall(Vec3(10.75f, 0, 0), Vec3(18.5f, 2, 0.5f));
    std::vector<NavAgent*> squad;
    // Two rows of four, 1.3 m apart: the first at z = -6 from x = -4.5 to -0.6, the second at z =
    // -7.5 and shifted by 0.6. All start to the left of the gap's middle, so they crowd together
    // on the way in.
    for (int i = 0; i < 8; ++i) {
        NavAgent& a = agent(Vec3(-4.5f + 1.3f * (i % 4) + 0.6f * (i / 4), 0, -6.f - 1.5f * (i / 4)),
                            ("soldier " + std::to_string(i)).c_str());
        squad.push_back(&a);
    }
    step();
    for (NavAgent* a : squad) {
        ASSERT_TRUE(a->on_mesh());
        ASSERT_TRUE(a->set_destination(Vec3(0, 0, 8)));
    }
    walk(squad, 900);  // all at one point: they cannot all arrive, but they get through
    for (NavAgent* a : squad) {
        SCOPED_TRACE(a->object().name());
        EXPECT_GT(a->object().position().z, 2.f) << "through the gap";
        EXPECT_LT(horizontal(a->object().position(), Vec3(0, 0, 8)), 3.f) << "gathered at the goal";
    }
    // Each pair is looked at once. The distance may fall to 0.8 of the two radii added up, which
    // leaves some room for agents pressing towards the same point.
    for (size_t i = 0; i < squad.size(); ++i)
        for (size_t j = i + 1; j < squad.size(); ++j)
            EXPECT_GE(horizontal(squad[i]->object().position(), squad[j]->object().position()),
                      (squad[i]->radius + squad[j]->radius) * 0.8f)
                << "soldiers " << i << " and " << j << " overlap";
}

TEST_F(NavAgentTest, DisabledAgentIsFrozenAndResumesWhenEnabledAgain) {
    floor();
    NavAgent& a = agent(Vec3(0, 0, -8));
    ASSERT_TRUE(a.set_destination(Vec3(0, 0, 8)));
    step(60);
    const Vec3 held = a.object().position();
    // 60 steps are 1.2 s, or at most 4.2 m at 3.5 m/s. Asking for 2 m leaves time to speed up and
    // makes sure the agent is frozen in mid-walk and not at its start.
    ASSERT_GT(held.z, -6.f) << "walked a while";
    a.set_enabled(false);
    // Disabling takes the agent off the mesh at once, without a step. The destination is kept, and
    // enabling it below puts it back just as directly.
    EXPECT_FALSE(a.on_mesh());
    for (int i = 0; i < 200; ++i) {
        step();
        ASSERT_EQ(a.object().position(), held) << "moved while disabled, step " << i;
    }
    EXPECT_TRUE(a.has_destination());
    a.set_enabled(true);
    EXPECT_TRUE(a.on_mesh());
    EXPECT_LT(walk({&a}, 400), 400);
    EXPECT_TRUE(a.arrived());
    EXPECT_LE(horizontal(a.object().position(), Vec3(0, 0, 8)), a.stopping_distance);
}

TEST_F(NavAgentTest, StopHoldsTheAgentAndCountsAsArrived) {
    floor();
    NavAgent& a = agent(Vec3(0, 0, -8));
    ASSERT_TRUE(a.set_destination(Vec3(0, 0, 8)));
    step(40);
    a.stop();
    EXPECT_FALSE(a.has_destination());
    // arrived() is also true for an agent with no destination, so on its own it does not prove
    // that a goal was reached. Ask has_destination() before relying on it.
    EXPECT_TRUE(a.arrived());
    step(100);  // slows down within its acceleration, then stands
    const Vec3 held = a.object().position();
    step(50);
    EXPECT_LT(horizontal(a.object().position(), held), 1e-3f);
    EXPECT_LT(held.z, 0.f) << "stopped well short of the old goal";
    // A refused destination leaves the agent as it was, here without one.
    EXPECT_FALSE(a.set_destination(Vec3(0, 50, 0))) << "nowhere near the mesh";
    EXPECT_FALSE(a.has_destination());
}

TEST_F(NavAgentTest, SpawnedFromATemplateJoinsAndWalksWithItsFields) {
    floor();
    GameObject& tpl = rt().create_template("Soldier");
    auto& proto = tpl.add_component<NavAgent>();
    // The values are set on the template's own component, and the spawned soldier must carry them.
    // The top speed and the walking time below show that they are used and not merely copied.
    proto.speed = 1.5f;
    proto.stopping_distance = 0.5f;

    GameObject& s = rt().spawn(tpl, Vec3(3, 0.5f, -5), identity_rotation());
    NavAgent* a = s.get_component<NavAgent>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->speed, 1.5f);
    ASSERT_TRUE(a->set_destination(Vec3(3, 0, 5))) << "the mesh is built on demand";
    EXPECT_TRUE(a->on_mesh());
    float fastest = 0.f;
    int steps = 0;
    for (; steps < 800 && !a->arrived(); ++steps) {
        step();
        fastest = std::max(fastest, glm::length(a->velocity()));
    }
    EXPECT_TRUE(a->arrived());
    // The walk ends 0.5 m short because of the stopping distance: 9.5 m at 1.5 m/s is 6.3 s, or
    // about 316 steps.
    EXPECT_GT(steps, 300) << "10 m at 1.5 m/s takes more than 6 s";
    EXPECT_LE(fastest, 1.5f * 1.01f);
    EXPECT_EQ(nav().builds(), 1);
    EXPECT_FALSE(tpl.get_component<NavAgent>()->on_mesh()) << "the template stays out";
}

TEST_F(NavAgentTest, AgentPlacedOffTheMeshWaitsUntilTheGroundIsNear) {
    floor();
    LogCapture log;
    NavAgent& a = agent(Vec3(0, 30, 0), "paratrooper");
    step(10);
    EXPECT_TRUE(nav().has_mesh());
    EXPECT_FALSE(a.on_mesh());
    EXPECT_EQ(a.object().position(), Vec3(0, 30, 0));
    EXPECT_TRUE(log.contains("\"paratrooper\" stands off the mesh", LogLevel::warn));
    // Game code brings it down near the floor: it joins there at the next step.
    a.object().set_position(Vec3(2, 1.5f, 2));
    // The agent is 1.5 m above the floor here, which is near enough to join, while 30 m was not.
    // Joining pulls it down to the mesh but must not shift it sideways.
    step();
    EXPECT_TRUE(a.on_mesh());
    EXPECT_NEAR(a.object().position().y, 0.f, 0.2f) << "snapped onto the floor";
    EXPECT_LT(horizontal(a.object().position(), Vec3(2, 0, 2)), 0.05f);

    // An object at a position that is not a number never joins and is never written to.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    NavAgent& lost = agent(Vec3(nan, 0, 0), "lost");
    EXPECT_FALSE(lost.set_destination(Vec3(0, nan, 0)));
    // A destination is judged by itself and not by where the agent stands. This one lies on the
    // mesh and is accepted, while the one with a NaN in it is refused.
    EXPECT_TRUE(lost.set_destination(Vec3(1, 0, 1))) << "kept for when it stands somewhere";
    step(5);
    EXPECT_FALSE(lost.on_mesh());
    // NaN is unequal even to itself, so an unchanged position has to be checked with isnan.
    EXPECT_TRUE(std::isnan(lost.object().position().x));
    EXPECT_TRUE(a.on_mesh()) << "the others are not disturbed";
}

TEST_F(NavAgentTest, MovedByGameCodeItRejoinsWhereItWasPut) {
    floor();
    NavAgent& a = agent(Vec3(-5, 0, -5));
    ASSERT_TRUE(a.set_destination(Vec3(-5, 0, 5)));
    step(20);
    a.object().set_position(Vec3(10, 0, 0));  // a respawn
    step();
    // A step covers at most 3.5 x 0.02 = 0.07 m, so 0.2 allows for the first move from the new
    // place. An agent pulled back to its old spot would be some 15 m off.
    EXPECT_LT(horizontal(a.object().position(), Vec3(10, 0, 0)), 0.2f);
    EXPECT_LT(walk({&a}, 800), 800) << "still heads for its destination";
}

// A field of cover as a mission has it: 30 boxes of every size and turn, some taller than a
// soldier and wide enough to hide a floor inside (filled solid), between a squad and its goals
// on the far side. Each box's footprint
// is cut out, and no soldier steps into one on the way across.
TEST_F(NavAgentTest, ASquadCrossesAFieldOfTurnedCoverBoxesWithoutEnteringAny) {
    struct Cover {
        const GameObject* box;
        Vec3 size;
        bool contains(Vec3 p) const {
            const Vec3 local = box->inverse_transform_point(p);
            return std::abs(local.x) < size.x / 2 && std::abs(local.z) < size.z / 2;
        }
    };
    floor();
    // The raw Mersenne Twister draws the same numbers with every standard library.
    std::mt19937 gen(7);
    auto uniform = [&](float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(static_cast<double>(gen()) / 4294967296.0);
    };
    std::vector<Cover> field;
    for (int i = 0; i < 30; ++i) {
        // One draw per statement: the order of a call's arguments differs between compilers.
        const float width = uniform(1.5f, 5.5f), height = uniform(1, 3),
                    depth = uniform(1.5f, 5.5f);
        const float x = uniform(-13, 13), z = uniform(-13, 13), yaw = uniform(0, 180);
        const Vec3 size(width, height, depth);
        GameObject& b = rt().create_object("cover");
        b.set_active(false);
        b.set_position(Vec3(x, height / 2, z));
        b.set_euler_angles(Vec3(0, yaw, 0));
        b.add_component<BoxCollider>().size = size;
        b.set_active(true);
        field.push_back({&b, size});
    }
    ASSERT_TRUE(nav().rebuild(rt()));
    for (const Cover& c : field)
        EXPECT_FALSE(nav().nearest_point(c.box->position() - Vec3(0, c.size.y / 2, 0), 0.3f))
            << "the footprint at (" << c.box->position().x << ", " << c.box->position().z
            << ") is cut out";

    std::vector<NavAgent*> squad;
    for (int i = 0; i < 8; ++i) {
        NavAgent& a =
            agent(Vec3(-7.f + 2.f * i, 0, -18.5f), ("soldier " + std::to_string(i)).c_str());
        ASSERT_TRUE(a.set_destination(Vec3(7.f - 2.f * i, 0, 18.5f)));
        squad.push_back(&a);
    }
    int steps = 0;
    bool all = false;
    for (; steps < 1500 && !all; ++steps) {
        step();
        all = true;
        for (NavAgent* a : squad) {
            all &= a->arrived();
            for (const Cover& c : field)
                ASSERT_FALSE(c.contains(a->object().position()))
                    << a->object().name() << " inside a box at step " << steps;
        }
    }
    EXPECT_TRUE(all) << "the squad crossed within " << steps << " steps";
}

// ---- the mesh following the level ----------------------------------------------------------

using NavRebuildTest = NavTest;
using NavTypeTest = NavTest;

TEST_F(NavRebuildTest, LevelShownLaterRebuildsOnceAndAMovedWallOnceMore) {
    LogCapture log(false);
    GameObject& level = rt().create_object("level");
    level.set_active(false);
    floor(&level);
    GameObject& w = wall(Vec3(0, 0, 0), Vec3(16, 2, 0.5f), &level);
    NavAgent& a = agent(Vec3(0, 0, -8));
    step(5);
    EXPECT_FALSE(nav().has_mesh());
    // A hidden level offers no colliders, so there is nothing to build and the agent just waits.
    EXPECT_EQ(nav().builds(), 0);
    EXPECT_EQ(a.object().position(), Vec3(0, 0, -8));

    level.set_active(true);  // the mission shows its level
    step();
    EXPECT_EQ(nav().builds(), 1);
    EXPECT_TRUE(a.on_mesh()) << "joined with the new mesh";
    ASSERT_TRUE(a.set_destination(Vec3(0, 0, 8)));
    step(100);
    EXPECT_EQ(nav().builds(), 1) << "walking agents are no level change";

    w.set_position(w.position() + Vec3(6, 0, 0));
    // Keeps the remembered footprint in line with the moved wall for the walk() at the end, which
    // now checks x from -2 to 14.
    walls_[0].centre.x += 6;
    step();
    EXPECT_EQ(nav().builds(), 2);
    EXPECT_TRUE(a.on_mesh()) << "back in the new crowd";
    EXPECT_TRUE(a.has_destination()) << "and still going where it went";
    step(50);
    // One move makes one rebuild: the wall standing in its new place must not set off another.
    EXPECT_EQ(nav().builds(), 2);
    EXPECT_LT(walk({&a}, 800), 800);

    int lines = 0;
    // Only info lines count, and each match adds one. A rebuild that was started and repeated
    // would show up here as an extra line.
    for (const LogLine& l : log.lines())
        lines += l.level == LogLevel::info && l.text.find("mesh built") != std::string::npos;
    EXPECT_EQ(lines, 2) << "one line per build";
}

TEST_F(NavRebuildTest, CollidersComingAndGoingWithoutMovingAreNoticed) {
    floor();
    GameObject& blocker = box(Vec3(0, 1, 0), Vec3(4, 2, 4), "crate");
    NavAgent& a = agent(Vec3(0, 0, -8));
    step();
    ASSERT_EQ(nav().builds(), 1);
    EXPECT_FALSE(nav().nearest_point(Vec3(0, 0, 0), 0.3f));

    // The same component is switched off, on and resized while its object stays put, so a watch on
    // positions alone would miss all three changes.
    auto& crate = *blocker.get_component<BoxCollider>();
    crate.set_enabled(false);
    step();
    EXPECT_EQ(nav().builds(), 2);
    EXPECT_TRUE(nav().nearest_point(Vec3(0, 0, 0), 0.3f));

    crate.set_enabled(true);
    step();
    EXPECT_EQ(nav().builds(), 3);
    crate.size = Vec3(1, 2, 1);  // a resize through refresh, nothing moves
    crate.refresh();
    step();
    EXPECT_EQ(nav().builds(), 4);
    // The old crate reached x = 2, or 2.4 with clearance, so nothing within 0.3 of 1.6 was
    // walkable. The new one clears only up to 0.9.
    EXPECT_TRUE(nav().nearest_point(Vec3(1.6f, 0, 0), 0.3f));

    // A ball rolling about is no level change.
    Rigidbody& b = ball(Vec3(5, 2, 5));
    step(30);
    EXPECT_EQ(nav().builds(), 4);
    EXPECT_TRUE(b.object().position().y < 2.f) << "it did move";
    EXPECT_TRUE(a.on_mesh());
}

TEST_F(NavRebuildTest, AnAgentsOwnColliderWalksWithItWithoutRebuilds) {
    floor();
    NavAgent& a = agent(Vec3(0, 0, -8));
    // There is no body on the soldier, so on any other object this box would count as level
    // geometry. It would cut the mesh under the agent's feet and force a rebuild at every step.
    auto& hitbox = a.object().add_component<BoxCollider>();  // a placed hit box on the soldier
    hitbox.size = Vec3(0.8f, 1.8f, 0.8f);
    hitbox.center = Vec3(0, 0.9f, 0);
    hitbox.refresh();
    ASSERT_TRUE(a.set_destination(Vec3(0, 0, 8)));
    EXPECT_LT(walk({&a}, 600), 600);
    EXPECT_EQ(nav().builds(), 1);

    // Switched off where it stands (a frozen soldier), it is still no wall.
    NavAgent& other = agent(Vec3(4, 0, -8), "other");
    a.set_enabled(false);
    step(5);
    EXPECT_EQ(nav().builds(), 1);
    // The hit box must not have cut a hole under the frozen soldier, even though its agent is off
    // the mesh.
    EXPECT_TRUE(nav().nearest_point(a.object().position(), 0.3f));
    EXPECT_TRUE(other.on_mesh());
}

TEST_F(NavRebuildTest, SceneUnloadClearsTheMeshAndTheNextSceneBuildsItsOwn) {
    // The scene is a function run at each load, so loading scene 1 twice creates a new floor and a
    // new guard each time.
    rt().register_scene(1, [this](Runtime&) {
        floor();
        agent(Vec3(0, 0, 0), "guard").set_destination(Vec3(5, 0, 5));
    });
    rt().register_scene(2, [](Runtime&) {});
    ASSERT_TRUE(rt().load_scene_now(1));
    step(5);
    ASSERT_TRUE(nav().has_mesh());
    EXPECT_EQ(nav().builds(), 1);

    ASSERT_TRUE(rt().load_scene_now(2));
    // Checked before any step: the unload itself drops the mesh, so nothing can ask for points of
    // a level that is gone.
    EXPECT_FALSE(nav().has_mesh());
    step(20);
    EXPECT_FALSE(nav().has_mesh());
    EXPECT_FALSE(nav().nearest_point(Vec3(0, 0, 0)));

    ASSERT_TRUE(rt().load_scene_now(1));
    step();
    EXPECT_TRUE(nav().has_mesh());
    // The count goes on across scenes and is not reset by the unload.
    EXPECT_EQ(nav().builds(), 2);
    // Looked up afresh by name, because the guard of the first load went away with its scene.
    NavAgent* guard = rt().find_by_name("guard")->get_component<NavAgent>();
    EXPECT_TRUE(guard->on_mesh());
    // From the origin to (5, 0, 5) is 7.1 m, about 101 steps at 3.5 m/s, so 200 leave ample room.
    step(200);
    EXPECT_TRUE(guard->arrived());
}

// ---- kept meshes for levels shown again ----------------------------------------------------

// A world that keeps two meshes; its scene 1 is a floor with a crate at `crate` (none when
// `crate_shown` is off) and a guard walking past it.
class NavKeptMeshTest : public NavTest {
protected:
    NavKeptMeshTest() : NavTest(two_kept()) {
        rt().register_scene(1, [this](Runtime&) {
            floor();
            if (crate_shown) box(Vec3(crate.x, 1, crate.z), Vec3(4, 2, 1), "crate");
            agent(Vec3(-6, 0, -8), "guard").set_destination(Vec3(6, 0, 8));
        });
        rt().register_scene(2, [](Runtime&) {});
    }
    static NavSettings two_kept() {
        NavSettings s;
        s.kept_meshes = 2;
        return s;
    }

    // What the level's mesh gives: paths between fixed points and the guard's first 150 steps.
    struct Play {
        std::vector<std::vector<Vec3>> paths;
        std::vector<Vec3> guard;
    };
    // Scene 1 loaded afresh and played.
    Play show() {
        EXPECT_TRUE(rt().load_scene_now(1));
        step();
        Play p;
        for (Vec3 from : {Vec3(-5, 0, -5), Vec3(0, 0, -6), Vec3(8, 0, 3)})
            p.paths.push_back(nav().find_path(from, Vec3(1, 0, 6)));
        NavAgent* guard = rt().find_by_name("guard")->get_component<NavAgent>();
        for (int i = 0; i < 150; ++i) {
            step();
            p.guard.push_back(guard->object().position());
        }
        return p;
    }

    // Scene 1 loaded afresh; the path from in front of the crate to behind it.
    std::vector<Vec3> path_past_the_crate() {
        EXPECT_TRUE(rt().load_scene_now(1));
        step();
        return nav().find_path(Vec3(0, 0, -3), Vec3(0, 0, 3));
    }

    Vec3 crate{0, 0, 0};
    bool crate_shown = true;
};

TEST_F(NavKeptMeshTest, ALevelShownAgainReusesItsMeshAndPlaysTheSameAndAChangedOneBuilds) {
    struct Case {
        const char* what;
        Vec3 crate;
        bool crate_shown;
        bool reused;
    };
    const Case cases[] = {
        {"the same level loaded afresh", {0, 0, 0}, true, true},
        {"the crate moved half a metre", {0.5f, 0, 0}, true, false},
        {"the crate moved back", {0, 0, 0}, true, true},
        {"no crate", {0, 0, 0}, false, false},
    };
    const Play first = show();
    ASSERT_EQ(nav().builds(), 1);
    ASSERT_EQ(nav().reuses(), 0);
    ASSERT_FALSE(first.paths[1].empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        crate = c.crate;
        crate_shown = c.crate_shown;
        ASSERT_TRUE(rt().load_scene_now(2));
        const int builds = nav().builds(), reuses = nav().reuses();
        const Play again = show();
        EXPECT_EQ(nav().builds(), builds + 1);
        EXPECT_EQ(nav().reuses(), reuses + (c.reused ? 1 : 0));
        // Over a reused mesh the paths and the walk are the very ones of the build.
        if (c.reused) {
            EXPECT_EQ(again.paths, first.paths);
            EXPECT_EQ(again.guard, first.guard);
        } else {
            EXPECT_NE(again.paths, first.paths);
        }
        EXPECT_EQ(nav().nearest_point(Vec3(c.crate.x, 0, 0), 0.3f).has_value(), !c.crate_shown)
            << "the crate's footprint is cut out where the crate now stands";
    }
}

TEST_F(NavKeptMeshTest, TheLeastRecentlyUsedMeshIsDroppedPastTheBound) {
    // Three levels, crates at x = -6, 0 and 6, shown in an order that walks the bound of two.
    struct Showing {
        float crate_x;
        bool reused;
    };
    const Showing showings[] = {
        {-6, false}, {0, false}, {6, false},  // the first one dropped for the third
        {6, true},                            // kept: the last two
        {-6, false},                          // dropped before: built, and 0 drops out
        {6, true},  {0, false},
    };
    int reuses = 0;
    for (const Showing& s : showings) {
        SCOPED_TRACE(s.crate_x);
        crate = Vec3(s.crate_x, 0, 0);
        ASSERT_TRUE(rt().load_scene_now(2));
        show();
        reuses += s.reused ? 1 : 0;
        EXPECT_EQ(nav().reuses(), reuses);
    }
    EXPECT_EQ(nav().builds(), 7);
}

TEST_F(NavKeptMeshTest, AReusedMeshLeadsAroundTheCrateAsTheBuildDid) {
    // On either backend: from straight in front of the crate to straight behind it, the path
    // turns at two of the crate's corners, grown by the agent's radius (in cells).
    const std::vector<Vec3> built = path_past_the_crate();
    ASSERT_TRUE(rt().load_scene_now(2));
    const std::vector<Vec3> reused = path_past_the_crate();
    ASSERT_EQ(nav().reuses(), 1);
    ASSERT_EQ(reused, built);
    ASSERT_EQ(built.size(), 4u);
    for (size_t i : {1u, 2u}) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(std::abs(built[i].x), 2.4f, 0.3f);
        EXPECT_NEAR(std::abs(built[i].z), 1.f, 0.3f);
    }
    EXPECT_EQ(built[2].x, built[1].x) << "along the crate's side";
    EXPECT_LT(built[1].z, 0.f);
    EXPECT_GT(built[2].z, 0.f);
}

TEST_F(NavTypeTest, NavAgentIsRegisteredWithItsFields) {
    const TypeInfo* info = TypeRegistry::global().find("NavAgent");
    ASSERT_NE(info, nullptr);
    // Fields are found by their names as text, so renaming one in the component without its
    // registered name, or the other way round, shows up here and not in the compiler.
    for (const char* f : {"speed", "acceleration", "radius", "height", "stopping_distance"})
        EXPECT_NE(info->field(f), nullptr) << f;
}

}  // namespace
}  // namespace sp
