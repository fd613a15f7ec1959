// Soldier costs on a mission-sized level (120 x 120 m, 60 boxes of cover): one fixed step of
// the whole fight (behaviours, cover searches, shots in flight, physics and the crowd) for a
// mission's 13 enemies, and for 100 and 500. The soldiers have been fighting for a while
// before the clock starts, so the step is a fight's, not the first look around. Then cover
// searches alone: every one of 100 soldiers looks for cover from the player once, standing
// where it stood last time or moved on far enough to gather its candidates again.

#include <benchmark/benchmark.h>

#include <random>

#include "ai/cover_finder.h"
#include "ai/soldier_behaviour.h"
#include "ai/soldier_gun.h"
#include "core/log.h"
#include "mission_level.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"
#include "runtime_fixture.h"
#include "soldiers.h"

namespace sp {
namespace {

struct Mission {
    test::TempDir dir;
    std::unique_ptr<Runtime> rt;
    NavigationWorld* nav = nullptr;
    std::vector<GameObject*> soldiers;
    std::mt19937 gen{11};

    explicit Mission(int count) {
        rt = bench::make_soldier_runtime(dir.path(), nav);

        bench::build_level(*rt, gen);
        test::add_player(*rt, Vec3(0));
        nav->rebuild(*rt);

        GameObject& bullet = rt->create_template("Bullet");
        bullet.add_component<EnemyBullet>();
        while (static_cast<int>(soldiers.size()) < count)
            if (auto p = bench::ring_point(*nav, gen))
                soldiers.push_back(&test::add_soldier(*rt, *p, bullet));
        rt->run_seconds(10.0, GameTime::kFixedStep);  // into the fight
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

void BM_CoverSearch(benchmark::State& state) {
    const bool moving = state.range(1) != 0;
    Mission m(static_cast<int>(state.range(0)));
    GameObject* player = m.rt->find_with_tag("Player");
    const Vec3 eye = player->position() + kUp * 1.8f, chest = player->position() + kUp * 1.3f;
    std::vector<CoverFinder*> finders;
    for (GameObject* s : m.soldiers) {
        s->get_component<SoldierBehaviour>()->set_enabled(false);  // only the searches here
        auto* f = s->get_component<CoverFinder>();
        f->refresh_interval = 0.f;  // every question a search
        finders.push_back(f);
    }
    const Vec3 step(9.f, 0.f, 0.f);  // beyond the distance that gathers the candidates again
    int found = 0, turn = 0;
    for (auto _ : state) {
        if (moving) {
            state.PauseTiming();
            for (GameObject* s : m.soldiers) s->set_position(s->position() + (turn ? -step : step));
            turn ^= 1;
            state.ResumeTiming();
        }
        for (CoverFinder* f : finders) found += f->find(*player, eye, chest).has_value();
    }
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CoverSearch)
    ->Args({100, 0})
    ->Args({100, 1})
    ->ArgNames({"soldiers", "moving"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sp

BENCHMARK_MAIN();
