// The navigation mesh build with Debian's librecast: the level's triangles through Recast
// (voxels, walkable spans, regions, polygons, height detail) into one solo Detour mesh.

#include "platform/nav/native/recast_mesh.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/log.h"

namespace sp::nav {

namespace {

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

// The fill columns as spans of the voxel grid, never walkable.
bool add_fill(rcContext& ctx, rcHeightfield& hf, const std::vector<FillColumn>& fill, int merge) {
    const float ich = 1.f / hf.ch;
    for (const FillColumn& c : fill) {
        const int smin = std::clamp(static_cast<int>(std::floor((c.enter - hf.bmin[1]) * ich)), 0,
                                    RC_SPAN_MAX_HEIGHT - 1);
        const int smax = std::clamp(static_cast<int>(std::ceil((c.leave - hf.bmin[1]) * ich)),
                                    smin + 1, RC_SPAN_MAX_HEIGHT);
        if (!rcAddSpan(&ctx, hf, c.x, c.z, static_cast<unsigned short>(smin),
                       static_cast<unsigned short>(smax), RC_NULL_AREA, merge))
            return false;
    }
    return true;
}

// The triangles as voxels, closed shapes filled, spans an agent cannot stand in filtered out;
// what is left gathered as the walkable spans.
RecastPtr<rcCompactHeightfield> rasterise(rcContext& ctx, const MeshInput& in,
                                          BuildOutcome& failed) {
    const LevelGeometry& g = in.level;
    const MeshPlan& p = in.plan;
    const int nv = g.vertex_count(), nt = g.triangle_count();
    std::vector<unsigned char> areas(static_cast<size_t>(nt), RC_NULL_AREA);
    rcMarkWalkableTriangles(&ctx, p.walkable_slope, g.verts.data(), nv, g.tris.data(), nt,
                            areas.data());

    RecastPtr<rcHeightfield> solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, p.width, p.height, p.bmin, p.bmax, p.cs, p.ch)) {
        failed = BuildOutcome::voxel_grid;
        return nullptr;
    }
    if (!rcRasterizeTriangles(&ctx, g.verts.data(), nv, g.tris.data(), areas.data(), nt, *solid,
                              p.walkable_climb)) {
        failed = BuildOutcome::voxelise;
        return nullptr;
    }
    if (!add_fill(ctx, *solid, in.fill, p.walkable_climb)) {
        failed = BuildOutcome::solid_fill;
        return nullptr;
    }
    rcFilterLowHangingWalkableObstacles(&ctx, p.walkable_climb, *solid);
    rcFilterLedgeSpans(&ctx, p.walkable_height, p.walkable_climb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, p.walkable_height, *solid);

    RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf ||
        !rcBuildCompactHeightfield(&ctx, p.walkable_height, p.walkable_climb, *solid, *chf)) {
        failed = BuildOutcome::walkable_spans;
        return nullptr;
    }
    return chf;
}

struct Polygons {
    RecastPtr<rcPolyMesh> mesh;
    RecastPtr<rcPolyMeshDetail> detail;
};

// The walkable spans, shrunk by the agent radius, as regions, their outlines, polygons and
// the polygons' height detail; empty with the reason when nothing is walkable or a step fails.
Polygons build_polygons(rcContext& ctx, rcCompactHeightfield& chf, const MeshPlan& p,
                        BuildOutcome& failed) {
    if (!rcErodeWalkableArea(&ctx, p.walkable_radius, chf)) {
        failed = BuildOutcome::erode;
        return {};
    }
    // Monotone partitioning: no distance field and a single sweep, several times quicker than
    // watershed regions; its longer, thinner polygons are no trouble for the crowd's paths.
    if (!rcBuildRegionsMonotone(&ctx, chf, 0, p.min_region_area, p.merge_region_area)) {
        failed = BuildOutcome::regions;
        return {};
    }
    RecastPtr<rcContourSet> contours(rcAllocContourSet());
    if (!contours ||
        !rcBuildContours(&ctx, chf, p.max_simplification_error, p.max_edge_len, *contours)) {
        failed = BuildOutcome::contours;
        return {};
    }
    if (contours->nconts == 0) {
        failed = BuildOutcome::nothing_walkable;
        return {};
    }
    Polygons out{RecastPtr<rcPolyMesh>(rcAllocPolyMesh()), nullptr};
    if (!out.mesh || !rcBuildPolyMesh(&ctx, *contours, p.max_verts_per_poly, *out.mesh)) {
        failed = BuildOutcome::polygons;
        return {};
    }
    out.detail.reset(rcAllocPolyMeshDetail());
    if (!out.detail || !rcBuildPolyMeshDetail(&ctx, *out.mesh, chf, p.detail_sample_dist,
                                              p.detail_sample_max_error, *out.detail)) {
        failed = BuildOutcome::height_detail;
        return {};
    }
    if (out.mesh->npolys == 0) {
        failed = BuildOutcome::nothing_walkable;
        return {};
    }
    for (int i = 0; i < out.mesh->npolys; ++i)
        out.mesh->flags[i] = out.mesh->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;
    return out;
}

// The polygons packed into one solo Detour mesh.
NavMeshPtr pack(const Polygons& p, const MeshPlan& plan, BuildOutcome& failed) {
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
    params.walkableHeight = plan.agent_height;
    params.walkableRadius = plan.agent_radius;
    params.walkableClimb = plan.agent_max_climb;
    rcVcopy(params.bmin, polys.bmin);
    rcVcopy(params.bmax, polys.bmax);
    params.cs = plan.cs;
    params.ch = plan.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        failed = BuildOutcome::pack;
        return nullptr;
    }
    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data);  // the mesh owns the data only once it took it
        failed = BuildOutcome::load;
        return nullptr;
    }
    return mesh;
}

}  // namespace

static_assert(kVertsPerPolygon == DT_VERTS_PER_POLYGON);

NavMeshPtr build_detour_mesh(const MeshInput& input, BuildResult& result) {
    result = BuildResult{};
    BuildContext ctx;
    RecastPtr<rcCompactHeightfield> spans = rasterise(ctx, input, result.outcome);
    if (!spans) return nullptr;
    const Polygons polygons = build_polygons(ctx, *spans, input.plan, result.outcome);
    spans.reset();
    if (!polygons.mesh) return nullptr;
    NavMeshPtr mesh = pack(polygons, input.plan, result.outcome);
    if (mesh) result.polygons = polygons.mesh->npolys;
    return mesh;
}

}  // namespace sp::nav
