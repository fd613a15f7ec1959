// Bakes the navigation meshes of every mission's level into ASSET_DIR/nav/levels.navmeshes, so
// the game shows a level without a Recast build; with --check, fails when the file is not what
// a bake of the current content writes (content edited since, or a changed mesh build).
//   bake_nav ASSET_DIR [--check]
// Each mode's scene is loaded with each of its missions selected, as the menu leaves it, and
// after the first frame (where the mission shows its level) the level is read and built as the
// navigation world does.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/game.h"
#include "core/log.h"
#include "core/statics.h"
#include "match/records.h"
#include "platform/nav/baked_meshes.h"
#include "platform/nav/navigation.h"

namespace sp {
namespace {

// The launch records with `mission` of mode `mode` selected.
void select_mission(int mode, int mission) {
    reset_statics();
    SelectionRecord::ModeCounter = mode;
    *game_mode(mode).mission_counter = mission;
}

// Every mission's level with its mesh, each level once; false when one could not be shown.
bool bake_levels(const std::filesystem::path& assets, const std::filesystem::path& save_dir,
                 std::vector<nav::BakedLevel>& levels, NavSettings& settings) {
    RuntimeOptions o;
    o.asset_dir = assets;
    o.save_dir = save_dir;
    auto rt = app::make_game_runtime(o);
    NavigationWorld& world = *NavigationWorld::of(*rt);
    settings = world.settings();
    for (int mode = 0; mode < kModeCount; ++mode) {
        for (int mission = 0; mission < kMissionsPerMode; ++mission) {
            select_mission(mode, mission);
            if (!rt->load_scene_now(game_mode(mode).scene)) {
                std::fprintf(stderr, "bake_nav: mode %d's scene did not load: %s\n", mode + 1,
                             rt->failure().c_str());
                return false;
            }
            rt->step_frame(GameTime::kFixedStep);
            nav::BakedLevel level;
            if (!world.bake_level(*rt, level)) {
                std::fprintf(stderr, "bake_nav: mode %d mission %d has no navigation mesh\n",
                             mode + 1, mission + 1);
                return false;
            }
            bool seen = false;
            for (const nav::BakedLevel& l : levels)
                seen = seen || nav::same_triangles(l.level, level.level);
            if (!seen) levels.push_back(std::move(level));
        }
    }
    return true;
}

// What differs between the file's levels and a fresh bake, or empty when nothing does.
std::string compare(const std::vector<nav::BakedLevel>& file,
                    const std::vector<nav::BakedLevel>& fresh) {
    if (file.size() != fresh.size())
        return "it has " + std::to_string(file.size()) + " levels, the content " +
               std::to_string(fresh.size());
    for (size_t i = 0; i < fresh.size(); ++i) {
        const nav::BakedLevel& a = file[i];
        const nav::BakedLevel& b = fresh[i];
        if (!nav::same_triangles(a.level, b.level))
            return "level " + std::to_string(i + 1) + "'s geometry differs";
        if (a.tile != b.tile || a.built.polygons != b.built.polygons ||
            a.built.cell_size != b.built.cell_size)
            return "level " + std::to_string(i + 1) + "'s mesh differs";
        // The game loads the tile into a Detour mesh of its own: that mesh must be the built one.
        const std::unique_ptr<nav::NavBackend> backend = nav::make_nav_backend();
        const std::shared_ptr<nav::PackedMesh> loaded = backend->unpack(a.tile);
        if (!loaded || backend->packed(*loaded) != b.tile)
            return "level " + std::to_string(i + 1) + "'s mesh loads other than it was built";
    }
    return {};
}

int run(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[2], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: bake_nav ASSET_DIR [--check]\n");
        return 2;
    }
    log::set_min_level(LogLevel::error);
    const std::filesystem::path assets = argv[1];
    const std::filesystem::path file = assets / kBakedNavMeshesFile;
    const std::filesystem::path save_dir =
        std::filesystem::temp_directory_path() / ("bake_nav-" + std::to_string(::getpid()));
    std::vector<nav::BakedLevel> levels;
    NavSettings settings;
    const bool baked = bake_levels(assets, save_dir, levels, settings);
    std::filesystem::remove_all(save_dir);
    if (!baked) return 1;
    if (check) {
        std::string why;
        const auto stored = nav::BakedMeshes::read_all(file, settings, why);
        if (stored) why = compare(*stored, levels);
        if (why.empty()) return 0;
        std::fprintf(stderr,
                     "bake_nav: %s is not what the current content bakes (%s): run "
                     "`%s` and commit it\n",
                     file.string().c_str(), why.c_str(), nav::kBakeCommand);
        return 1;
    }
    std::filesystem::create_directories(file.parent_path());
    const std::string bytes = nav::write_baked_meshes(settings, levels);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "bake_nav: could not write %s\n", file.string().c_str());
        return 1;
    }
    std::printf("bake_nav: %zu levels, %zu bytes in %s\n", levels.size(), bytes.size(),
                file.string().c_str());
    return 0;
}

}  // namespace
}  // namespace sp

int main(int argc, char** argv) { return sp::run(argc, argv); }
