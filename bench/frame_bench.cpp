// One whole frame without drawing on a mission-sized level: 120 x 120 m of floor in 30 m
// tiles, 60 boxes of cover, a mission's 13 enemy soldiers on the navigation mesh, and the
// player walking and turning (character controller, FpsC, LookControl) from scripted input.
// Each step is a 60 Hz frame; the soldiers have been fighting for a while before the clock
// starts. The median of the repetitions is the figure to watch (aim: under 2 ms). Every heap
// allocation of the binary is counted, so the allocations a steady frame makes show beside its
// time (aim: none).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>

#include "actors/fps_controller.h"
#include "actors/look_control.h"
#include "actors/register.h"
#include "ai/soldier_behaviour.h"
#include "ai/soldier_gun.h"
#include "core/log.h"
#include "mission_level.h"
#include "platform/input/input.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"
#include "runtime_fixture.h"
#include "soldiers.h"

namespace {

std::atomic<int64_t> g_allocations{0};

}  // namespace

// Counting, then the C library's: the replaceable forms every other form of new reaches. GCC
// takes the free() inside a replacement delete for a mismatch with new; here they are the pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace sp {
namespace {

constexpr float kTile = 30.f;  // floor tiles stay well under 100 units across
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
        rt = bench::make_soldier_runtime(dir.path(), nav);
        register_actor_components();

        bench::build_level(*rt, gen, kTile);

        player = &test::add_player(*rt, Vec3(0, 0.1f, 0), [&](GameObject& p) {
            p.add_component<FpsC>();
            GameObject& camera = rt->create_object("Main Camera", &p);
            camera.set_local_position(Vec3(0, 1.6f, 0));
            p.add_component<LookControl>().camera = &camera;
        });
        nav->rebuild(*rt);

        GameObject& bullet = rt->create_template("Bullet");
        bullet.add_component<EnemyBullet>();
        for (int placed = 0; placed < kSoldiers;)
            if (auto p = bench::ring_point(*nav, gen)) {
                test::add_soldier(*rt, *p, bullet);
                ++placed;
            }
        for (int i = 0; i < 600; ++i) step();  // ten seconds into the fight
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
    const int64_t allocations_before = g_allocations.load();
    for (auto _ : state) level.step();
    state.counters["allocations_per_frame"] =
        static_cast<double>(g_allocations.load() - allocations_before) /
        static_cast<double>(state.iterations());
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
