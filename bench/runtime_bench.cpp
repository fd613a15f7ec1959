// Costs of the runtime core: per-component frame cost, template spawning, waiting routines.

#include <benchmark/benchmark.h>

#include "platform/fields.h"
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

}  // namespace
}  // namespace sp

BENCHMARK_MAIN();
