// The kept meshes, looked up by the exact triangles and settings they were built from.

#include "platform/nav/mesh_cache.h"

#include <cstring>

namespace sp::nav {

namespace {

template <class T>
bool same_bytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

}  // namespace

const KeptMesh* MeshCache::find(const LevelGeometry& level) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        // The triangles' bits, compared whole: the same floats make the same voxels.
        if (!same_bytes(it->verts, level.verts) || !same_bytes(it->tris, level.tris) ||
            !same_bytes(it->solids, level.solids))
            continue;
        entries_.splice(entries_.begin(), entries_, it);
        return &entries_.front().kept;
    }
    return nullptr;
}

void MeshCache::keep(const LevelGeometry& level, KeptMesh mesh) {
    if (capacity_ < 1) return;
    entries_.push_front({level.verts, level.tris, level.solids, std::move(mesh)});
    while (static_cast<int>(entries_.size()) > capacity_) entries_.pop_back();
}

}  // namespace sp::nav
