// Physics costs: ray casts against a static scene and one fixed step with many bodies, each
// beside the same work done straight through Bullet, so our layer's overhead shows as a ratio.

#include <benchmark/benchmark.h>

#include <random>

#include "platform/physics/bullet_world.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

// Two pairs of benchmarks. The ray pair shares one scene and one ray list and casts in the same
// order, once through physics::raycast and once on the Bullet world inside the same PhysicsWorld.
// The stepping pair builds a fresh world on each call, with the same floor and body positions in
// both. Only the runtime version also moves a Walker, so its ratio includes the character
// controller.
constexpr int kBoxes = 2000;
constexpr int kRays = 4096;

// The directory is declared before the runtime, so it is destroyed after it; world is only
// borrowed from the runtime, which owns the service.
struct RayScene {
    test::TempDir dir;
    std::unique_ptr<Runtime> rt;
    PhysicsWorld* world = nullptr;
    std::vector<std::pair<Vec3, Vec3>> rays;  // origin, unit direction

    RayScene() {
        register_physics_components();
        RuntimeOptions o;
        o.save_dir = dir.path();
        rt = test::make_headless_runtime(o);
        world = &rt->add_service(std::make_unique<PhysicsWorld>());
        // Boxes and rays all draw from this one generator, so adding or moving a draw changes
        // everything placed after it.
        std::mt19937 gen(7);
        // From here on dir is a distribution that hides the directory member, so save_dir has to
        // be set above.
        std::uniform_real_distribution<float> pos(-100.f, 100.f), height(0.f, 20.f),
            size(0.5f, 4.f), dir(-1.f, 1.f);
        for (int i = 0; i < kBoxes; ++i) {
            GameObject& g = rt->create_object("box");
            // Switched on again only once pose and size are set, so activation never meets a
            // half-built box.
            g.set_active(false);
            g.set_position(Vec3(pos(gen), height(gen), pos(gen)));
            g.set_rotation(euler(0, pos(gen) * 3.6f, 0));
            g.add_component<BoxCollider>().size = Vec3(size(gen), size(gen), size(gen));
            g.set_active(true);
        }
        for (int i = 0; i < kRays; ++i) {
            // The height part is cut to a fifth to keep rays fairly flat: draws of 0.6, 1 and 0.8
            // give (0.6, 0.2, 0.8) before normalizing. A zero vector falls back to kForward, so
            // each direction keeps unit length.
            Vec3 d = normalized_or_zero(Vec3(dir(gen), dir(gen) * 0.2f, dir(gen)));
            if (d == Vec3(0.f)) d = kForward;
            rays.emplace_back(Vec3(pos(gen), height(gen), pos(gen)), d);
        }
        rt->run_frames(60, GameTime::kFixedStep);  // a second of play settles the broadphase
    }
};

RayScene& ray_scene() {
    // Built on the first call, ahead of the timed loop, then kept until the program exits.
    static RayScene scene;
    return scene;
}

// The argument is the ray length: 500 crosses the scene, 50 is a typical weapon's reach.
void BM_RaycastThroughOurLayer(benchmark::State& state) {
    RayScene& s = ray_scene();
    const float length = static_cast<float>(state.range(0));
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const auto& [o, d] = s.rays[i++ % kRays];
        RayHit h = physics::raycast(o, d, length);
        hits += h ? 1 : 0;
        benchmark::DoNotOptimize(h);
    }
    state.SetItemsProcessed(state.iterations());
    // Comparing this share between the two ray benchmarks shows whether they find about the same
    // hits.
    state.counters["hit_share"] = static_cast<double>(hits) / state.iterations();
}
BENCHMARK(BM_RaycastThroughOurLayer)->Arg(500)->Arg(50);

void BM_RaycastStraightThroughBullet(benchmark::State& state) {
    RayScene& s = ray_scene();
    btDiscreteDynamicsWorld& w = s.world->impl().world;
    const float length = static_cast<float>(state.range(0));
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const auto& [o, d] = s.rays[i++ % kRays];
        // Bullet wants an end point, so the unit direction is scaled: from (0, 10, 0) along +x
        // with length 50 it ends at (50, 10, 0).
        btVector3 from = to_bt(o), to = from + to_bt(d) * length;
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        // Picks Bullet's GJK convex cast over its default sub-simplex one; the choice affects the
        // cost being compared.
        cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        w.rayTest(from, to, cb);
        hits += cb.hasHit() ? 1 : 0;
        benchmark::DoNotOptimize(cb.m_hitPointWorld);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_share"] = static_cast<double>(hits) / state.iterations();
}
BENCHMARK(BM_RaycastStraightThroughBullet)->Arg(500)->Arg(50);

