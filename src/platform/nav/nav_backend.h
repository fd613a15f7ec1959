#pragma once
// The navigation service's view of Recast/Detour: one mesh built from the level, queries on it
// and a crowd walking it. The desktop build links Debian's librecast (native/), the browser
// build calls the npm package's wasm module through a JS bridge (web/). Every tunable number
// is chosen by the service and handed over here, so both backends run the same build and crowd.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/math.h"
#include "platform/nav/mesh_plan.h"

namespace sp::nav {

// Search limits of the service's own queries.
inline constexpr int kQueryNodes = 4096;
inline constexpr int kMaxPathPolys = 1024;
inline constexpr int kMaxPathCorners = 256;

// What a mesh is built from: the level's triangles and the plan made from them. Every triangle
// may be walkable as its slope says; the fill columns are solid, never walkable.
struct MeshInput {
    const LevelGeometry& level;
    const MeshPlan& plan;
    const std::vector<FillColumn>& fill;
};

// The crowd made with each mesh and its steering quality.
struct CrowdSetup {
    int max_agents;
    float max_agent_radius;
    // Detour's obstacle avoidance (adaptive velocity sampling).
    float avoidance_velocity_bias;
    int avoidance_divisions, avoidance_rings, avoidance_depth;
};

// How a build ended; each way but `built` leaves no mesh.
enum class BuildOutcome {
    built,
    nothing_walkable,
    no_recast,       // the backend's Recast could not be loaded
    voxel_grid,      // no memory for the voxel grid
    voxelise,        // the triangles could not be voxelised
    solid_fill,      // the fill columns could not be added
    walkable_spans,  // the walkable spans could not be gathered
    erode,           // the walkable area could not be shrunk by the agent radius
    regions,         // the walkable regions could not be built
    contours,        // the region outlines could not be built
    polygons,        // the polygons could not be built
    height_detail,   // the height detail could not be built
    pack,            // Detour could not pack the polygons
    load,            // Detour could not load the packed polygons
    query,           // no memory for mesh queries
    crowd,           // no memory for the crowd
};

struct BuildResult {
    BuildOutcome outcome = BuildOutcome::built;
    int polygons = 0;
};

// A point on the mesh and the polygon it lies on.
struct MeshPoint {
    uint32_t poly = 0;
    Vec3 at{0.f};
};

// Detour's crowd update flags, all on: anticipated turns (1), visibility (2) and topology (4)
// optimisation of the path, obstacle avoidance (8) and separation (16).
inline constexpr int kSteeringFlags = 1 | 2 | 4 | 8 | 16;

// A crowd agent's steering settings; it steers with every flag in kSteeringFlags, avoiding
// obstacles at quality 0, and walks every walkable polygon.
struct AgentParams {
    float radius, height, max_speed, max_acceleration;
    float collision_query_range, path_optimization_range, separation_weight;
    bool operator==(const AgentParams&) const = default;
};

// Where a crowd agent is and how fast it moves.
struct AgentState {
    Vec3 position{0.f};
    Vec3 velocity{0.f};
};

// A built mesh as its backend holds it. Queries and crowds only read it, so one mesh can serve
// the query and crowd of a later build of the same input (a level shown again).
class PackedMesh {
public:
    virtual ~PackedMesh() = default;
};

class NavBackend {
public:
    virtual ~NavBackend() = default;

    // Replaces the mesh, its query and crowd with new ones built from `input`; on any failure
    // none is kept. Recast's own complaints go to the log.
    virtual BuildResult build(const MeshInput& input, const CrowdSetup& crowd) = 0;
    // Replaces the mesh, its query and crowd with `mesh` (one this backend built) and a new
    // query and crowd on it, just as build() leaves them; `built`, `query` or `crowd`.
    virtual BuildOutcome reuse(std::shared_ptr<PackedMesh> mesh, const CrowdSetup& crowd) = 0;
    // The mesh in use; null when there is none.
    virtual std::shared_ptr<PackedMesh> mesh() const = 0;
    // Whether this backend hands out and loads a mesh's packed Detour bytes (the baked meshes);
    // the browser's keeps its meshes inside the wasm module and builds every level.
    virtual bool loads_packed() const = 0;
    // The bytes of `mesh` (one this backend built), as unpack() takes them; empty when the
    // backend does not load packed meshes.
    virtual std::vector<uint8_t> packed(const PackedMesh& mesh) const = 0;
    // A mesh made from packed bytes, for reuse(); null when Detour refuses them.
    virtual std::shared_ptr<PackedMesh> unpack(std::span<const uint8_t> data) const = 0;
    // Drops the mesh, the query and the crowd with its agents.
    virtual void clear() = 0;
    virtual bool has_mesh() const = 0;

    // The mesh point nearest to `p` among the polygons that touch the box of half size
    // `reach` around it (the point itself may lie outside the box).
    virtual std::optional<MeshPoint> nearest(Vec3 p, Vec3 reach) const = 0;
    // Corner points from `from` to `to` (both included); empty when the path falls short.
    virtual std::vector<Vec3> find_path(const MeshPoint& from, const MeshPoint& to) const = 0;

    // Puts an agent in the crowd at a mesh point; its crowd slot, or nothing when full.
    virtual std::optional<int> add_agent(Vec3 at, const AgentParams& params) = 0;
    virtual void remove_agent(int slot) = 0;
    virtual void set_agent_params(int slot, const AgentParams& params) = 0;
    virtual void request_move(int slot, const MeshPoint& target) = 0;
    virtual void stop_move(int slot) = 0;
    // One crowd update, after which every agent's position and velocity is read back at once.
    virtual void step(float dt) = 0;
    // Every slot's state as of the last step (or the agent's joining), by crowd slot.
    virtual std::span<const AgentState> agents() const = 0;
};

// The build's backend: librecast on the desktop, the wasm module in the browser.
std::unique_ptr<NavBackend> make_nav_backend();

// What a build made, for the log.
struct BuiltMesh {
    int polygons = 0;
    float cell_size = 0.f;
};
// Plans the mesh for `level` with `settings` and builds it on `backend`; nothing, with the
// reason logged, when there is no mesh.
std::optional<BuiltMesh> build_mesh(NavBackend& backend, const LevelGeometry& level,
                                    const NavSettings& settings, const CrowdSetup& crowd);
// Puts a mesh `backend` built before back in use with a new query and crowd; false, with the
// reason logged, when there is no room for them.
bool reuse_mesh(NavBackend& backend, std::shared_ptr<PackedMesh> mesh, const CrowdSetup& crowd);

}  // namespace sp::nav
