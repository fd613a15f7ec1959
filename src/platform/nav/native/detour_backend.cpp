// The desktop build's navigation backend: Debian's Detour mesh queries and DetourCrowd.

#include <DetourProximityGrid.h>

#include <DetourAlloc.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/nav/native/recast_mesh.h"

namespace sp::nav {

namespace {

// Items in the crowd's proximity grid; each agent files itself under at most four cells. Detour
// sizes the grid's hash table by its crowd's size (4 x 512 items in 2048 buckets), so in a
// dense fight a neighbour query walks past many agents of other cells sharing a bucket. A table
// of this many buckets costs a 32 KB clear per step and saves most of that walk. Which agents a
// query finds, and in which order, does not depend on the table's size: within one cell the
// items keep the order they were filed in.
constexpr int kProximityItems = 16384;
static_assert(kProximityItems < 0xffff);  // the grid links its items by 16-bit index

// The crowd's proximity grid made anew, with room for `items` items, and its cell size kept.
bool widen_proximity_grid(dtCrowd& crowd, int items) {
    // The crowd lends its grid out read-only; the crowd itself is not const, nor is its grid.
    auto* grid = const_cast<dtProximityGrid*>(crowd.getGrid());
    const float cell = grid->getCellSize();
    grid->~dtProximityGrid();
    new (grid) dtProximityGrid();
    return grid->init(items, cell);
}

const float* ptr(const Vec3& v) { return &v.x; }
Vec3 vec(const float* v) { return Vec3(v[0], v[1], v[2]); }

struct DetourMesh final : PackedMesh {
    explicit DetourMesh(NavMeshPtr m) : nav(std::move(m)) {}
    NavMeshPtr nav;
};

class DetourBackend final : public NavBackend {
public:
    BuildResult build(const MeshInput& input, const CrowdSetup& setup) override {
        clear();
        BuildResult result;
        NavMeshPtr m = build_detour_mesh(input, result);
        if (!m) return result;
        result.outcome = attach(std::make_shared<DetourMesh>(std::move(m)), setup);
        return result;
    }

    BuildOutcome reuse(std::shared_ptr<PackedMesh> mesh, const CrowdSetup& setup) override {
        clear();
        return attach(std::static_pointer_cast<DetourMesh>(std::move(mesh)), setup);
    }

    std::shared_ptr<PackedMesh> mesh() const override { return mesh_; }

    bool loads_packed() const override { return true; }

    // A solo mesh's one tile, as dtNavMesh::init(data, size, flags) took it. Detour rewrote its
    // links there, which it rewrites the same way on every init.
    std::vector<uint8_t> packed(const PackedMesh& mesh) const override {
        const dtNavMesh& nav = *static_cast<const DetourMesh&>(mesh).nav;
        const dtMeshTile* tile = nav.getTile(0);
        if (!tile || !tile->data) return {};
        return {tile->data, tile->data + tile->dataSize};
    }

    std::shared_ptr<PackedMesh> unpack(std::span<const uint8_t> data) const override {
        // Detour checks the header's magic and version, so it must be there to read.
        if (data.size() < sizeof(dtMeshHeader)) return nullptr;
        auto* copy =
            static_cast<unsigned char*>(dtAlloc(static_cast<int>(data.size()), DT_ALLOC_PERM));
        if (!copy) return nullptr;
        std::memcpy(copy, data.data(), data.size());
        NavMeshPtr nav(dtAllocNavMesh());
        if (!nav ||
            dtStatusFailed(nav->init(copy, static_cast<int>(data.size()), DT_TILE_FREE_DATA))) {
            dtFree(copy);  // the mesh owns the data only once it took it
            return nullptr;
        }
        return std::make_shared<DetourMesh>(std::move(nav));
    }

    void clear() override {
        crowd_.reset();
        query_.reset();
        mesh_.reset();
        states_.clear();
        slots_in_use_ = 0;
    }

    bool has_mesh() const override { return mesh_ != nullptr; }

    std::optional<MeshPoint> nearest(Vec3 p, Vec3 reach) const override {
        if (!query_) return std::nullopt;
        MeshPoint out;
        float at[3];
        if (dtStatusFailed(query_->findNearestPoly(ptr(p), ptr(reach), &filter_, &out.poly, at)) ||
            !out.poly)
            return std::nullopt;
        out.at = vec(at);
        return out;
    }

