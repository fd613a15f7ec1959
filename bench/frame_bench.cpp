// One whole frame without drawing on a mission-sized level: 120 x 120 m of floor in 30 m
// tiles, 60 boxes of cover, a mission's 13 enemy soldiers on the navigation mesh, and the
// player walking and turning (character controller, FpsC, LookControl) from scripted input.
// Each step is a 60 Hz frame; the soldiers have been fighting for a while before the clock
// starts. The median of the repetitions is the figure to watch (aim: under 2 ms).

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "actors/fps_controller.h"
#include "actors/look_control.h"
#include "actors/register.h"
#include "ai/soldier_ai.h"
#include "platform/input/input.h"
#include "platform/log.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

constexpr float kHalf = 60.f;
constexpr float kTile = 30.f;  // floor tiles stay well under 100 units across
constexpr int kCover = 60;
constexpr int kSoldiers = 13;
constexpr double kFrame = 1.0 / 60.0;

struct Level {
    test::TempDir dir;
    std::unique_ptr<Runtime> rt;
    NavigationWorld* nav = nullptr;
    GameObject* player = nullptr;
    std::mt19937 gen{11};
    int frame = 0;

    Level() {
        log::set_min_level(LogLevel::warn);
        register_physics_components();
        register_nav_components();
        register_ai_components();
        register_actor_components();
        RuntimeOptions o;
        o.save_dir = dir.path();
        o.seed = 5;
        rt = test::make_headless_runtime(o);
        rt->add_service(std::make_unique<PhysicsWorld>());
        nav = &rt->add_service(std::make_unique<NavigationWorld>());

        for (float x = -kHalf + kTile / 2; x < kHalf; x += kTile)
            for (float z = -kHalf + kTile / 2; z < kHalf; z += kTile)
                add_box(Vec3(x, -0.5f, z), Vec3(kTile, 1, kTile), 0.f);
        std::uniform_real_distribution<float> pos(-kHalf + 5, kHalf - 5), side(1.f, 4.f),
            high(1.f, 2.5f), yaw(0.f, 180.f);
        for (int i = 0; i < kCover; ++i) {
            const float h = high(gen);
            add_box(Vec3(pos(gen), h / 2, pos(gen)), Vec3(side(gen), h, side(gen)), yaw(gen));
        }

        player = &rt->create_object("Player");
        player->set_active(false);
        player->set_tag("Player");
        player->set_position(Vec3(0, 0.1f, 0));
        auto& cc = player->add_component<CharacterController>();
        cc.radius = 0.5f;
        cc.height = 2.f;
        cc.center = Vec3(0, 1, 0);
        player->add_component<FpsC>();
        GameObject& camera = rt->create_object("Main Camera", player);
        camera.set_local_position(Vec3(0, 1.6f, 0));
        player->add_component<LookControl>().camera = &camera;
        player->set_active(true);
        nav->rebuild(*rt);

        GameObject& bullet = rt->create_template("Bullet");
        bullet.add_component<EnemyBullet>();
        std::uniform_real_distribution<float> ring(15.f, 45.f), around(0.f, 6.2832f);
        for (int i = 0; i < kSoldiers;) {
            const float r = ring(gen), a = around(gen);
            auto p = nav->nearest_point(Vec3(r * std::cos(a), 0, r * std::sin(a)), 4.f);
            if (!p) continue;
            GameObject& s = rt->create_object("soldier");
            s.set_active(false);
            s.set_position(*p);
            auto& c = s.add_component<CapsuleCollider>();
            c.radius = 0.35f;
            c.height = 1.8f;
            c.center = Vec3(0, 0.9f, 0);
            s.add_component<Rigidbody>().is_kinematic = true;
            s.add_component<NavAgent>();
            s.add_component<SoldierBehaviour>();
            s.add_component<CoverFinder>();
            s.add_component<SoldierGun>().projectile.root = bullet.ref();
            s.add_component<SoldierHealth>();
            s.set_active(true);
            ++i;
        }
        for (int i = 0; i < 600; ++i) step();  // ten seconds into the fight
    }

    void add_box(Vec3 p, Vec3 size, float yaw) {
        GameObject& g = rt->create_object("cover");
        g.set_active(false);
        g.set_position(p);
        g.set_euler_angles(Vec3(0, yaw, 0));
        g.add_component<BoxCollider>().size = size;
        g.set_active(true);
    }

    // The player strafes back and forth and keeps turning, as in a fight.
    void step() {
        ScriptedInput& in = Input::of(*rt)->scripted();
        in.set_axis("Vertical", 0.5f);
        in.set_axis("Horizontal", (frame / 120) % 2 ? 1.f : -1.f);
        in.add_look(Vec2(3.f, (frame / 60) % 2 ? 1.f : -1.f));
        ++frame;
        rt->step_frame(kFrame);
    }
};

void BM_MissionFrame(benchmark::State& state) {
    Level level;
    const Vec3 from = level.player->position();
    for (auto _ : state) level.step();
    // Shown so a quiet level (nobody fighting, the player stuck) is noticed, not measured.
    int fighting = 0;
    for (GameObject* s : level.rt->roots())
        if (auto* b = s->get_component<SoldierBehaviour>(); b && b->state() != SoldierState::idle)
            ++fighting;
    state.counters["objects"] = static_cast<double>(level.rt->object_count());
    state.counters["fighting"] = fighting;
    state.counters["player_moved_m"] = length(level.player->position() - from);
}
BENCHMARK(BM_MissionFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace sp

BENCHMARK_MAIN();
