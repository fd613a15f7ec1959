#pragma once
// Meshes kept for levels shown again (a mission replayed or played once more). A mesh is made
// from the level's triangles and the navigation world's settings alone, and one world's
// settings never change: the same triangles get the same mesh back without a Recast build. The
// level is compared by its content, not by its colliders' placement stamps, since a scene
// loaded afresh stamps its copy of the level anew.

#include <list>
#include <memory>
#include <vector>

#include "platform/nav/level_geometry.h"
#include "platform/nav/nav_backend.h"

namespace sp::nav {

// A kept mesh and what the log says of it.
struct KeptMesh {
    std::shared_ptr<PackedMesh> mesh;
    BuiltMesh built;
};

class MeshCache {
public:
    // Keeps at most `capacity` meshes (none when it is below 1).
    explicit MeshCache(int capacity) : capacity_(capacity) {}

    // The mesh built from `level`, now the most recently used; null when none is kept.
    const KeptMesh* find(const LevelGeometry& level);
    // Keeps a mesh just built from `level`, dropping the least recently used one past the
    // capacity.
    void keep(const LevelGeometry& level, KeptMesh mesh);

private:
    struct Entry {
        LevelGeometry level;
        KeptMesh kept;
    };
    int capacity_;
    std::list<Entry> entries_;  // the most recently used first
};

}  // namespace sp::nav
