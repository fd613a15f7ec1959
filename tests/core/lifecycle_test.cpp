// Component callbacks: which run, in what order, and when.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/fields.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

// Callbacks write their names into this one log, and most tests compare it with an expected
// sequence, which checks what ran and in what order. Recorder puts its current label before each
// entry, so a label changed midway shows in the later ones. Spawner makes a template copy from
// inside an update, to show where the copy's callbacks fall. The log outlives a single test, so
// the fixture empties it first, and tests empty it again to leave out their setup. The tests of
// the clock count fixed steps or read times instead.
std::vector<std::string> g_events;

class Recorder : public Component {
public:
    explicit Recorder(std::string l = "r") : label(std::move(l)) {}
    std::string label;
    // Registering the label as a field lets a spawned copy start with the template's label.
    static void describe(TypeBuilder<Recorder>& t) { t.field("label", &Recorder::label); }

protected:
    void on_create() override { g_events.push_back(label + ".create"); }
    void on_enable() override { g_events.push_back(label + ".enable"); }
    void on_disable() override { g_events.push_back(label + ".disable"); }
    void start() override { g_events.push_back(label + ".start"); }
    void update() override { g_events.push_back(label + ".update"); }
    void late_update() override { g_events.push_back(label + ".late"); }
    void fixed_update() override { g_events.push_back(label + ".fixed"); }
};

// Spawns a copy of `tmpl` in its first update and fills a field of it at once.
class Spawner : public Component {
public:
    // Must be set before the first update, which dereferences it unchecked.
    ObjRef tmpl;
    ObjRef spawned;

protected:
    void update() override {
        // A handle counts as set even after its object is removed, so this spawns once and does
        // not replace a copy that has gone.
        if (spawned.unset()) {
            GameObject& copy = runtime().spawn(*tmpl, Vec3(0.f), identity_rotation());
            spawned = copy;
            // The template has to carry a Recorder. By now the copy's create and enable have run
            // under the old label; start has not.
            copy.get_component<Recorder>()->label = "filled";
            g_events.push_back("spawner.after-spawn");
        }
    }
};

class LifecycleTest : public test::RuntimeTest {
protected:
    LifecycleTest() {
        g_events.clear();
        // Runs for every test, so the registry gets the same type under the same name repeatedly.
        TypeRegistry::global().add<Recorder>("LifecycleRecorder");
    }
};

TEST_F(LifecycleTest, FirstFrameRunsCreateEnableStartThenFixedUpdateLate) {
    auto& obj = rt().create_object("a");
    // The label goes in through the constructor because create and enable run inside
    // add_component; assigned afterwards, it would come too late and they would be logged as "r".
    obj.add_component<Recorder>("a");
    // created and enabled run as the component joins an active object
    EXPECT_EQ(g_events, (std::vector<std::string>{"a.create", "a.enable"}));
    g_events.clear();

    rt().step_frame(0.02);  // exactly one fixed step is owed
    EXPECT_EQ(g_events, (std::vector<std::string>{"a.start", "a.fixed", "a.update", "a.late"}));
    g_events.clear();
    // Half a step of 0.02 s, so the frame updates without a fixed step, and start does not run
    // again.
    rt().step_frame(0.01);  // no fixed step owed yet
    EXPECT_EQ(g_events, (std::vector<std::string>{"a.update", "a.late"}));
}

TEST_F(LifecycleTest, StartRunsOnceAndAfterTheSpawnersCode) {
    GameObject& tmpl = rt().create_template("bullet");
    tmpl.add_component<Recorder>().label = "tmpl";
    auto& spawner_obj = rt().create_object("spawner");
    spawner_obj.add_component<Spawner>().tmpl = tmpl;
    EXPECT_TRUE(g_events.empty()) << "a template runs no callbacks";

    // One frame of 1/60 s is about 0.017 s and owes no fixed step; two make about 0.033 s and owe
    // one. The copy's fixed step therefore falls in the second frame, ahead of its first update,
    // which shows that it gets no update in the frame that spawned it.
    rt().step_frame(1.0 / 60);
    rt().step_frame(1.0 / 60);
    // The copy was created and enabled during the spawn (still with the template's label),
    // and started only after the spawner filled its field.
    std::vector<std::string> expected{"tmpl.create",  "tmpl.enable",  "spawner.after-spawn",
                                      "filled.start", "filled.fixed", "filled.update",
                                      "filled.late"};
    std::vector<std::string> got(g_events.begin(), g_events.begin() + 7);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "filled.start"), 1);
}

