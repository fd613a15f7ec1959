// The browser build's navigation backend: the npm package's Recast/Detour through the JS
// bridge. The mesh is built with the same steps and settings as on the desktop; the solid fill
// goes in as thin vertical triangles, one per column, since the package offers no way to add
// a span directly: rasterised, such a triangle gives its column exactly the span from where
// it enters the shape to where it leaves.

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/log.h"
#include "platform/nav/nav_backend.h"
#include "platform/nav/web/recast_bridge.h"

namespace sp::nav {

namespace {

static_assert(sizeof(Vec3) == 3 * sizeof(float));  // path corners cross as a float array
static_assert(std::is_standard_layout_v<AgentParams> && sizeof(AgentParams) == 7 * sizeof(float));
static_assert(std::is_standard_layout_v<AgentState> && sizeof(AgentState) == 6 * sizeof(float));

constexpr int kLogCapacity = 16 * 1024;

const float* ptr(const Vec3& v) { return &v.x; }
const float* ptr(const AgentParams& p) { return &p.radius; }
float* ptr(AgentState& s) { return &s.position.x; }

// The level's triangles and, after them, one vertical triangle per fill column: at the
// column's centre, a quarter cell to each side along x (well inside the column), from the
// column's `enter` to its `leave` height.
struct Triangles {
    std::vector<float> verts;
    std::vector<int> tris;
};
Triangles with_fill(const MeshInput& in) {
    Triangles t{in.level.verts, in.level.tris};
    const MeshPlan& p = in.plan;
    const float half = 0.25f * p.cs;
    for (const FillColumn& c : in.fill) {
        const float px = p.bmin[0] + (c.x + 0.5f) * p.cs, pz = p.bmin[2] + (c.z + 0.5f) * p.cs;
        const int first = static_cast<int>(t.verts.size() / 3);
        t.verts.insert(t.verts.end(),
                       {px - half, c.enter, pz, px + half, c.enter, pz, px, c.leave, pz});
        t.tris.insert(t.tris.end(), {first, first + 1, first + 2});
    }
    return t;
}

nlohmann::json crowd_json(const CrowdSetup& c) {
    return {{"maxAgents", c.max_agents},
            {"maxAgentRadius", c.max_agent_radius},
            {"velocityBias", c.avoidance_velocity_bias},
            {"divisions", c.avoidance_divisions},
            {"rings", c.avoidance_rings},
            {"depth", c.avoidance_depth}};
}

// What a reuse needs of the plan: the query's and the crowd's sizes.
std::string reuse_json(const CrowdSetup& c) {
    return nlohmann::json{{"queryNodes", kQueryNodes}, {"crowd", crowd_json(c)}}.dump();
}

std::string plan_json(const MeshPlan& p, const CrowdSetup& c) {
    const nlohmann::json j = {
        {"bmin", {p.bmin[0], p.bmin[1], p.bmin[2]}},
        {"bmax", {p.bmax[0], p.bmax[1], p.bmax[2]}},
        {"cs", p.cs},
        {"ch", p.ch},
        {"width", p.width},
        {"height", p.height},
        {"walkableSlope", p.walkable_slope},
        {"walkableHeight", p.walkable_height},
        {"walkableClimb", p.walkable_climb},
        {"walkableRadius", p.walkable_radius},
        {"maxEdgeLen", p.max_edge_len},
        {"maxSimplificationError", p.max_simplification_error},
        {"minRegionArea", p.min_region_area},
        {"mergeRegionArea", p.merge_region_area},
        {"maxVertsPerPoly", p.max_verts_per_poly},
        {"detailSampleDist", p.detail_sample_dist},
        {"detailSampleMaxError", p.detail_sample_max_error},
        {"agentHeight", p.agent_height},
        {"agentRadius", p.agent_radius},
        {"agentMaxClimb", p.agent_max_climb},
        {"walkableFlag", kWalkableFlag},
        {"queryNodes", kQueryNodes},
        {"crowd", crowd_json(c)},
    };
    return j.dump();
}

// Recast's log lines from the bridge, "<e|w|p> <text>" each, into the runtime log.
void forward_log(std::string_view text) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.size() < 2) continue;
        const std::string_view msg = line.substr(2);
        if (line[0] == 'e')
            log::error("navigation (Recast): ", msg);
        else if (line[0] == 'w')
            log::warn("navigation (Recast): ", msg);
        else
            log::debug("navigation (Recast): ", msg);
    }
}

// A mesh the bridge built, by its handle; freed with the last holder.
class BridgeMesh final : public PackedMesh {
public:
    explicit BridgeMesh(int handle) : handle_(handle) {}
    ~BridgeMesh() override { sp_recast_free_mesh(handle_); }
    BridgeMesh(const BridgeMesh&) = delete;
    BridgeMesh& operator=(const BridgeMesh&) = delete;
    int handle() const { return handle_; }

private:
    int handle_;
};

