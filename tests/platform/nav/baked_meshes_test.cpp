// Baked meshes: a level in the baked file gets its mesh from there without a Recast build, the
// same mesh a build makes; a level the file does not have, and every kind of unusable file,
// falls back to a build with a line in the log.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/log.h"
#include "physics_fixture.h"
#include "platform/nav/baked_meshes.h"
#include "platform/nav/navigation.h"

namespace sp {
namespace {

class BakedMeshTest : public test::PhysicsTest {
protected:
    BakedMeshTest() {
        register_nav_components();
        NavSettings settings;
        settings.baked_meshes = file_;
        nav_ = &rt().add_service(std::make_unique<NavigationWorld>(settings));
        box(Vec3(0, -0.5f, 0), Vec3(30, 1, 30), "floor");
        wall_ = &box(Vec3(0, 1, 0), Vec3(1, 2, 16), "wall");
    }

    NavigationWorld& nav() { return *nav_; }

    // The level as it stands now, baked into the file's bytes.
    std::string bake() {
        nav::BakedLevel level;
        EXPECT_TRUE(nav().bake_level(rt(), level));
        return nav::write_baked_meshes(nav().settings(), {level});
    }
    void write(const std::string& bytes) {
        std::ofstream(file_, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // A world of its own reading the file, with no mesh kept: its index is read once per world.
    std::unique_ptr<NavigationWorld> reader() const {
        NavSettings settings;
        settings.baked_meshes = file_;
        return std::make_unique<NavigationWorld>(settings);
    }
    // A path around the wall, as the mesh in use finds it.
    std::vector<Vec3> around() { return nav().find_path(Vec3(-5, 0, 0), Vec3(5, 0, 0)); }

    test::TempDir dir_;
    std::filesystem::path file_ = dir_.path() / "levels.navmeshes";
    GameObject* wall_;

private:
    NavigationWorld* nav_;
};

TEST_F(BakedMeshTest, LevelInTheFileGetsTheBuiltMeshWithoutABuild) {
    ASSERT_TRUE(nav().rebuild(rt()));
    const std::vector<Vec3> built = around();
    ASSERT_GE(built.size(), 3u) << "the path turns round the wall";
    write(bake());

    // The baked file alone gives the mesh (the bake tool's check proves its bytes the built).
    const std::unique_ptr<NavigationWorld> world = reader();
    LogCapture log;
    ASSERT_TRUE(world->rebuild(rt()));
    EXPECT_EQ(world->baked_loads(), 1);
    EXPECT_EQ(world->builds(), 1);
    EXPECT_TRUE(log.contains("loaded from the baked file")) << log.joined();
    EXPECT_FALSE(log.contains("built from")) << log.joined();
    EXPECT_EQ(world->find_path(Vec3(-5, 0, 0), Vec3(5, 0, 0)), built);
}

TEST_F(BakedMeshTest, LevelChangedSinceTheBakeIsBuilt) {
    write(bake());
    wall_->set_position(Vec3(2, 1, 0));
    LogCapture log;
    ASSERT_TRUE(nav().rebuild(rt()));
    EXPECT_EQ(nav().baked_loads(), 0);
    EXPECT_EQ(nav().builds(), 1);
    EXPECT_TRUE(log.contains("has no mesh baked for this level")) << log.joined();
    EXPECT_TRUE(log.contains("bake_nav")) << "the message tells how to bake again";
    const std::vector<Vec3> path = around();
    ASSERT_FALSE(path.empty());
    for (const Vec3& p : path) EXPECT_FALSE(p.x > 1.6f && p.x < 2.4f && std::abs(p.z) < 8.f);
}

// Byte offsets in the file (see baked_meshes.h).
constexpr size_t kVersionAt = 8, kCountAt = 12, kSettingsAt = 16, kIndexAt = 40;
constexpr size_t kEntrySize = 48, kGeometryAtInEntry = 28;

void set_u32(std::string& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

TEST_F(BakedMeshTest, UnusableFileFallsBackToABuildWithAReason) {
    const std::string good = bake();
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;  // null: no file at all
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"no file", nullptr, "there is no such file"},
        {"empty", [](std::string& b) { b.clear(); }, "too short for its header"},
        {"cut in the header", [](std::string& b) { b.resize(20); }, "too short for its header"},
        {"not ours", [](std::string& b) { b[0] = 'X'; }, "no baked meshes file"},
        {"another version", [](std::string& b) { set_u32(b, kVersionAt, 2); }, "another version"},
        {"other settings", [](std::string& b) { b[kSettingsAt] ^= 1; },
         "other navigation settings"},
        {"count past the end", [](std::string& b) { set_u32(b, kCountAt, 1u << 30); },
         "cut short in its index"},
        {"entry past the end", [](std::string& b) { b.resize(b.size() - 1); },
         "an entry lies outside it"},
        {"offset moved", [](std::string& b) { set_u32(b, kIndexAt + kGeometryAtInEntry, 0); },
         "an entry lies outside it"},
        {"geometry byte flipped", [](std::string& b) { b[kIndexAt + kEntrySize + 3] ^= 0x40; },
         "is damaged"},
        {"tile byte flipped", [](std::string& b) { b[b.size() - 9] ^= 0x01; }, "is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file_);
        if (c.damage) {
            std::string bytes = good;
            c.damage(bytes);
            write(bytes);
        }
        const std::unique_ptr<NavigationWorld> world = reader();
        LogCapture log;
        EXPECT_TRUE(world->rebuild(rt()));
        EXPECT_EQ(world->baked_loads(), 0);
        EXPECT_TRUE(log.contains(c.logged, LogLevel::warn)) << log.joined();
        EXPECT_TRUE(log.contains("built from")) << log.joined();
        EXPECT_FALSE(world->find_path(Vec3(-5, 0, 0), Vec3(5, 0, 0)).empty());
    }
}

}  // namespace
}  // namespace sp
