// The kept meshes, looked up by the exact triangles and settings they were built from.

#include "platform/nav/mesh_cache.h"

namespace sp::nav {

const KeptMesh* MeshCache::find(const LevelGeometry& level) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (!same_triangles(it->level, level)) continue;
        entries_.splice(entries_.begin(), entries_, it);
        return &entries_.front().kept;
    }
    return nullptr;
}

void MeshCache::keep(const LevelGeometry& level, KeptMesh mesh) {
    if (capacity_ < 1) return;
    entries_.push_front({level, std::move(mesh)});
    while (static_cast<int>(entries_.size()) > capacity_) entries_.pop_back();
}

}  // namespace sp::nav