    std::vector<Vec3> find_path(const MeshPoint& from, const MeshPoint& to) const override {
        if (!query_) return {};
        std::vector<dtPolyRef> polys(kMaxPathPolys);
        int n = 0;
        const dtStatus status = query_->findPath(from.poly, to.poly, ptr(from.at), ptr(to.at),
                                                 &filter_, polys.data(), &n, kMaxPathPolys);
        // A partial path ends somewhere short of the goal: the goal cannot be reached.
        if (dtStatusFailed(status) || n == 0 || polys[n - 1] != to.poly ||
            (status & DT_PARTIAL_RESULT))
            return {};
        std::vector<float> corners(3 * kMaxPathCorners);
        int count = 0;
        if (dtStatusFailed(query_->findStraightPath(ptr(from.at), ptr(to.at), polys.data(), n,
                                                    corners.data(), nullptr, nullptr, &count,
                                                    kMaxPathCorners)))
            return {};
        std::vector<Vec3> out;
        out.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) out.push_back(vec(&corners[3 * i]));
        return out;
    }

    std::optional<int> add_agent(Vec3 at, const AgentParams& params) override {
        const dtCrowdAgentParams p = detour_params(params);
        const int slot = crowd_->addAgent(ptr(at), &p);
        if (slot < 0) return std::nullopt;
        slots_in_use_ = std::max(slots_in_use_, slot + 1);
        read(slot);
        return slot;
    }

    void remove_agent(int slot) override { crowd_->removeAgent(slot); }

    void set_agent_params(int slot, const AgentParams& params) override {
        const dtCrowdAgentParams p = detour_params(params);
        crowd_->updateAgentParameters(slot, &p);
    }

    void request_move(int slot, const MeshPoint& target) override {
        crowd_->requestMoveTarget(slot, target.poly, ptr(target.at));
    }

    void stop_move(int slot) override { crowd_->resetMoveTarget(slot); }

    void step(float dt) override {
        crowd_->update(dt, nullptr);
        for (int i = 0; i < slots_in_use_; ++i)
            if (crowd_->getAgent(i)->active) read(i);
    }

    std::span<const AgentState> agents() const override { return states_; }

private:
    // A new query and crowd on `m`, which becomes the mesh in use.
    BuildOutcome attach(std::shared_ptr<DetourMesh> m, const CrowdSetup& setup) {
        QueryPtr q(dtAllocNavMeshQuery());
        if (!q || dtStatusFailed(q->init(m->nav.get(), kQueryNodes))) return BuildOutcome::query;
        CrowdPtr c(dtAllocCrowd());
        if (!c || !c->init(setup.max_agents, setup.max_agent_radius, m->nav.get()) ||
            (4 * setup.max_agents < kProximityItems && !widen_proximity_grid(*c, kProximityItems)))
            return BuildOutcome::crowd;
        dtObstacleAvoidanceParams avoid = *c->getObstacleAvoidanceParams(0);
        avoid.velBias = setup.avoidance_velocity_bias;
        avoid.adaptiveDivs = static_cast<unsigned char>(setup.avoidance_divisions);
        avoid.adaptiveRings = static_cast<unsigned char>(setup.avoidance_rings);
        avoid.adaptiveDepth = static_cast<unsigned char>(setup.avoidance_depth);
        c->setObstacleAvoidanceParams(0, &avoid);
        mesh_ = std::move(m);
        query_ = std::move(q);
        crowd_ = std::move(c);
        states_.assign(static_cast<size_t>(setup.max_agents), AgentState{});
        return BuildOutcome::built;
    }

    static dtCrowdAgentParams detour_params(const AgentParams& a) {
        dtCrowdAgentParams p{};
        p.radius = a.radius;
        p.height = a.height;
        p.maxSpeed = a.max_speed;
        p.maxAcceleration = a.max_acceleration;
        p.collisionQueryRange = a.collision_query_range;
        p.pathOptimizationRange = a.path_optimization_range;
        p.separationWeight = a.separation_weight;
        p.updateFlags = kSteeringFlags;
        p.obstacleAvoidanceType = 0;
        p.queryFilterType = 0;
        return p;
    }

    void read(int slot) {
        const dtCrowdAgent* ag = crowd_->getAgent(slot);
        states_[static_cast<size_t>(slot)] = {vec(ag->npos), vec(ag->vel)};
    }

    std::shared_ptr<DetourMesh> mesh_;  // declared first: the query and crowd point into it
    QueryPtr query_;
    CrowdPtr crowd_;
    dtQueryFilter filter_;
    std::vector<AgentState> states_;
    int slots_in_use_ = 0;  // one past the highest slot an agent took since the build
};

}  // namespace

static_assert(kSteeringFlags ==
              (DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
               DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION));

std::unique_ptr<NavBackend> make_nav_backend() { return std::make_unique<DetourBackend>(); }

}  // namespace sp::nav
