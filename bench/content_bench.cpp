// Costs of the shipped content, in the game's own runtime (every component type, the platform
// services, the real scene files):
// - loading each scene by build index, alone and with its first frame, where a mission shows
//   its level and the navigation world builds its mesh (aim: under 50 ms each). Missions load
//   with the mode's last mission selected, the fullest one;
// - loading a mission scene again in the same runtime, as a replay or the next mission does,
//   alone and with its first frame, where the level's mesh is the one kept from the first load;
// - starting the next mission of a mode: the scene loaded again with the following mission,
//   whose level is shown for the first time (its mesh baked offline, or built);
// - one fixed step of mode 1's last mission while it fights, with 13 live enemies (the
//   mission's own and copies of its enemy templates at its spawn points), then 100 and 500
//   spread over the walkable floor, to show the growth (aim: under 0.5 ms at 13).
// The player stands at the mission's start and every enemy is told where it is, so they all
// come for it; its power bar is refilled before every step so the mission is never lost while
// measured. Each run plays the same seeded 30 s of the fight.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <random>
#include <vector>

#include "ai/soldier_behaviour.h"
#include "app/game.h"
#include "app/pause_key.h"
#include "core/log.h"
#include "core/statics.h"
#include "match/game_manager.h"
#include "match/records.h"
#include "platform/nav/navigation.h"
#include "platform/ui/ui.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

constexpr double kStep = GameTime::kFixedStep;  // one fixed step per frame

// The launch records, with `mission` of the scene's mode (if it is a mission scene) and the
// first gun chosen, as the menu leaves them.
void select_mission(int scene, int mission) {
    reset_statics();
    for (int m = 0; m < kModeCount; ++m) {
        if (game_mode(m).scene != scene) continue;
        SelectionRecord::ModeCounter = m;
        *game_mode(m).mission_counter = mission;
    }
}

void select_last_mission(int scene) { select_mission(scene, kMissionsPerMode - 1); }

struct Game {
    test::TempDir dir{"strikepoint-bench"};
    std::unique_ptr<Runtime> rt;

    Game() {
        log::set_min_level(LogLevel::warn);
        RuntimeOptions o;
        o.save_dir = dir.path();
        o.seed = 5;
        rt = app::make_game_runtime(o);
    }
};

// Loads the scene, with its first frame when asked, and records the time it took; false, with
// the run skipped, when the scene did not load.
bool timed_load(benchmark::State& state, Runtime& rt, int scene, bool first_frame,
                int mission = kMissionsPerMode - 1) {
    select_mission(scene, mission);
    const auto started = std::chrono::steady_clock::now();
    const bool loaded = rt.load_scene_now(scene);
    if (loaded && first_frame) rt.step_frame(kStep);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    if (!loaded) state.SkipWithError(rt.failure().c_str());
    return loaded;
}

void report_scene(benchmark::State& state, int scene, Runtime& rt) {
    state.SetLabel(app::kSceneFiles[scene]);
    state.counters["objects"] = static_cast<double>(rt.object_count());
    // Over the runtime's life: a mission's first frame loads its level's baked mesh (or builds
    // it with Recast), a replay's gets the kept one back.
    const NavigationWorld& nav = *NavigationWorld::of(rt);
    state.counters["mesh_builds"] = nav.builds() - nav.reuses() - nav.baked_loads();
    state.counters["mesh_baked"] = nav.baked_loads();
    state.counters["mesh_reuses"] = nav.reuses();
}

// Scenes by build index from `first` on.
void scenes_from(benchmark::internal::Benchmark* b, int first) {
    b->DenseRange(first, std::size(app::kSceneFiles) - 1)
        ->ArgName("scene")
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

void scene_load(benchmark::State& state, bool first_frame) {
    const int scene = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Game game;
        if (!timed_load(state, *game.rt, scene, first_frame)) break;
        report_scene(state, scene, *game.rt);  // what the last run loaded
    }
}

// A mission started again (a replay, the next mission): its mode's scene was loaded before in
// the same runtime, and each run loads it once more.
void scene_reload(benchmark::State& state, bool first_frame) {
    const int scene = static_cast<int>(state.range(0));
    Game game;
    select_last_mission(scene);
    if (!game.rt->load_scene_now(scene)) {
        state.SkipWithError(game.rt->failure().c_str());
        return;
    }
    game.rt->step_frame(kStep);
    for (auto _ : state)
        if (!timed_load(state, *game.rt, scene, first_frame)) break;
    report_scene(state, scene, *game.rt);
}

// The next mission started: each run, in a runtime of its own, plays mission k and times
// starting mission k + 1 (k going round the mode's missions), whose level is new to it.
void BM_NextMission(benchmark::State& state) {
    const int scene = static_cast<int>(state.range(0));
    int mission = 0;
    for (auto _ : state) {
        Game game;
        select_mission(scene, mission);
        if (!game.rt->load_scene_now(scene)) {
            state.SkipWithError(game.rt->failure().c_str());
            break;
        }
        game.rt->step_frame(kStep);
        if (!timed_load(state, *game.rt, scene, true, mission + 1)) break;
        report_scene(state, scene, *game.rt);
        mission = (mission + 1) % (kMissionsPerMode - 1);
    }
}