TEST_F(LifecycleTest, InactiveObjectGetsNothingUntilActivated) {
    auto& obj = rt().create_object("a");
    obj.set_active(false);
    // Setting the label after attaching is early enough here: create waits until the object
    // becomes active.
    obj.add_component<Recorder>().label = "a";
    rt().run_frames(3);
    EXPECT_TRUE(g_events.empty());

    obj.set_active(true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"a.create", "a.enable"}));
    // Switching off and on before any frame repeats disable and enable, but not create, and leaves
    // a single start pending.
    obj.set_active(false);
    obj.set_active(true);
    rt().step_frame(0.02);
    EXPECT_EQ(g_events, (std::vector<std::string>{"a.create", "a.enable", "a.disable", "a.enable",
                                                  "a.start", "a.fixed", "a.update", "a.late"}));
}

TEST_F(LifecycleTest, ParentDeactivationSilencesChildren) {
    auto& parent = rt().create_object("p");
    auto& child = rt().create_object("c", &parent);
    child.add_component<Recorder>().label = "c";
    rt().step_frame(0.02);
    g_events.clear();

    parent.set_active(false);
    // Only the state worked out through the parents changes; the child's own flag stays true. The
    // component hears of it once, as one disable.
    EXPECT_TRUE(child.active_self());
    EXPECT_FALSE(child.active_in_hierarchy());
    rt().run_frames(2);
    EXPECT_EQ(g_events, (std::vector<std::string>{"c.disable"}));
}

TEST_F(LifecycleTest, DisabledComponentGetsNoUpdatesButKeepsItsObject) {
    auto& obj = rt().create_object("a");
    auto& r = obj.add_component<Recorder>();
    r.label = "a";
    rt().step_frame(0.02);
    g_events.clear();

    r.set_enabled(false);
    // A fixed step falls due while the component is disabled. It is not made up later: after
    // enabling, the log shows one fixed step, the one from the next frame.
    rt().step_frame(0.02);
    r.set_enabled(true);
    rt().step_frame(0.02);
    EXPECT_EQ(g_events,
              (std::vector<std::string>{"a.disable", "a.enable", "a.fixed", "a.update", "a.late"}));
}

TEST_F(LifecycleTest, ComponentDisabledBeforeItsStartStartsWhenEnabled) {
    auto& obj = rt().create_object("a");
    auto& r = obj.add_component<Recorder>();
    r.label = "a";
    // Disabled before any frame has run, so its start is still pending. The pending start must
    // neither run now nor get lost.
    r.set_enabled(false);
    rt().step_frame(0.02);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "a.start"), 0);
    r.set_enabled(true);
    rt().step_frame(0.02);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "a.start"), 1);
}

TEST_F(LifecycleTest, FixedStepsFollowTheScaledClock) {
    auto& obj = rt().create_object("a");
    obj.add_component<Recorder>();
    struct Case {
        double frame;
        float scale;
        int frames;
        uint64_t steps;
    };
    // 0.02 s steps: 1/60 s frames owe 50 steps a second; at scale 0.5 half as many; at 0 none.
    for (Case c : {Case{1.0 / 60, 1.f, 60, 50}, Case{1.0 / 60, 0.5f, 60, 25},
                   Case{1.0 / 60, 0.f, 60, 0}, Case{0.1, 1.f, 10, 50}}) {
        rt().time().set_time_scale(c.scale);
        // The count runs on through all cases, so each one measures from its own beginning. Each
        // case owes a whole number of steps, for example five per 0.1 s frame, so no remainder
        // spills into the next.
        uint64_t before = rt().time().fixed_step_count();
        rt().run_frames(c.frames, c.frame);
        EXPECT_EQ(rt().time().fixed_step_count() - before, c.steps)
            << "frame " << c.frame << " scale " << c.scale;
    }
}

