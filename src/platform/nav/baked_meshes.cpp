// The baked meshes file: written by the bake tool, its index read once by the game, an entry's
// bytes read from the file when its level is shown.

#include "platform/nav/baked_meshes.h"

#include <array>
#include <bit>
#include <cstring>
#include <fstream>

#include "core/log.h"

namespace sp::nav {

namespace {

static_assert(std::endian::native == std::endian::little, "the file is little-endian");
static_assert(sizeof(LevelGeometry::Solid) == 2 * sizeof(int));

constexpr char kMagic[8] = {'S', 'P', 'N', 'A', 'V', 'M', 'S', 'H'};
constexpr size_t kSettingsFloats = 6;
constexpr size_t kHeaderSize = sizeof(kMagic) + 2 * sizeof(uint32_t) + kSettingsFloats * 4;
constexpr size_t kEntrySize = 8 + 3 * 4 + 4 + 4 + 3 * 4 + 8;

// The settings a mesh depends on, as the file keeps them.
std::array<float, kSettingsFloats> mesh_settings(const NavSettings& s) {
    return {s.cell_size,    s.cell_height,     s.agent_height,
            s.agent_radius, s.agent_max_climb, s.agent_max_slope};
}

constexpr uint64_t kFnvStart = 14695981039346656037ull;

uint64_t fnv(uint64_t h, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

template <class T>
size_t bytes(const std::vector<T>& v) {
    return v.size() * sizeof(T);
}

uint64_t geometry_hash(const LevelGeometry& l) {
    uint64_t h = fnv(kFnvStart, l.verts.data(), bytes(l.verts));
    h = fnv(h, l.tris.data(), bytes(l.tris));
    return fnv(h, l.solids.data(), bytes(l.solids));
}

template <class T>
void put(std::string& out, const T& v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof(T));
}

template <class T>
void put_all(std::string& out, const std::vector<T>& v) {
    out.append(reinterpret_cast<const char*>(v.data()), bytes(v));
}

// Reads values off the front of a buffer; false once it runs short.
struct Reader {
    const char* at;
    size_t left;
    template <class T>
    bool get(T& v) {
        if (left < sizeof(T)) return false;
        std::memcpy(&v, at, sizeof(T));
        at += sizeof(T);
        left -= sizeof(T);
        return true;
    }
};

// What a read of the index found: the bake's settings and the entries, or why there are none.
struct Index {
    std::array<float, kSettingsFloats> settings{};
    std::vector<BakedMeshes::Entry> entries;
    const char* why = nullptr;
};

// The index of `file`, each entry's bytes checked to lie inside it.
Index read_index(const std::filesystem::path& file) {
    Index index;
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(file, error);
    std::ifstream in(file, std::ios::binary);
    if (error || !in) {
        index.why = "there is no such file";
        return index;
    }
    std::string head(kHeaderSize, '\0');
    if (!in.read(head.data(), static_cast<std::streamsize>(head.size()))) {
        index.why = "it is too short for its header";
        return index;
    }
    Reader r{head.data(), head.size()};
    char magic[sizeof(kMagic)];
    uint32_t version = 0, count = 0;
    r.get(magic);
    r.get(version);
    r.get(count);
    for (float& f : index.settings) r.get(f);
    if (std::memcmp(magic, kMagic, sizeof(kMagic)) != 0) {
        index.why = "it is no baked meshes file";
        return index;
    }
    if (version != kBakedMeshesVersion) {
        index.why = "it is of another version";
        return index;
    }
    if (count > (size - kHeaderSize) / kEntrySize) {
        index.why = "it is cut short in its index";
        return index;
    }
    std::string table(kEntrySize * count, '\0');
    in.read(table.data(), static_cast<std::streamsize>(table.size()));
    Reader t{table.data(), table.size()};
    for (uint32_t i = 0; i < count; ++i) {
        BakedMeshes::Entry e{};
        t.get(e.key);
        t.get(e.verts);
        t.get(e.tris);
        t.get(e.solids);
        t.get(e.polygons);
        t.get(e.cell_size);
        t.get(e.geometry_at);
        t.get(e.tile_at);
        t.get(e.tile_size);
        t.get(e.body_hash);
        const uint64_t geometry = uint64_t{e.verts} * sizeof(float) +
                                  uint64_t{e.tris} * sizeof(int) +
                                  uint64_t{e.solids} * sizeof(LevelGeometry::Solid);
        if (e.geometry_at + geometry != e.tile_at || uint64_t{e.tile_at} + e.tile_size > size) {
            index.why = "an entry lies outside it";
            index.entries.clear();
            return index;
        }
        index.entries.push_back(e);
    }
    return index;
}

// The entry's geometry and tile read from `file`; nothing when its bytes are not the ones
// baked.
std::optional<BakedLevel> read_entry(const std::filesystem::path& file,
                                     const BakedMeshes::Entry& e) {
    std::ifstream in(file, std::ios::binary);
    const size_t geometry = e.tile_at - e.geometry_at;
    std::string body(geometry + e.tile_size, '\0');
    in.seekg(e.geometry_at);
    if (!in || !in.read(body.data(), static_cast<std::streamsize>(body.size())) ||
        fnv(kFnvStart, body.data(), body.size()) != e.body_hash)
        return std::nullopt;
    BakedLevel l;
    l.level.verts.resize(e.verts);
    l.level.tris.resize(e.tris);
    l.level.solids.resize(e.solids);
    Reader r{body.data(), body.size()};
    const auto take = [&r](auto& v) {
        std::memcpy(v.data(), r.at, bytes(v));
        r.at += bytes(v);
    };
    take(l.level.verts);
    take(l.level.tris);
    take(l.level.solids);
    l.tile.assign(r.at, r.at + e.tile_size);
    l.built = {e.polygons, e.cell_size};
    return l;
}

}  // namespace

std::string write_baked_meshes(const NavSettings& settings, const std::vector<BakedLevel>& levels) {
    std::string out(kMagic, sizeof(kMagic));
    put(out, kBakedMeshesVersion);
    put(out, static_cast<uint32_t>(levels.size()));
    for (float f : mesh_settings(settings)) put(out, f);
    uint64_t at = kHeaderSize + kEntrySize * levels.size();
    for (const BakedLevel& b : levels) {
        const LevelGeometry& l = b.level;
        const uint64_t geometry = bytes(l.verts) + bytes(l.tris) + bytes(l.solids);
        const uint64_t key = geometry_hash(l);
        put(out, key);
        put(out, static_cast<uint32_t>(l.verts.size()));
        put(out, static_cast<uint32_t>(l.tris.size()));
        put(out, static_cast<uint32_t>(l.solids.size()));
        put(out, static_cast<int32_t>(b.built.polygons));
        put(out, b.built.cell_size);
        put(out, static_cast<uint32_t>(at));
        put(out, static_cast<uint32_t>(at + geometry));
        put(out, static_cast<uint32_t>(b.tile.size()));
        // The hash of the geometry then the tile: the bytes as they follow in the file.
        put(out, fnv(key, b.tile.data(), b.tile.size()));
        at += geometry + b.tile.size();
    }
    for (const BakedLevel& b : levels) {
        put_all(out, b.level.verts);
        put_all(out, b.level.tris);
        put_all(out, b.level.solids);
        put_all(out, b.tile);
    }
    return out;
}

bool BakedMeshes::open(const NavSettings& settings) {
    if (opened_) return usable_;
    opened_ = true;
    Index index = read_index(file_);
    if (!index.why && index.settings != mesh_settings(settings))
        index.why = "it was baked with other navigation settings";
    if (index.why) {
        log::warn("navigation: the baked meshes in ", file_.string(), " are not used (", index.why,
                  "); levels' meshes are built with Recast (", kBakeCommand, " bakes them)");
        return false;
    }
    entries_ = std::move(index.entries);
    usable_ = true;
    return true;
}

std::optional<BakedLevel> BakedMeshes::find(const LevelGeometry& level,
                                            const NavSettings& settings) {
    if (!open(settings)) return std::nullopt;
    const uint64_t key = geometry_hash(level);
    for (const Entry& e : entries_) {
        if (e.key != key || e.verts != level.verts.size() || e.tris != level.tris.size() ||
            e.solids != level.solids.size())
            continue;
        std::optional<BakedLevel> baked = read_entry(file_, e);
        if (!baked) {
            log::warn("navigation: the baked mesh of this level in ", file_.string(),
                      " is damaged; it is built with Recast (", kBakeCommand, " bakes it again)");
            return std::nullopt;
        }
        if (same_triangles(baked->level, level)) return baked;
    }
    // A level changed in play (something placed or taken away) is no shipped one either.
    log::info("navigation: ", file_.string(), " has no mesh baked for this level (",
              level.triangle_count(),
              " triangles: changed in play, or the content since the "
              "bake, which `",
              kBakeCommand, "` renews); it is built with Recast");
    return std::nullopt;
}

std::optional<std::vector<BakedLevel>> BakedMeshes::read_all(const std::filesystem::path& file,
                                                             const NavSettings& settings,
                                                             std::string& why) {
    Index index = read_index(file);
    if (!index.why && index.settings != mesh_settings(settings))
        index.why = "it was baked with other navigation settings";
    if (index.why) {
        why = index.why;
        return std::nullopt;
    }
    std::vector<BakedLevel> out;
    for (const Entry& e : index.entries) {
        std::optional<BakedLevel> l = read_entry(file, e);
        if (!l) {
            why = "an entry is damaged";
            return std::nullopt;
        }
        out.push_back(std::move(*l));
    }
    return out;
}

}  // namespace sp::nav
