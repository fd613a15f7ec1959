// The voxel grid over the level and the solid fill of its closed shapes, the same for every
// backend. Bounds and cell counts are computed the way Recast's rcCalcBounds and
// rcCalcGridSize do, to the bit, so both builds voxelise the same grid.

#include "platform/nav/mesh_plan.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"

namespace sp::nav {

namespace {

// Past this many cells a side the voxel grid eats memory and seconds; the cells grow instead.
constexpr int kMaxGridCells = 2000;
// Recast keeps span heights in 13 bits.
constexpr int kMaxHeightCells = 8000;

bool positive(float v) { return v > 0.f && std::isfinite(v); }

// Recast's rcVmin/rcVmax: on equal values (0 and -0) the running bound stays.
void widen(float* lo, float* hi, const float* v) {
    for (int k = 0; k < 3; ++k) {
        lo[k] = lo[k] < v[k] ? lo[k] : v[k];
        hi[k] = hi[k] > v[k] ? hi[k] : v[k];
    }
}

void bounds(const float* v, const int* indices, int count, float* lo, float* hi) {
    for (int k = 0; k < 3; ++k) lo[k] = hi[k] = v[3 * indices[0] + k];
    for (int i = 1; i < count; ++i) widen(lo, hi, v + 3 * indices[i]);
}

// The columns of one closed shape: per voxel column whose centre lies under the shape, from
// where the vertical line through that centre enters the shape to where it leaves.
void fill_shape(const LevelGeometry& g, const LevelGeometry::Solid& solid, const MeshPlan& p,
                float min_height, std::vector<FillColumn>& out) {
    const float* v = g.verts.data();
    const int* t = g.tris.data() + 3 * solid.first_tri;
    float lo[3], hi[3];
    bounds(v, t, 3 * solid.tri_count, lo, hi);
    if (hi[1] - lo[1] <= min_height) return;  // too low to hide a walkable floor inside
    const float ics = 1.f / p.cs;
    const int x0 = std::max(0, static_cast<int>(std::ceil((lo[0] - p.bmin[0]) * ics - 0.5f)));
    const int x1 =
        std::min(p.width - 1, static_cast<int>(std::floor((hi[0] - p.bmin[0]) * ics - 0.5f)));
    const int z0 = std::max(0, static_cast<int>(std::ceil((lo[2] - p.bmin[2]) * ics - 0.5f)));
    const int z1 =
        std::min(p.height - 1, static_cast<int>(std::floor((hi[2] - p.bmin[2]) * ics - 0.5f)));
    for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
            const float px = p.bmin[0] + (x + 0.5f) * p.cs, pz = p.bmin[2] + (z + 0.5f) * p.cs;
            float enter = INFINITY, leave = -INFINITY;
            for (int k = 0; k < solid.tri_count; ++k) {
                const float* a = v + 3 * t[3 * k];
                const float* b = v + 3 * t[3 * k + 1];
                const float* c = v + 3 * t[3 * k + 2];
                // Barycentric coordinates of the column's centre in the triangle's xz shadow.
                const float d = (b[2] - c[2]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[2] - c[2]);
                if (std::abs(d) < 1e-9f) continue;  // a wall face: seen edge on
                const float u = ((b[2] - c[2]) * (px - c[0]) + (c[0] - b[0]) * (pz - c[2])) / d;
                const float w = ((c[2] - a[2]) * (px - c[0]) + (a[0] - c[0]) * (pz - c[2])) / d;
                constexpr float kEdge = -1e-4f;
                if (u < kEdge || w < kEdge || 1.f - u - w < kEdge) continue;
                const float y = u * a[1] + w * b[1] + (1.f - u - w) * c[1];
                enter = std::min(enter, y);
                leave = std::max(leave, y);
            }
            if (leave > enter) out.push_back({x, z, enter, leave});
        }
    }
}

}  // namespace

bool usable(const NavSettings& s) {
    return positive(s.cell_size) && positive(s.cell_height) && positive(s.agent_height) &&
           s.agent_radius >= 0.f && std::isfinite(s.agent_radius) && s.agent_max_climb >= 0.f &&
           std::isfinite(s.agent_max_climb) && s.agent_max_slope > 0.f && s.agent_max_slope <= 90.f;
}

std::optional<MeshPlan> plan_mesh(const LevelGeometry& g, const NavSettings& s) {
    MeshPlan p{};
    const float* v = g.verts.data();
    for (int k = 0; k < 3; ++k) p.bmin[k] = p.bmax[k] = v[k];
    for (int i = 1; i < g.vertex_count(); ++i) widen(p.bmin, p.bmax, v + 3 * i);
    const float span_x = p.bmax[0] - p.bmin[0], span_z = p.bmax[2] - p.bmin[2];
    const float span_y = p.bmax[1] - p.bmin[1];
    p.cs = s.cell_size;
    p.ch = s.cell_height;
    if (std::max(span_x, span_z) / p.cs > kMaxGridCells) {
        const float cs = std::max(span_x, span_z) / kMaxGridCells;
        log::warn("navigation: the level spans ", span_x, " x ", span_z,
                  " m; cell size raised from ", p.cs, " to ", cs, " m to keep the grid within ",
                  kMaxGridCells, " cells a side");
        p.cs = cs;
    }
    if (span_y / p.ch > kMaxHeightCells) {
        const float ch = span_y / kMaxHeightCells;
        log::warn("navigation: the level is ", span_y, " m high; cell height raised from ", p.ch,
                  " to ", ch, " m");
        p.ch = ch;
    }
    p.width = static_cast<int>((p.bmax[0] - p.bmin[0]) / p.cs + 0.5f);
    p.height = static_cast<int>((p.bmax[2] - p.bmin[2]) / p.cs + 0.5f);
    if (p.width < 1 || p.height < 1) {
        log::warn("navigation: the level's geometry has no floor area (", span_x, " x ", span_z,
                  " m); no navigation mesh");
        return std::nullopt;
    }
    p.walkable_slope = s.agent_max_slope;
    p.walkable_height = std::max(3, static_cast<int>(std::ceil(s.agent_height / p.ch)));
    p.walkable_climb = static_cast<int>(std::floor(s.agent_max_climb / p.ch));
    p.walkable_radius = static_cast<int>(std::ceil(s.agent_radius / p.cs));
    p.max_edge_len = static_cast<int>(12.f / p.cs);
    p.max_simplification_error = 1.3f;
    p.min_region_area = 8 * 8;      // cells: tiny islands on top of cover boxes go
    p.merge_region_area = 20 * 20;  // small regions join their neighbours
    p.max_verts_per_poly = kVertsPerPolygon;
    // Height samples six cells apart, and never closer than 0.9 m: no sampling at all (0) makes
    // the browser build's Recast overrun its memory.
    p.detail_sample_dist = std::max(p.cs * 6.f, 0.9f);
    p.detail_sample_max_error = p.ch;
    p.agent_height = s.agent_height;
    p.agent_radius = s.agent_radius;
    p.agent_max_climb = s.agent_max_climb;
    return p;
}

std::vector<FillColumn> solid_fill(const LevelGeometry& g, const MeshPlan& plan, float min_height) {
    std::vector<FillColumn> columns;
    for (const LevelGeometry::Solid& shape : g.solids)
        fill_shape(g, shape, plan, min_height, columns);
    return columns;
}

}  // namespace sp::nav
