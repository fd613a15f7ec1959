#pragma once
// Inside navigation: the level's triangles as Recast wants them, read from the physics world,
// and the cheap watch that tells when they changed. Only the navigation library includes this.

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "platform/nav/navigation.h"

namespace sp {

class Collider;
class GameObject;
class PhysicsWorld;

namespace nav {

// World-space triangles of the placed solid colliders. A triangle whose normal
// (v1 - v0) x (v2 - v0) points up within the slope limit is walkable, as Recast has it.
struct LevelGeometry {
    std::vector<float> verts;  // x, y, z per vertex
    std::vector<int> tris;     // three vertex indices per triangle
    // Closed convex shapes (boxes, spheres, capsules) as runs of triangles. Recast voxelises
    // surfaces only; the builder fills these solid so no walkable floor shows inside them.
    struct Solid {
        int first_tri, tri_count;
    };
    std::vector<Solid> solids;
    int colliders = 0;  // colliders that gave triangles
    int skipped = 0;    // colliders left out for bad data (logged)

    int vertex_count() const { return static_cast<int>(verts.size() / 3); }
    int triangle_count() const { return static_cast<int>(tris.size() / 3); }
    bool empty() const { return tris.empty(); }
};

// The same triangles and solids, bit for bit: the same floats make the same voxels.
bool same_triangles(const LevelGeometry& a, const LevelGeometry& b);

// Objects that carry an enabled agent: colliders on them and under them move with the agent
// and are never level geometry (nor are those of an object whose agent is switched off).
using AgentObjects = std::unordered_set<const GameObject*>;

// Every active, placed (no body, not a character controller), non-trigger collider's shape in
// world space, as the physics world has it now.
LevelGeometry collect_level_geometry(PhysicsWorld& physics, const AgentObjects& agents);

// A cheap fingerprint of the same set of colliders: which ones, their shapes and their
// placement stamps. Equal fingerprints mean a mesh built from them is still right.
class LevelWatch {
public:
    // Lists the level's colliders again; needed whenever colliders joined or left the physics
    // world (the list holds pointers to them) or agents came or went.
    void gather(PhysicsWorld& physics, const AgentObjects& agents);
    // Cheap enough for every step: a pass over the listed colliders' placement stamps.
    uint64_t signature() const;
    void clear() { entries_.clear(); }

private:
    struct Entry {
        const Collider* collider;
        uint64_t fixed;  // what changes only as the collider leaves and joins again
    };
    std::vector<Entry> entries_;
};

}  // namespace nav
}  // namespace sp
