// Costs of the runtime core: per-component frame cost, template spawning, waiting routines,
// finding a component by type, and tearing down many objects at once (a scene unloaded, a
// frame's removals), which must grow linearly with the number of objects.

#include <benchmark/benchmark.h>

#include <fstream>

#include "core/fields.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

struct Empty : Component {
    void update() override {}
};

struct Payload : Component {
    ObjRef other;
    int value = 1;
    float speed = 2.f;
    static void describe(TypeBuilder<Payload>& t) {
        t.field("other", &Payload::other);
        t.field("value", &Payload::value);
        t.field("speed", &Payload::speed);
    }
};

struct Sleeper : Component {
    Routine sleep() { co_await wait(1e9f); }
};

std::unique_ptr<Runtime> bench_runtime(test::TempDir& dir) {
    RuntimeOptions o;
    o.save_dir = dir.path();
    return test::make_headless_runtime(o);
}

// One 1/60 s frame (with its fixed steps) over 10 000 components with an empty update.
void BM_FramePerComponent(benchmark::State& state) {
    test::TempDir dir;
    auto rt = bench_runtime(dir);
    const int n = 10000;
    for (int i = 0; i < n; ++i) rt->create_object("o").add_component<Empty>();
    rt->step_frame(1.0 / 60);
    for (auto _ : state) rt->step_frame(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FramePerComponent)->Unit(benchmark::kMicrosecond);

// Spawning a 20-object template (a component with a reference on each) and removing it.
void BM_SpawnAndRemoveTemplate(benchmark::State& state) {
    test::TempDir dir;
    TypeRegistry::global().add<Payload>("BenchPayload");
    auto rt = bench_runtime(dir);
    GameObject& tmpl = rt->create_template("soldier");
    GameObject* last = &tmpl;
    for (int i = 1; i < 20; ++i) {
        GameObject& child = rt->create_object("part", i % 4 == 0 ? &tmpl : last);
        child.add_component<Payload>().other = tmpl;
        last = &child;
    }
    for (auto _ : state) {
        GameObject& copy = rt->spawn(tmpl, Vec3(1, 2, 3), identity_rotation());
        rt->destroy(copy);
        rt->step_frame(0.0);  // removal happens at the end of the frame
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpawnAndRemoveTemplate)->Unit(benchmark::kMicrosecond);

// A frame with 10 000 routines waiting on long timers.
void BM_WaitingRoutines(benchmark::State& state) {
    test::TempDir dir;
    auto rt = bench_runtime(dir);
    const int n = 10000;
    auto& s = rt->create_object("s").add_component<Sleeper>();
    for (int i = 0; i < n; ++i) s.start_routine(s.sleep());
    for (auto _ : state) rt->step_frame(1.0 / 60);
    state.counters["ns_per_routine"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WaitingRoutines)->Unit(benchmark::kMicrosecond);

template <int N>
struct Part : Component {};
struct Wanted : Component {};
struct WantedKind : Wanted {};

// An object of eight components, the one looked for last.
GameObject& eight_components(Runtime& rt) {
    GameObject& g = rt.create_object("g");
    g.add_component<Part<0>>();
    g.add_component<Part<1>>();
    g.add_component<Part<2>>();
    g.add_component<Part<3>>();
    g.add_component<Part<4>>();
    g.add_component<Part<5>>();
    g.add_component<Part<6>>();
    g.add_component<WantedKind>();
    return g;
}

// get_component by the component's own type, and by a base class of it.
template <class T>
void BM_GetComponentAmongEight(benchmark::State& state) {
    test::TempDir dir;
    auto rt = bench_runtime(dir);
    const GameObject& g = eight_components(*rt);
    for (auto _ : state) benchmark::DoNotOptimize(g.get_component<T>());
}
BENCHMARK_TEMPLATE(BM_GetComponentAmongEight, WantedKind);
BENCHMARK_TEMPLATE(BM_GetComponentAmongEight, Wanted);

// 10 000, 100 000 and 1 000 000 objects, timed in milliseconds, with the growth fitted.
void object_counts(benchmark::internal::Benchmark* b) {
    b->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();
}

// `n` top-level objects, every tenth with a child, all sharing a tag, as a big level holds.
void fill(Runtime& rt, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        GameObject& g = rt.create_object("prop");
        g.set_tag("Prop");
        g.add_component<Empty>();
        if (i % 10 == 0) rt.create_object("part", &g).set_tag("Prop");
    }
}

// Unloading a scene of `n` objects: every one is torn down.
void BM_UnloadScene(benchmark::State& state) {
    test::TempDir dir;
    auto rt = bench_runtime(dir);
    rt->register_scene(0, [](Runtime&) {});
    for (auto _ : state) {
        state.PauseTiming();
        fill(*rt, state.range(0));
        state.ResumeTiming();
        rt->load_scene_now(0);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_UnloadScene)->Apply(object_counts);

// `n` objects removed one by one in the same frame, oldest first.
void BM_RemoveInOneFrame(benchmark::State& state) {
    test::TempDir dir;
    auto rt = bench_runtime(dir);
    for (auto _ : state) {
        state.PauseTiming();
        fill(*rt, state.range(0));
        state.ResumeTiming();
        for (GameObject* g : rt->roots()) rt->destroy(*g);
        rt->step_frame(0.0);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RemoveInOneFrame)->Apply(object_counts);

// A scene file of `n` objects, each a child of one of a hundred top-level groups named by
// "parent": read, checked, started, then unloaded.
void BM_LoadAndUnloadSceneFile(benchmark::State& state) {
    test::TempDir dir;
    const int64_t n = state.range(0);
    {
        std::ofstream out(dir.path() / "big.json");
        out << "{\"objects\": [";
        for (int64_t i = 0; i < n; ++i) {
            if (i > 0) out << ",";
            if (i < 100)
                out << "{\"name\": \"group\", \"id\": \"g" << i << "\"}";
            else
                out << "{\"name\": \"p\", \"tag\": \"Prop\", \"parent\": \"g" << i % 100 << "\"}";
        }
        out << "]}";
    }
    auto rt = bench_runtime(dir);
    rt->register_scene(0, dir.path() / "big.json");
    rt->register_scene(1, [](Runtime&) {});
    for (auto _ : state) {
        if (!rt->load_scene_now(0)) state.SkipWithError(rt->failure().c_str());
        rt->load_scene_now(1);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_LoadAndUnloadSceneFile)->Apply(object_counts)->Iterations(1);

}  // namespace
}  // namespace sp

BENCHMARK_MAIN();
