// The navigation mesh build: the level's triangles through Recast (voxels, walkable spans,
// regions, polygons, height detail) into one solo Detour mesh.

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string_view>

#include "core/log.h"
#include "platform/nav/nav_internal.h"

namespace sp::nav {

namespace {

// Past this many cells a side the voxel grid eats memory and seconds; the cells grow instead.
constexpr int kMaxGridCells = 2000;
// Recast keeps span heights in 13 bits.
constexpr int kMaxHeightCells = 8000;
constexpr unsigned short kWalkableFlag = 1;

struct RecastDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using RecastPtr = std::unique_ptr<T, RecastDeleter>;

// Recast's own complaints go to the runtime log.
class BuildContext final : public rcContext {
public:
    BuildContext() : rcContext(true) {}

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        const std::string_view text(msg, static_cast<size_t>(std::max(len, 0)));
        if (category == RC_LOG_ERROR)
            log::error("navigation (Recast): ", text);
        else if (category == RC_LOG_WARNING)
            log::warn("navigation (Recast): ", text);
        else
            log::debug("navigation (Recast): ", text);
    }
};

bool positive(float v) { return v > 0.f && std::isfinite(v); }

bool usable(const NavSettings& s) {
    return positive(s.cell_size) && positive(s.cell_height) && positive(s.agent_height) &&
           s.agent_radius >= 0.f && std::isfinite(s.agent_radius) && s.agent_max_climb >= 0.f &&
           std::isfinite(s.agent_max_climb) && s.agent_max_slope > 0.f && s.agent_max_slope <= 90.f;
}

// Fills the inside of a closed convex shape taller than an agent: per voxel column under it,
// from where the vertical line through the column's centre enters the shape to where it
// leaves. Without this, the floor under a big crate is walkable inside the crate.
bool fill_solid(rcContext& ctx, rcHeightfield& hf, const LevelGeometry& g,
                const LevelGeometry::Solid& solid, float min_height, int merge) {
    const float* v = g.verts.data();
    const int* t = g.tris.data() + 3 * solid.first_tri;
    float lo[3] = {v[3 * t[0]], v[3 * t[0] + 1], v[3 * t[0] + 2]};
    float hi[3] = {lo[0], lo[1], lo[2]};
    for (int i = 0; i < 3 * solid.tri_count; ++i) {
        rcVmin(lo, v + 3 * t[i]);
        rcVmax(hi, v + 3 * t[i]);
    }
    if (hi[1] - lo[1] <= min_height) return true;  // too low to hide a walkable floor inside
    const float ics = 1.f / hf.cs, ich = 1.f / hf.ch;
    const int x0 = std::max(0, static_cast<int>(std::ceil((lo[0] - hf.bmin[0]) * ics - 0.5f)));
    const int x1 =
        std::min(hf.width - 1, static_cast<int>(std::floor((hi[0] - hf.bmin[0]) * ics - 0.5f)));
    const int z0 = std::max(0, static_cast<int>(std::ceil((lo[2] - hf.bmin[2]) * ics - 0.5f)));
    const int z1 =
        std::min(hf.height - 1, static_cast<int>(std::floor((hi[2] - hf.bmin[2]) * ics - 0.5f)));
    for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
            const float px = hf.bmin[0] + (x + 0.5f) * hf.cs, pz = hf.bmin[2] + (z + 0.5f) * hf.cs;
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
            if (!(leave > enter)) continue;
            const int smin = std::clamp(static_cast<int>(std::floor((enter - hf.bmin[1]) * ich)), 0,
                                        RC_SPAN_MAX_HEIGHT - 1);
            const int smax = std::clamp(static_cast<int>(std::ceil((leave - hf.bmin[1]) * ich)),
                                        smin + 1, RC_SPAN_MAX_HEIGHT);
            if (!rcAddSpan(&ctx, hf, x, z, static_cast<unsigned short>(smin),
                           static_cast<unsigned short>(smax), RC_NULL_AREA, merge))
                return false;
        }
    }
    return true;
}