constexpr int kBodies = 200;

// Walks a character controller in a circle with gravity, as the player does every step.
struct Walker : Component {
    CharacterController* controller = nullptr;
    float angle = 0.f, fall = 0.f;
    void fixed_update() override {
        // Turning 0.02 rad while moving 6 * 0.02 = 0.12 m per step gives a circle of about 6 m
        // radius.
        angle += 0.02f;
        // On the ground a small downward speed keeps contact; in the air each step adds 0.4, so
        // -0.4 becomes -0.8, then -1.2.
        fall = controller->is_grounded() ? -0.4f : fall - 20.f * 0.02f;
        Vec3 v(std::cos(angle) * 6.f, fall, std::sin(angle) * 6.f);
        controller->move(v * 0.02f);
    }
};

// 200 boxes and spheres tumbling onto a floor and a walking character controller, on our
// runtime.
void BM_FixedStepOurWorld(benchmark::State& state) {
    test::TempDir dir;
    register_physics_components();
    RuntimeOptions o;
    o.save_dir = dir.path();
    auto rt = test::make_headless_runtime(o);
    rt->add_service(std::make_unique<PhysicsWorld>());
    GameObject& floor = rt->create_object("floor");
    floor.set_active(false);
    floor.set_position(Vec3(0, -0.5f, 0));
    floor.add_component<BoxCollider>().size = Vec3(200, 1, 200);
    floor.set_active(true);
    for (int i = 0; i < kBodies; ++i) {
        GameObject& g = rt->create_object("body");
        g.set_active(false);
        // Rows of 20, stacked 2 m apart: body 25 starts at (-10, 3, 1.2). The bare Bullet
        // benchmark repeats this formula, so change both together.
        g.set_position(Vec3((i % 20) * 2.f - 20.f, 1.f + (i / 20) * 2.f, (i % 7) * 0.3f));
        if (i % 2)
            g.add_component<BoxCollider>();
        else
            g.add_component<SphereCollider>();
        g.add_component<Rigidbody>();
        g.set_active(true);
    }
    GameObject& player = rt->create_object("player");
    player.set_position(Vec3(0, 1.1f, 30));
    // The right side of an assignment is evaluated first, so the controller exists before the
    // Walker, and the pointer is set before any step uses it.
    player.add_component<Walker>().controller = &player.add_component<CharacterController>();
    for (auto _ : state) rt->step_frame(GameTime::kFixedStep);  // exactly one fixed step
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FixedStepOurWorld)->Unit(benchmark::kMicrosecond);

// The same bodies in a bare Bullet world.
void BM_FixedStepBareBullet(benchmark::State& state) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld w(&dispatcher, &broadphase, &solver, &config);
    w.setGravity(btVector3(0, -9.81f, 0));
    // Bullet takes half extents, so these match the 200 x 1 x 200 floor and unit cubes.
    btBoxShape floor_shape(btVector3(100, 0.5f, 100)), box(btVector3(0.5f, 0.5f, 0.5f));
    btSphereShape sphere(0.5f);
    btCollisionObject floor;
    floor.setCollisionShape(&floor_shape);
    floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    w.addCollisionObject(&floor);
    std::vector<std::unique_ptr<btCompoundShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (int i = 0; i < kBodies; ++i) {
        auto compound = std::make_unique<btCompoundShape>();
        // A compound does not own its child, so all bodies share the one box and sphere, which
        // must outlive them.
        compound->addChildShape(btTransform::getIdentity(),
                                i % 2 ? static_cast<btCollisionShape*>(&box) : &sphere);
        btVector3 inertia;
        compound->calculateLocalInertia(1.f, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(1.f, nullptr, compound.get(), inertia);
        info.m_startWorldTransform.setOrigin(
            btVector3((i % 20) * 2.f - 20.f, 1.f + (i / 20) * 2.f, (i % 7) * 0.3f));
        auto body = std::make_unique<btRigidBody>(info);
        w.addRigidBody(body.get());
        shapes.push_back(std::move(compound));
        bodies.push_back(std::move(body));
    }
    // Zero substeps makes Bullet advance once by exactly the given time, with no accumulator that
    // could skip or double a step.
    for (auto _ : state) w.stepSimulation(GameTime::kFixedStep, 0, GameTime::kFixedStep);
    // The bodies are destroyed before the world, being declared after it, so they must leave it
    // first or its destructor would touch freed memory.
    for (auto& b : bodies) w.removeRigidBody(b.get());
    w.removeCollisionObject(&floor);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FixedStepBareBullet)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sp

BENCHMARK_MAIN();
