// Every scene and template the game ships passes the scene loader's checks with the game's
// own component types, so a data mistake fails here instead of at a player's launch.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/game.h"
#include "platform/scene_loader.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

TEST(ShippedScenesTest, EveryShippedSceneLoadsWithoutProblems) {
    test::TempDir save;
    RuntimeOptions o;
    o.save_dir = save.path();
    auto rt = app::make_game_runtime(o);
    int checked = 0;
    for (const char* file : app::kSceneFiles) {
        if (!std::filesystem::exists(rt->asset_dir() / file)) continue;  // not made yet
        SceneLoadResult r = load_scene_file(*rt, file);
        std::string all;
        for (const std::string& e : r.errors) all += e + "\n";
        EXPECT_TRUE(r.ok()) << file << ":\n" << all;
        for (GameObject* g : r.roots) SceneBuilder::discard(*rt, *g);
        ++checked;
    }
    EXPECT_GE(checked, 1) << "at least the splash scene ships";
    // The splash scene is the one every launch starts in.
    EXPECT_TRUE(rt->load_scene_now(0)) << rt->failure();
}

}  // namespace
}  // namespace sp