// Logs why the build stopped; whatever the stage makes is then empty.
std::nullptr_t fail(const char* what) {
    log::error("navigation: ", what, "; no navigation mesh");
    return nullptr;
}

void warn_nothing_walkable(int triangles) {
    log::warn("navigation: nothing in the level is walkable (", triangles,
              " triangles); no navigation mesh");
}

// The grid over the geometry's bounds and the agent's sizes in cells; nothing (logged) when
// the level has no floor area.
std::optional<rcConfig> configure(const LevelGeometry& g, const NavSettings& s) {
    rcConfig cfg{};
    rcCalcBounds(g.verts.data(), g.vertex_count(), cfg.bmin, cfg.bmax);
    const float span_x = cfg.bmax[0] - cfg.bmin[0], span_z = cfg.bmax[2] - cfg.bmin[2];
    const float span_y = cfg.bmax[1] - cfg.bmin[1];
    cfg.cs = s.cell_size;
    cfg.ch = s.cell_height;
    if (std::max(span_x, span_z) / cfg.cs > kMaxGridCells) {
        const float cs = std::max(span_x, span_z) / kMaxGridCells;
        log::warn("navigation: the level spans ", span_x, " x ", span_z,
                  " m; cell size raised from ", cfg.cs, " to ", cs, " m to keep the grid within ",
                  kMaxGridCells, " cells a side");
        cfg.cs = cs;
    }
    if (span_y / cfg.ch > kMaxHeightCells) {
        const float ch = span_y / kMaxHeightCells;
        log::warn("navigation: the level is ", span_y, " m high; cell height raised from ", cfg.ch,
                  " to ", ch, " m");
        cfg.ch = ch;
    }
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    if (cfg.width < 1 || cfg.height < 1) {
        log::warn("navigation: the level's geometry has no floor area (", span_x, " x ", span_z,
                  " m); no navigation mesh");
        return std::nullopt;
    }
    cfg.walkableSlopeAngle = s.agent_max_slope;
    cfg.walkableHeight = std::max(3, static_cast<int>(std::ceil(s.agent_height / cfg.ch)));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agent_max_climb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;      // cells: tiny islands on top of cover boxes go
    cfg.mergeRegionArea = 20 * 20;  // small regions join their neighbours
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.detailSampleDist = cfg.cs * 6.f < 0.9f ? 0.f : cfg.cs * 6.f;
    cfg.detailSampleMaxError = cfg.ch;
    return cfg;
}

// The triangles as voxels, closed shapes filled, spans an agent cannot stand in filtered out;
// what is left gathered as the walkable spans.
RecastPtr<rcCompactHeightfield> rasterise(rcContext& ctx, const LevelGeometry& g,
                                          const NavSettings& s, const rcConfig& cfg) {
    const int nv = g.vertex_count(), nt = g.triangle_count();
    std::vector<unsigned char> areas(static_cast<size_t>(nt), RC_NULL_AREA);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.verts.data(), nv, g.tris.data(), nt,
                            areas.data());

    RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                       cfg.cs, cfg.ch))
        return fail("no memory for the voxel grid");
    if (!rcRasterizeTriangles(&ctx, g.verts.data(), nv, g.tris.data(), areas.data(), nt, *solid,
                              cfg.walkableClimb))
        return fail("the level's triangles could not be voxelised");
    for (const LevelGeometry::Solid& shape : g.solids)
        if (!fill_solid(ctx, *solid, g, shape, s.agent_height, cfg.walkableClimb))
            return fail("no memory for the voxel grid");
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return fail("the walkable spans could not be gathered");
    return chf;
}

struct Polygons {
    RecastPtr<rcPolyMesh> mesh;
    RecastPtr<rcPolyMeshDetail> detail;
};