class RecastJsBackend final : public NavBackend {
public:
    RecastJsBackend() {
        std::array<char, 512> reason{};
        if (sp_recast_ready(reason.data(), static_cast<int>(reason.size())))
            world_ = sp_recast_open();
        else
            unavailable_ = reason.data();
    }
    ~RecastJsBackend() override {
        if (world_) sp_recast_close(world_);
    }
    RecastJsBackend(const RecastJsBackend&) = delete;
    RecastJsBackend& operator=(const RecastJsBackend&) = delete;

    BuildResult build(const MeshInput& input, const CrowdSetup& crowd) override {
        clear();
        if (!world_) {
            log::error("navigation: ", unavailable_);
            return {BuildOutcome::no_recast, 0};
        }
        const Triangles t = with_fill(input);
        const std::string plan = plan_json(input.plan, crowd);
        std::string log(kLogCapacity, '\0');
        int polygons = 0, handle = 0;
        const auto outcome = static_cast<BuildOutcome>(sp_recast_build(
            world_, t.verts.data(), static_cast<int>(t.verts.size() / 3), t.tris.data(),
            static_cast<int>(t.tris.size() / 3), input.level.triangle_count(), plan.c_str(),
            &polygons, &handle, log.data(), kLogCapacity));
        forward_log(log.c_str());
        if (outcome != BuildOutcome::built) return {outcome, 0};
        in_use(std::make_shared<BridgeMesh>(handle), crowd);
        return {outcome, polygons};
    }

    BuildOutcome reuse(std::shared_ptr<PackedMesh> mesh, const CrowdSetup& crowd) override {
        clear();
        auto m = std::static_pointer_cast<BridgeMesh>(std::move(mesh));
        const auto outcome = static_cast<BuildOutcome>(
            sp_recast_reuse(world_, m->handle(), reuse_json(crowd).c_str()));
        if (outcome == BuildOutcome::built) in_use(std::move(m), crowd);
        return outcome;
    }

    std::shared_ptr<PackedMesh> mesh() const override { return mesh_; }

    // The baked meshes are the desktop Detour's bytes; the module's Detour is another build
    // of it, whose layout of those bytes is not checked against them, so the browser builds.
    bool loads_packed() const override { return false; }
    std::vector<uint8_t> packed(const PackedMesh&) const override { return {}; }
    std::shared_ptr<PackedMesh> unpack(std::span<const uint8_t>) const override { return nullptr; }

    void clear() override {
        if (mesh_) sp_recast_clear(world_);
        mesh_.reset();
        states_.clear();
    }

    bool has_mesh() const override { return mesh_ != nullptr; }

    std::optional<MeshPoint> nearest(Vec3 p, Vec3 reach) const override {
        if (!mesh_) return std::nullopt;
        MeshPoint out;
        out.poly = sp_recast_nearest(world_, ptr(p), ptr(reach), &out.at.x);
        if (!out.poly) return std::nullopt;
        return out;
    }

    std::vector<Vec3> find_path(const MeshPoint& from, const MeshPoint& to) const override {
        if (!mesh_) return {};
        std::vector<Vec3> corners(kMaxPathCorners);
        const int count = sp_recast_path(world_, from.poly, ptr(from.at), to.poly, ptr(to.at),
                                         kMaxPathPolys, &corners[0].x, kMaxPathCorners);
        corners.resize(static_cast<size_t>(count));
        return corners;
    }

    std::optional<int> add_agent(Vec3 at, const AgentParams& params) override {
        AgentState state;
        const int slot =
            sp_recast_crowd_add(world_, ptr(at), ptr(params), kSteeringFlags, ptr(state));
        if (slot < 0) return std::nullopt;
        states_[static_cast<size_t>(slot)] = state;
        return slot;
    }

    void remove_agent(int slot) override { sp_recast_crowd_remove(world_, slot); }

    void set_agent_params(int slot, const AgentParams& params) override {
        sp_recast_crowd_params(world_, slot, ptr(params), kSteeringFlags);
    }

    void request_move(int slot, const MeshPoint& target) override {
        sp_recast_crowd_move(world_, slot, target.poly, ptr(target.at));
    }

    void stop_move(int slot) override { sp_recast_crowd_stop(world_, slot); }

    void step(float dt) override { sp_recast_crowd_step(world_, dt, ptr(states_[0])); }

    std::span<const AgentState> agents() const override { return states_; }

private:
    // The bridge put `m` in use with a new query and crowd.
    void in_use(std::shared_ptr<BridgeMesh> m, const CrowdSetup& crowd) {
        mesh_ = std::move(m);
        states_.assign(static_cast<size_t>(crowd.max_agents), AgentState{});
    }

    int world_ = 0;  // the bridge's handle; 0 when Recast did not load, for this reason:
    std::string unavailable_;
    std::shared_ptr<BridgeMesh> mesh_;  // the query and crowd are on it
    std::vector<AgentState> states_;
};

}  // namespace

std::unique_ptr<NavBackend> make_nav_backend() { return std::make_unique<RecastJsBackend>(); }

}  // namespace sp::nav
