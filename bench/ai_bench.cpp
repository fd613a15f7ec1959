// Soldier costs on a mission-sized level (120 x 120 m, 60 boxes of cover): one fixed step of
// the whole fight (behaviours, cover searches, shots in flight, physics and the crowd) for a
// mission's 13 enemies, and for 100 and 500. The soldiers have been fighting for a while
// before the clock starts, so the step is a fight's, not the first look around.

#include <benchmark/benchmark.h>

#include <random>

#include "ai/soldier_ai.h"
#include "platform/log.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

constexpr float kHalf = 60.f;
constexpr int kCover = 60;

struct Mission {
    test::TempDir dir;
    std::unique_ptr<Runtime> rt;
    NavigationWorld* nav = nullptr;
    std::vector<GameObject*> soldiers;
    std::mt19937 gen{11};

    explicit Mission(int count) {
        log::set_min_level(LogLevel::warn);
        register_physics_components();
        register_nav_components();
        register_ai_components();
        RuntimeOptions o;
        o.save_dir = dir.path();
        o.seed = 5;
        rt = test::make_headless_runtime(o);
        rt->add_service(std::make_unique<PhysicsWorld>());
        nav = &rt->add_service(std::make_unique<NavigationWorld>());

        add_box(Vec3(0, -0.5f, 0), Vec3(2 * kHalf, 1, 2 * kHalf), 0.f);
        std::uniform_real_distribution<float> pos(-kHalf + 5, kHalf - 5), side(1.f, 4.f),
            high(1.f, 2.5f), yaw(0.f, 180.f);
        for (int i = 0; i < kCover; ++i) {
            const float h = high(gen);
            add_box(Vec3(pos(gen), h / 2, pos(gen)), Vec3(side(gen), h, side(gen)), yaw(gen));
        }
        GameObject& player = rt->create_object("Player");
        player.set_active(false);
        player.set_tag("Player");
        auto& cc = player.add_component<CharacterController>();
        cc.center = Vec3(0, 1, 0);
        player.set_active(true);
        nav->rebuild(*rt);

        GameObject& bullet = rt->create_template("Bullet");
        bullet.add_component<EnemyBullet>();
        std::uniform_real_distribution<float> ring(15.f, 45.f), around(0.f, 6.2832f);
        for (int i = 0; i < count; ++i) {
            const float r = ring(gen), a = around(gen);
            auto p = nav->nearest_point(Vec3(r * std::cos(a), 0, r * std::sin(a)), 4.f);
            if (!p) {
                --i;
                continue;
            }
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
            soldiers.push_back(&s);
        }
        rt->run_seconds(10.0, GameTime::kFixedStep);  // into the fight
    }

    void add_box(Vec3 p, Vec3 size, float yaw) {
        GameObject& g = rt->create_object("cover");
        g.set_active(false);
        g.set_position(p);
        g.set_euler_angles(Vec3(0, yaw, 0));
        g.add_component<BoxCollider>().size = size;
        g.set_active(true);
    }
};

void BM_FightStep(benchmark::State& state) {
    Mission m(static_cast<int>(state.range(0)));
    int fighting = 0;
    for (auto _ : state) m.rt->step_frame(GameTime::kFixedStep);
    for (GameObject* s : m.soldiers)
        if (s->get_component<SoldierBehaviour>()->state() != SoldierState::idle) ++fighting;
    state.counters["soldiers"] = static_cast<double>(m.soldiers.size());
    state.counters["fighting"] = fighting;
}
BENCHMARK(BM_FightStep)->Arg(13)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sp

BENCHMARK_MAIN();