// The walkable spans, shrunk by the agent radius, as regions, their outlines, polygons and
// the polygons' height detail; empty (logged) when nothing is walkable or a step fails.
Polygons build_polygons(rcContext& ctx, RecastPtr<rcCompactHeightfield> chf, const rcConfig& cfg,
                        int triangles) {
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf))
        return {fail("the walkable area could not be shrunk by the agent radius"), nullptr};
    // Monotone partitioning: no distance field and a single sweep, several times quicker than
    // watershed regions; its longer, thinner polygons are no trouble for the crowd's paths.
    if (!rcBuildRegionsMonotone(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return {fail("the walkable regions could not be built"), nullptr};

    RecastPtr<rcContourSet> contours(rcAllocContourSet());
    if (!contours ||
        !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
        return {fail("the region outlines could not be built"), nullptr};
    if (contours->nconts == 0) {
        warn_nothing_walkable(triangles);
        return {};
    }
    Polygons p{RecastPtr<rcPolyMesh>(rcAllocPolyMesh()), nullptr};
    if (!p.mesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *p.mesh))
        return {fail("the polygons could not be built"), nullptr};
    p.detail.reset(rcAllocPolyMeshDetail());
    if (!p.detail || !rcBuildPolyMeshDetail(&ctx, *p.mesh, *chf, cfg.detailSampleDist,
                                            cfg.detailSampleMaxError, *p.detail))
        return {fail("the height detail could not be built"), nullptr};
    if (p.mesh->npolys == 0) {
        warn_nothing_walkable(triangles);
        return {};
    }
    for (int i = 0; i < p.mesh->npolys; ++i)
        p.mesh->flags[i] = p.mesh->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;
    return p;
}

// The polygons packed into one solo Detour mesh.
NavMeshPtr pack(const Polygons& p, const NavSettings& s, const rcConfig& cfg) {
    const rcPolyMesh& polys = *p.mesh;
    const rcPolyMeshDetail& detail = *p.detail;
    dtNavMeshCreateParams params{};
    params.verts = polys.verts;
    params.vertCount = polys.nverts;
    params.polys = polys.polys;
    params.polyAreas = polys.areas;
    params.polyFlags = polys.flags;
    params.polyCount = polys.npolys;
    params.nvp = polys.nvp;
    params.detailMeshes = detail.meshes;
    params.detailVerts = detail.verts;
    params.detailVertsCount = detail.nverts;
    params.detailTris = detail.tris;
    params.detailTriCount = detail.ntris;
    params.walkableHeight = s.agent_height;
    params.walkableRadius = s.agent_radius;
    params.walkableClimb = s.agent_max_climb;
    rcVcopy(params.bmin, polys.bmin);
    rcVcopy(params.bmax, polys.bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size))
        return fail("Detour could not pack the polygons (too many vertices for one mesh?)");
    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data);  // the mesh owns the data only once it took it
        return fail("Detour could not load the packed polygons");
    }
    return mesh;
}

}  // namespace

NavMeshPtr build_nav_mesh(const LevelGeometry& g, const NavSettings& s, BuildStats& stats) {
    const auto started = std::chrono::steady_clock::now();
    stats = BuildStats{};
    stats.triangles = g.triangle_count();
    if (g.empty()) {
        log::info("navigation: no placed solid colliders to build a mesh from");
        return nullptr;
    }
    if (!usable(s))
        return fail(
            "the navigation settings have a size that is zero, negative or "
            "not a number");
    const std::optional<rcConfig> cfg = configure(g, s);
    if (!cfg) return nullptr;
    stats.cell_size = cfg->cs;

    BuildContext ctx;
    RecastPtr<rcCompactHeightfield> spans = rasterise(ctx, g, s, *cfg);
    if (!spans) return nullptr;
    const Polygons polygons = build_polygons(ctx, std::move(spans), *cfg, g.triangle_count());
    if (!polygons.mesh) return nullptr;
    NavMeshPtr mesh = pack(polygons, s, *cfg);
    if (!mesh) return nullptr;
    stats.polygons = polygons.mesh->npolys;
    stats.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    return mesh;
}

}  // namespace sp::nav
