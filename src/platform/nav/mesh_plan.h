#pragma once
// What every navigation backend builds its mesh from, worked out once: the voxel grid over the
// level (bounds, cell sizes and counts, the agent's sizes in cells, the region and polygon
// limits) and the columns that fill the closed shapes solid. The backends only carry these out
// with their Recast.

#include <optional>
#include <vector>

#include "platform/nav/level_geometry.h"

namespace sp::nav {

// Recast's settings for one solo mesh, in Recast's own units (cells where it counts in cells).
struct MeshPlan {
    float bmin[3], bmax[3];  // the level's bounds
    float cs, ch;            // cell size and height, maybe raised for a huge level
    int width, height;       // cells along x and z
    float walkable_slope;    // degrees
    int walkable_height, walkable_climb, walkable_radius;  // cells
    int max_edge_len;                                      // cells
    float max_simplification_error;
    int min_region_area, merge_region_area;  // cells
    int max_verts_per_poly;
    float detail_sample_dist, detail_sample_max_error;
    // The agent as Detour keeps it with the packed mesh, in metres.
    float agent_height, agent_radius, agent_max_climb;
};

// Both Detour builds pack polygons of at most this many vertices.
inline constexpr int kVertsPerPolygon = 6;
// The flag a walkable polygon carries; queries and the crowd include every flag.
inline constexpr unsigned short kWalkableFlag = 1;

// False for a size that is zero, negative or not a number.
bool usable(const NavSettings& s);

// The grid over the geometry's bounds; nothing (logged) when the level has no floor area.
// The geometry must not be empty and the settings usable.
std::optional<MeshPlan> plan_mesh(const LevelGeometry& g, const NavSettings& s);

// One voxel column inside a closed shape: solid from `enter` to `leave` (world heights), where
// the vertical line through the column's centre enters and leaves the shape.
struct FillColumn {
    int x, z;
    float enter, leave;
};

// The columns under every closed shape taller than `min_height`, shape after shape in the
// geometry's order. Recast voxelises surfaces only: without these the floor under a big crate
// is walkable inside the crate.
std::vector<FillColumn> solid_fill(const LevelGeometry& g, const MeshPlan& plan, float min_height);

}  // namespace sp::nav
