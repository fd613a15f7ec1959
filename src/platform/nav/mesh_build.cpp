// A mesh build on either backend: the plan and the solid fill made here, the Recast steps done
// by the backend, and every way a build can end without a mesh told in the log.

#include "core/log.h"
#include "platform/nav/nav_backend.h"

namespace sp::nav {

namespace {

// What stopped the build, for "navigation: <what>; no navigation mesh".
const char* what_failed(BuildOutcome outcome) {
    switch (outcome) {
        case BuildOutcome::built:
        case BuildOutcome::nothing_walkable:
        case BuildOutcome::crowd:
            break;
        case BuildOutcome::no_recast:
            return "Recast could not be loaded";
        case BuildOutcome::voxel_grid:
        case BuildOutcome::solid_fill:
            return "no memory for the voxel grid";
        case BuildOutcome::voxelise:
            return "the level's triangles could not be voxelised";
        case BuildOutcome::walkable_spans:
            return "the walkable spans could not be gathered";
        case BuildOutcome::erode:
            return "the walkable area could not be shrunk by the agent radius";
        case BuildOutcome::regions:
            return "the walkable regions could not be built";
        case BuildOutcome::contours:
            return "the region outlines could not be built";
        case BuildOutcome::polygons:
            return "the polygons could not be built";
        case BuildOutcome::height_detail:
            return "the height detail could not be built";
        case BuildOutcome::pack:
            return "Detour could not pack the polygons (too many vertices for one mesh?)";
        case BuildOutcome::load:
            return "Detour could not load the packed polygons";
        case BuildOutcome::query:
            return "no memory for mesh queries";
    }
    return "the build failed";
}

// Logs why `outcome` left no mesh.
void report(BuildOutcome outcome, int triangles, const CrowdSetup& crowd) {
    switch (outcome) {
        case BuildOutcome::built:
            break;
        case BuildOutcome::nothing_walkable:
            log::warn("navigation: nothing in the level is walkable (", triangles,
                      " triangles); no navigation mesh");
            break;
        case BuildOutcome::crowd:
            log::error("navigation: no memory for a crowd of ", crowd.max_agents,
                       " agents; no navigation mesh");
            break;
        default:
            log::error("navigation: ", what_failed(outcome), "; no navigation mesh");
            break;
    }
}

}  // namespace

std::optional<BuiltMesh> build_mesh(NavBackend& backend, const LevelGeometry& level,
                                    const NavSettings& settings, const CrowdSetup& crowd) {
    backend.clear();
    if (level.empty()) {
        log::info("navigation: no placed solid colliders to build a mesh from");
        return std::nullopt;
    }
    if (!usable(settings)) {
        log::error(
            "navigation: the navigation settings have a size that is zero, negative or not a "
            "number; no navigation mesh");
        return std::nullopt;
    }
    const std::optional<MeshPlan> plan = plan_mesh(level, settings);
    if (!plan) return std::nullopt;
    const std::vector<FillColumn> fill = solid_fill(level, *plan, settings.agent_height);
    const BuildResult result = backend.build({level, *plan, fill}, crowd);
    if (result.outcome == BuildOutcome::built) return BuiltMesh{result.polygons, plan->cs};
    report(result.outcome, level.triangle_count(), crowd);
    return std::nullopt;
}

bool reuse_mesh(NavBackend& backend, std::shared_ptr<PackedMesh> mesh, const CrowdSetup& crowd) {
    const BuildOutcome outcome = backend.reuse(std::move(mesh), crowd);
    report(outcome, 0, crowd);
    return outcome == BuildOutcome::built;
}

}  // namespace sp::nav
