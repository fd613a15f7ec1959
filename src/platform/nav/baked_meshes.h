#pragma once
// Meshes baked offline (tools/bake_nav): the shipped levels' packed Detour meshes, so a mission
// shows its level without a Recast build. Each is found by the exact triangles it was built
// from and the navigation settings of the bake; anything else (another level, edited content,
// other settings, a damaged or missing file) finds nothing and the level is built as before.
//
// The file, little-endian:
//   "SPNAVMSH", u32 version, u32 entry count,
//   f32 x 6: cell size, cell height, agent height, radius, max climb, max slope of the bake;
//   per entry (index): u64 hash of the geometry, u32 vertex floats, u32 triangle indices,
//   u32 solids, i32 polygons, f32 cell size (what the log says), u32 geometry offset,
//   u32 tile offset, u32 tile size, u64 hash of the geometry and tile bytes;
//   then per entry its geometry (the vertex floats, the indices, the solids' int pairs, as
//   LevelGeometry holds them) and its Detour tile (the data of a solo mesh: Detour's own header
//   carries the mesh parameters, as dtNavMesh::init(data, size, flags) reads them).
// The hashes are FNV-1a; a lookup compares the stored geometry byte for byte, the hash only
// picks the candidate and tells a damaged entry.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/nav/level_geometry.h"
#include "platform/nav/nav_backend.h"

namespace sp::nav {

inline constexpr uint32_t kBakedMeshesVersion = 1;
// What re-bakes them, for the messages that find them out of date.
inline constexpr const char* kBakeCommand =
    "cmake --build --preset release --target bake_nav && build/release/tools/bake_nav assets";

// One level's mesh as the file keeps it.
struct BakedLevel {
    LevelGeometry level;        // its triangles and solids (no collider counts)
    std::vector<uint8_t> tile;  // the packed Detour mesh
    BuiltMesh built;
};

// The file's bytes for `levels` baked with `settings`.
std::string write_baked_meshes(const NavSettings& settings, const std::vector<BakedLevel>& levels);

// A baked file, its index read once on the first lookup.
class BakedMeshes {
public:
    explicit BakedMeshes(std::filesystem::path file) : file_(std::move(file)) {}

    // The mesh baked for `level` with `settings`: its tile and log figures, or nothing. What
    // keeps the file from being used (missing, damaged, another version or other settings)
    // is logged once as a warning; a level it has no mesh for is told each time.
    std::optional<BakedLevel> find(const LevelGeometry& level, const NavSettings& settings);

    // Every entry, checked (the bake tool's check); nothing when the file cannot be read or
    // was baked with other settings, with the reason in `why`.
    static std::optional<std::vector<BakedLevel>> read_all(const std::filesystem::path& file,
                                                           const NavSettings& settings,
                                                           std::string& why);

    // An entry of the index.
    struct Entry {
        uint64_t key;
        uint32_t verts, tris, solids;
        int32_t polygons;
        float cell_size;
        uint32_t geometry_at, tile_at, tile_size;
        uint64_t body_hash;
    };

private:
    bool open(const NavSettings& settings);

    std::filesystem::path file_;
    bool opened_ = false;
    bool usable_ = false;
    std::vector<Entry> entries_;
};

}  // namespace sp::nav