TEST_F(LifecycleTest, LongFrameIsCappedNotFlooded) {
    rt().time().max_frame_delta = 0.25f;
    rt().time().max_fixed_steps_per_frame = 5;
    uint64_t before = rt().time().fixed_step_count();
    // The 10 s are cut to 0.25 s, which owes twelve steps of 0.02 s. Five run and the other seven
    // are dropped, yet the clock still moves on by the full 0.25 s.
    rt().step_frame(10.0);  // a stall
    EXPECT_EQ(rt().time().fixed_step_count() - before, 5u);
    EXPECT_NEAR(rt().time().time(), 0.25f, 1e-5f);
    // The dropped steps are not owed later.
    before = rt().time().fixed_step_count();
    rt().step_frame(0.02);
    EXPECT_EQ(rt().time().fixed_step_count() - before, 1u);
}

TEST_F(LifecycleTest, ClockInsideFixedStepIsTheFixedClock) {
    struct Probe : Component {
        std::vector<float> times, deltas;
        // Reads the clock from inside the step, since it shows fixed time only while a fixed step
        // runs.
        void fixed_update() override {
            times.push_back(runtime().time().time());
            deltas.push_back(runtime().time().delta_time());
        }
    };
    auto& p = rt().create_object("p").add_component<Probe>();
    rt().step_frame(0.05);  // owes two steps, at 0.02 and 0.04
    ASSERT_EQ(p.times.size(), 2u);
    EXPECT_NEAR(p.times[0], 0.02f, 1e-6f);
    EXPECT_NEAR(p.times[1], 0.04f, 1e-6f);
    EXPECT_FLOAT_EQ(p.deltas[0], 0.02f);
    // Back outside the steps the clock reads frame time again: 0.05, not the 0.04 of the last
    // step.
    EXPECT_NEAR(rt().time().time(), 0.05f, 1e-6f);
    EXPECT_NEAR(rt().time().delta_time(), 0.05f, 1e-6f);
}

// Kinds with only some callbacks, among kinds with all of them: each callback still reaches
// its components in the order they were enabled, frame after frame, including those enabled
// again (they go last) and those of a kind first met after others were found empty.
class UpdateOnly : public Component {
public:
    explicit UpdateOnly(std::string l) : label(std::move(l)) {}
    std::string label;

protected:
    void update() override { g_events.push_back(label + ".update"); }
};

class Silent : public Component {};

TEST_F(LifecycleTest, EachCallbackKeepsEnablingOrderAcrossKindsThatLackIt) {
    auto& a = rt().create_object("a");
    a.add_component<Recorder>("a");
    a.add_component<Silent>();
    auto& b = rt().create_object("b");
    b.add_component<UpdateOnly>("b");
    b.add_component<Silent>();
    auto& c = rt().create_object("c");
    c.add_component<Recorder>("c");
    rt().step_frame(0.02);
    g_events.clear();
    for (int frame = 0; frame < 2; ++frame) {
        rt().step_frame(0.02);
        EXPECT_EQ(g_events, (std::vector<std::string>{"a.fixed", "c.fixed", "a.update", "b.update",
                                                      "c.update", "a.late", "c.late"}))
            << "frame " << frame;
        g_events.clear();
    }

    a.get_component<Recorder>()->set_enabled(false);
    a.get_component<Recorder>()->set_enabled(true);
    auto& d = rt().create_object("d");
    d.add_component<Silent>();
    d.add_component<UpdateOnly>("d");
    rt().step_frame(0.02);  // d starts
    g_events.clear();
    rt().step_frame(0.02);
    EXPECT_EQ(g_events, (std::vector<std::string>{"c.fixed", "a.fixed", "b.update", "c.update",
                                                  "a.update", "d.update", "c.late", "a.late"}));
}

}  // namespace
}  // namespace sp
