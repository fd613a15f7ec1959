// Navigation costs on a mission-sized level (120 x 120 m, 60 boxes of cover): one fixed step
// of the crowd for a mission's 13 soldiers and for crowds of 100 and 500, one mesh build, and
// the mesh of the same level shown again (kept from its build).

#include <benchmark/benchmark.h>

#include <random>

#include "core/log.h"
#include "mission_level.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

using bench::kHalf;

struct Mission {
    test::TempDir dir;
    std::unique_ptr<Runtime> rt;
    NavigationWorld* nav = nullptr;
    std::vector<NavAgent*> agents;
    GameObject* player = nullptr;
    std::mt19937 gen{11};

    explicit Mission(int count, NavSettings settings = {}) {
        log::set_min_level(LogLevel::warn);  // no line per build in the timings
        register_physics_components();
        register_nav_components();
        RuntimeOptions o;
        o.save_dir = dir.path();
        rt = test::make_headless_runtime(o);
        rt->add_service(std::make_unique<PhysicsWorld>());
        nav = &rt->add_service(std::make_unique<NavigationWorld>(settings));

        bench::build_level(*rt, gen);
        player = &rt->create_object("player");
        nav->rebuild(*rt);
        for (int i = 0; i < count; ++i) {
            GameObject& g = rt->create_object("soldier");
            g.set_position(random_point());
            NavAgent& a = g.add_component<NavAgent>();
            a.set_destination(random_point());
            agents.push_back(&a);
        }
        for (int i = 0; i < 50; ++i) nav->fixed_step(*rt, GameTime::kFixedStep);
    }

    Vec3 random_point() {
        std::uniform_real_distribution<float> pos(-kHalf + 1, kHalf - 1);
        for (;;)
            if (auto p = nav->nearest_point(Vec3(pos(gen), 0, pos(gen)))) return *p;
    }

    // Soldiers that arrived pick a new goal, so the crowd keeps walking however long it runs.
    void keep_walking() {
        for (NavAgent* a : agents)
            if (a->arrived()) a->set_destination(random_point());
    }
};

void BM_CrowdStep(benchmark::State& state) {
    Mission m(static_cast<int>(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        m.nav->fixed_step(*m.rt, GameTime::kFixedStep);
        if (++i % 25 == 0) m.keep_walking();
    }
    state.counters["agents"] = static_cast<double>(m.agents.size());
}
BENCHMARK(BM_CrowdStep)->Arg(13)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

// The same step while something else moves every step (the player): the level check then
// fingerprints the placed colliders before it can tell nothing changed.
void BM_CrowdStepWhileThePlayerMoves(benchmark::State& state) {
    Mission m(static_cast<int>(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        m.player->set_position(Vec3(static_cast<float>(i % 100) * 0.1f, 0, 0));
        m.nav->fixed_step(*m.rt, GameTime::kFixedStep);
        if (++i % 25 == 0) m.keep_walking();
    }
}
BENCHMARK(BM_CrowdStepWhileThePlayerMoves)->Arg(13)->Unit(benchmark::kMicrosecond);

// Every rebuild a Recast build: no meshes kept.
void BM_MeshBuild(benchmark::State& state) {
    Mission m(0, NavSettings{.kept_meshes = 0, .baked_meshes = {}});
    for (auto _ : state) benchmark::DoNotOptimize(m.nav->rebuild(*m.rt));
    state.counters["builds"] = m.nav->builds();
    state.counters["reuses"] = m.nav->reuses();
}
BENCHMARK(BM_MeshBuild)->Unit(benchmark::kMillisecond);

// A mission restarted: the level's triangles read and matched, its kept mesh given a new query
// and crowd.
void BM_MeshOfALevelSeenBefore(benchmark::State& state) {
    Mission m(0);
    for (auto _ : state) benchmark::DoNotOptimize(m.nav->rebuild(*m.rt));
    state.counters["builds"] = m.nav->builds();
    state.counters["reuses"] = m.nav->reuses();
}
BENCHMARK(BM_MeshOfALevelSeenBefore)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sp

BENCHMARK_MAIN();