void BM_SceneLoad(benchmark::State& state) { scene_load(state, false); }
void BM_SceneLoadFirstFrame(benchmark::State& state) { scene_load(state, true); }
void BM_SceneReload(benchmark::State& state) { scene_reload(state, false); }
void BM_MissionRestart(benchmark::State& state) { scene_reload(state, true); }
BENCHMARK(BM_SceneLoad)->Apply([](auto* b) { scenes_from(b, 0); });
BENCHMARK(BM_SceneLoadFirstFrame)->Apply([](auto* b) { scenes_from(b, 0); });
BENCHMARK(BM_SceneReload)->Apply([](auto* b) { scenes_from(b, 2); });
BENCHMARK(BM_MissionRestart)->Apply([](auto* b) { scenes_from(b, 2); });
BENCHMARK(BM_NextMission)->Apply([](auto* b) { scenes_from(b, 2); });

// Mode 1's last mission, set up and fighting, with `enemies` live enemies.
struct Mission {
    Game game;
    Runtime& rt = *game.rt;
    GameManager* manager = nullptr;
    Image* power = nullptr;
    std::mt19937 gen{11};
    size_t spawned = 0;
    // Taken when the fight is on, before the measured steps.
    int enemies_at_start = 0;
    int32_t kills_before = 0;
    int builds_before = 0;
    int hits = 0;  // steps in which the enemies' shots drained the power bar

    explicit Mission(int enemies) {
        const int scene = game_mode(0).scene;
        select_last_mission(scene);
        if (!rt.load_scene_now(scene)) return;
        manager = active_game_manager(rt);
        if (!manager || !manager->img) return;
        power = manager->img.get();
        run(2.0);  // the mission's level shown, the mesh built
        if (enemies <= 13)
            fill_up(enemies, spawn_points());
        else
            fill_up(enemies, floor_points());
        // As once the player has been seen: everyone comes for it, from up to 90 m away.
        if (GameObject* player = rt.find_with_tag("Player"))
            for (GameObject* e : rt.find_all_with_tag("HitBox"))
                if (auto* b = e->get_component<SoldierBehaviour>()) b->alert_to(*player);
        run(10.0);  // into the fight
        enemies_at_start = alive();
        kills_before = MatchRecord::kill;
        builds_before = NavigationWorld::of(rt)->builds();
        hits = 0;
    }

    bool ready() const { return power != nullptr && alive() > 0; }
    int alive() const { return rt.count_with_tag("HitBox"); }

    void step() {
        power->set_fill_amount(1.f);
        rt.step_frame(kStep);
        if (power->fill_amount() < 1.f) ++hits;
    }
    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kStep); ++i) step();
    }

    std::vector<Vec3> spawn_points() const {
        std::vector<Vec3> out;
        for (const ObjRef& p : manager->spawnPos)
            if (p) out.push_back(p->position());
        return out;
    }
    // Walkable points of a 2.5 m grid over the whole map, in a seeded random order.
    std::vector<Vec3> floor_points() {
        const NavigationWorld& nav = *NavigationWorld::of(rt);
        std::vector<Vec3> out;
        for (float x = -48.75f; x < 50.f; x += 2.5f)
            for (float z = -48.75f; z < 50.f; z += 2.5f)
                if (auto p = nav.nearest_point(Vec3(x, 0, z), 1.f)) out.push_back(*p);
        std::shuffle(out.begin(), out.end(), gen);
        return out;
    }
    // Copies of the mission's enemy templates, in turn, at the points in turn.
    void fill_up(int enemies, const std::vector<Vec3>& at) {
        for (size_t i = 0; alive() < enemies && !at.empty() && i < at.size() * 4; ++i) {
            const TemplateRef& t = manager->enemy_sp[spawned++ % manager->enemy_sp.size()];
            if (GameObject* tmpl = t.get()) rt.spawn(*tmpl, at[i % at.size()], tmpl->rotation());
        }
    }
};

void BM_MissionFightStep(benchmark::State& state) {
    Mission m(static_cast<int>(state.range(0)));
    if (!m.ready()) {
        state.SkipWithError(m.rt.has_failed() ? m.rt.failure().c_str()
                                              : "mode 1's mission scene did not start");
        return;
    }
    for (auto _ : state) m.step();
    // Shown so a quiet mission (nobody fighting, enemies lost) is noticed, not measured.
    int fighting = 0;
    for (GameObject* e : m.rt.find_all_with_tag("HitBox"))
        if (auto* b = e->get_component<SoldierBehaviour>(); b && b->state() != SoldierState::idle)
            ++fighting;
    state.counters["enemies"] = m.enemies_at_start;
    state.counters["enemies_end"] = m.alive();
    state.counters["fighting_end"] = fighting;
    state.counters["objects"] = static_cast<double>(m.rt.object_count());
    state.counters["player_hits"] = m.hits;
    // Enemies killed by blasts and stray shots; the mission replaces them at its spawn points.
    state.counters["kills"] = MatchRecord::kill - m.kills_before;
    // A change of the placed colliders (a crate broken) rebuilds the mesh, one long step.
    state.counters["mesh_rebuilds"] = NavigationWorld::of(m.rt)->builds() - m.builds_before;
}
// The same 30 s of the fight in every run, so runs and repetitions compare.
BENCHMARK(BM_MissionFightStep)
    ->Arg(13)
    ->Arg(100)
    ->Arg(500)
    ->Iterations(1500)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sp

BENCHMARK_MAIN();
