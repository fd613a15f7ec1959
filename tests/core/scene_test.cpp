// Scene loads: when they happen, what goes, what stays.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/log.h"
#include "core/statics.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

// A process-wide record such as the game's match record.
struct Record {
    // Belongs to the process rather than to a scene or runtime, so destroying objects leaves it
    // alone; the hook the fixture registers sets it back to 0.
    static int kills;
};
int Record::kills = 0;

struct Killer : Component {
    // frames counts up from 1, so the default of -1 matches no frame and a Killer left
    // unconfigured requests no load.
    int load_on_frame = -1, target_scene = 0;
    int frames = 0;
    // Has no end of its own. A drop in the live routine count therefore means the runtime
    // destroyed it along with its owner.
    Routine forever() {
        for (;;) co_await next_frame();
    }
    void start() override { start_routine(forever()); }
    void update() override {
        ++Record::kills;
        // Counts before comparing, so load_on_frame = 2 fires in the second update, and the
        // equality test keeps it to a single request.
        if (++frames == load_on_frame) {
            runtime().load_scene(target_scene);
            // Set after the request but in the same update, so the test can tell whether the scale
            // carries over into the new scene.
            runtime().time().set_time_scale(0.3f);
            ran_after_request = true;
        }
    }
    bool ran_after_request = false;
};

class SceneTest : public test::RuntimeTest {
protected:
    SceneTest() {
        // Registers the reset and then runs it at once, so a test starts from 0 whatever an
        // earlier one in the process left behind.
        on_statics_reset([] { Record::kills = 0; });
        reset_statics();
        rt().register_scene(0, [](Runtime& r) {
            auto& k = r.create_object("first").add_component<Killer>();
            k.load_on_frame = 2;
            k.target_scene = 1;
        });
        rt().register_scene(1, [](Runtime& r) { r.create_object("second"); });
    }
};

TEST_F(SceneTest, LoadRequestedInAFrameReplacesTheSceneBeforeTheNextFrame) {
    ASSERT_TRUE(rt().load_scene_now(0));
    // Tests false once its object is destroyed, which is how the later check sees the old scene
    // go.
    ObjRef first = rt().find_by_name("first");
    rt().step_frame(1.0 / 60);
    EXPECT_EQ(rt().scene_index(), 0);
    EXPECT_EQ(rt().routines().live_count(), 1u);

    rt().step_frame(1.0 / 60);  // the update asks for scene 1
    EXPECT_EQ(rt().scene_index(), 1);
    EXPECT_FALSE(first) << "old objects are gone by the next frame";
    EXPECT_EQ(rt().routines().live_count(), 0u) << "and so are their routines";
    EXPECT_NE(rt().find_by_name("second"), nullptr);

    EXPECT_EQ(Record::kills, 2) << "statics survive the load";
    EXPECT_FLOAT_EQ(rt().time().time_scale(), 0.3f) << "so does the time scale";
}

// Where the content comes from when no folder is given: the variable, then an installed
// game's content, then the source tree's.
TEST(AssetDir, TheVariableWinsOverTheInstalledContentWhichWinsOverTheSourceTree) {
    // Copied into a string below because setenv and unsetenv may invalidate the returned pointer.
    // The pointer itself is kept just to tell unset from empty.
    const char* was = std::getenv("STRIKEPOINT_ASSETS");
    const std::string saved = was ? was : "";
    ::unsetenv("STRIKEPOINT_ASSETS");
    EXPECT_EQ(default_asset_dir("/opt/sp/share/strikepoint/assets"),
              "/opt/sp/share/strikepoint/assets");
    EXPECT_FALSE(default_asset_dir().empty()) << "the source tree's";
    ::setenv("STRIKEPOINT_ASSETS", "/designer/copy", 1);
    EXPECT_EQ(default_asset_dir("/opt/sp/share/strikepoint/assets"), "/designer/copy");
    if (was)
        ::setenv("STRIKEPOINT_ASSETS", saved.c_str(), 1);
    else
        ::unsetenv("STRIKEPOINT_ASSETS");
}

TEST_F(SceneTest, StaticsAreBackAtLaunchValuesForEachTest) { EXPECT_EQ(Record::kills, 0); }

TEST_F(SceneTest, UnknownBuildIndexIsReportedAndChangesNothing) {
    // The fixture registers indices 0 and 1, so 9 is unknown; scene 0 is loaded first to have
    // something that must remain.
    ASSERT_TRUE(rt().load_scene_now(0));
    LogCapture log;
    EXPECT_FALSE(rt().load_scene_now(9));
    EXPECT_TRUE(log.contains("no scene with build index 9", LogLevel::error));
    EXPECT_NE(rt().find_by_name("first"), nullptr);
}

TEST_F(SceneTest, BrokenSceneFileIsNotStartedAndTheOldSceneStays) {
    test::TempDir assets("strikepoint-assets");
    std::filesystem::create_directories(assets.path() / "scenes");
    std::ofstream(assets.path() / "scenes/good.json")
        << R"({"objects": [{"name": "hello", "tag": "Player"}]})";
    std::ofstream(assets.path() / "scenes/bad.json")
        << R"({"objects": [{"name": "oops", "components": [{"type": "NoSuchThing"}]}]})";
    RuntimeOptions o;
    o.save_dir = save_dir();
    o.asset_dir = assets.path();
    // Destroys the fixture's runtime before building the next one. Assignment alone would create
    // the new runtime while the old one still existed on the same save folder.
    runtime_.reset();
    runtime_ = test::make_headless_runtime(o);
    rt().register_scene(0, std::filesystem::path("scenes/good.json"));
    rt().register_scene(1, std::filesystem::path("scenes/bad.json"));

    ASSERT_TRUE(rt().load_scene_now(0));
    EXPECT_EQ(rt().find_with_tag("Player")->name(), "hello");
    size_t objects = rt().object_count();

    LogCapture log;
    // The request is carried out during the step, so a broken file shows up through has_failed()
    // and failure() instead of a return value.
    rt().load_scene(1);
    rt().step_frame(1.0 / 60);
    EXPECT_TRUE(rt().has_failed());
    EXPECT_NE(rt().failure().find("not started"), std::string::npos) << rt().failure();
    EXPECT_TRUE(log.contains("NoSuchThing", LogLevel::error)) << log.joined();
    EXPECT_EQ(rt().scene_index(), 0);
    EXPECT_EQ(rt().object_count(), objects);
    EXPECT_EQ(rt().find_by_name("oops", true), nullptr);
}

}  // namespace
}  // namespace sp
