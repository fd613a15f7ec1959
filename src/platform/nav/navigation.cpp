// The navigation service and its agents: the mesh follows the level's placed geometry, the
// crowd moves the agents over it and their objects follow the crowd.

#include "platform/nav/navigation.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/log.h"
#include "core/runtime.h"
#include "platform/nav/nav_internal.h"
#include "platform/physics/physics.h"

namespace sp {

namespace {

// How far from the mesh a destination may be and still snap onto it.
constexpr float kDestinationReach[3] = {2.f, 4.f, 2.f};
// How far off the mesh an agent's object may stand and still join the crowd.
constexpr float kPlacementReach[3] = {3.f, 4.f, 3.f};
constexpr int kQueryNodes = 4096;
constexpr int kMaxPathPolys = 1024;
constexpr int kMaxPathCorners = 256;
// An agent's object found farther than this from where navigation left it was moved by game
// code (a respawn, a teleport): the agent joins again from there.
constexpr float kMovedTolerance = 0.05f;
// Coordinates past 100 km are broken data; Detour's grid maths must never see them.
constexpr float kMaxCoordinate = 1e5f;

bool usable(Vec3 v) {
    return std::abs(v.x) <= kMaxCoordinate && std::abs(v.y) <= kMaxCoordinate &&
           std::abs(v.z) <= kMaxCoordinate;  // false for NaN too
}

float sane(float v, float low, float fallback) {
    return std::isfinite(v) ? std::max(v, low) : fallback;
}

bool same_params(const dtCrowdAgentParams& a, const dtCrowdAgentParams& b) {
    return a.radius == b.radius && a.height == b.height && a.maxSpeed == b.maxSpeed &&
           a.maxAcceleration == b.maxAcceleration;
}

const float* ptr(const Vec3& v) { return &v.x; }

}  // namespace

struct NavAgent::Impl {
    NavigationWorld* world = nullptr;  // the world it is registered with while enabled
    int crowd_index = -1;              // -1: not on the mesh
    Vec3 target{0.f};                  // as asked; snapped again after a rebuild
    Vec3 written{0.f};                 // the crowd position last written to the object
    Vec3 placed{0.f};                  // the object's position as navigation left it
    dtCrowdAgentParams params{};       // as last given to the crowd
    bool warned = false;               // its trouble joining was reported
};

struct NavigationWorld::Impl {
    NavSettings settings;
    nav::NavMeshPtr mesh;  // declared first: the query and crowd point into it
    nav::QueryPtr query;
    nav::CrowdPtr crowd;
    dtQueryFilter filter;
    std::vector<NavAgent*> agents;  // enabled agents, in joining order
    nav::AgentObjects agent_objects;
    int builds = 0;

    // What the mesh was last built (or tried) from, and the cheap stamps last looked at.
    nav::LevelWatch watch;
    bool listed = false;  // `watch` lists the colliders of `seen_membership`
    bool tried = false;
    uint64_t tried_signature = 0;
    bool watching = false;
    uint64_t seen_epoch = 0, seen_membership = 0;

    void drop_mesh() {
        for (NavAgent* a : agents) a->impl()->crowd_index = -1;
        crowd.reset();
        query.reset();
        mesh.reset();
    }

    uint64_t membership(Runtime& rt) const {
        PhysicsWorld* physics = PhysicsWorld::of(rt);
        return physics ? physics->membership() : 0;
    }

    uint64_t signature(Runtime& rt) {
        PhysicsWorld* physics = PhysicsWorld::of(rt);
        if (!physics) return 0;
        const uint64_t members = physics->membership();
        if (!listed || members != seen_membership) {
            watch.gather(*physics, agent_objects);
            listed = true;
        }
        seen_membership = members;
        return watch.signature();
    }

    // Rebuilds when the placed geometry changed since the last build and someone walks on it.
    void refresh(Runtime& rt) {
        if (agents.empty()) return;
        if (watching && rt.placement_epoch() == seen_epoch && membership(rt) == seen_membership)
            return;
        watching = true;
        seen_epoch = rt.placement_epoch();
        if (tried && signature(rt) == tried_signature) return;
        build(rt);
    }

    bool build(Runtime& rt) {
        const auto started = std::chrono::steady_clock::now();
        PhysicsWorld* physics = PhysicsWorld::of(rt);
        tried = true;
        tried_signature = signature(rt);
        watching = true;
        seen_epoch = rt.placement_epoch();
        drop_mesh();
        if (!physics) {
            log::warn("navigation: the runtime has no physics world, so no level to walk on");
            return false;
        }
        const nav::LevelGeometry level = nav::collect_level_geometry(*physics, agent_objects);
        nav::BuildStats stats;
        nav::NavMeshPtr m = nav::build_nav_mesh(level, settings, stats);
        if (!m) return false;
        nav::QueryPtr q(dtAllocNavMeshQuery());
        if (!q || dtStatusFailed(q->init(m.get(), kQueryNodes))) {
            log::error("navigation: no memory for mesh queries; no navigation mesh");
            return false;
        }
        float max_radius = settings.agent_radius;
        for (const NavAgent* a : agents) max_radius = std::max(max_radius, sane(a->radius, 0, 0));
        nav::CrowdPtr c(dtAllocCrowd());
        if (!c || !c->init(std::max(1, settings.max_agents), std::max(max_radius, 0.1f), m.get())) {
            log::error("navigation: no memory for a crowd of ", settings.max_agents,
                       " agents; no navigation mesh");
            return false;
        }
        // Medium-quality velocity sampling: smooth enough for a squad, cheap enough for many.
        dtObstacleAvoidanceParams avoid = *c->getObstacleAvoidanceParams(0);
        avoid.velBias = 0.5f;
        avoid.adaptiveDivs = 5;
        avoid.adaptiveRings = 2;
        avoid.adaptiveDepth = 2;
        c->setObstacleAvoidanceParams(0, &avoid);
        mesh = std::move(m);
        query = std::move(q);
        crowd = std::move(c);
        ++builds;
        for (NavAgent* a : agents) place(*a);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
        log::info("navigation: mesh built from ", stats.triangles, " triangles of ",
                  level.colliders, " colliders: ", stats.polygons, " polygons, cell ",
                  stats.cell_size, " m, in ", ms, " ms");
        return true;
    }

    bool snap(Vec3 p, const float* reach, dtPolyRef& ref, Vec3& out) const {
        ref = 0;
        if (!query || !usable(p)) return false;
        float nearest[3];
        if (dtStatusFailed(query->findNearestPoly(ptr(p), reach, &filter, &ref, nearest)) || !ref)
            return false;
        out = Vec3(nearest[0], nearest[1], nearest[2]);
        // Detour picks among polygons whose bounds touch the box; the point itself may lie
        // outside it.
        const Vec3 d = glm::abs(out - p);
        return d.x <= reach[0] && d.y <= reach[1] && d.z <= reach[2];
    }

    dtCrowdAgentParams params_for(NavAgent& a) const {
        dtCrowdAgentParams p{};
        p.radius = sane(a.radius, 0.01f, settings.agent_radius);
        p.height = sane(a.height, 0.1f, settings.agent_height);
        p.maxSpeed = sane(a.speed, 0.f, 0.f);
        p.maxAcceleration = sane(a.acceleration, 0.f, 0.f);
        p.collisionQueryRange = p.radius * 12.f;
        p.pathOptimizationRange = p.radius * 30.f;
        p.separationWeight = 2.f;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                        DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
        p.obstacleAvoidanceType = 0;
        p.queryFilterType = 0;
        p.userData = &a;
        return p;
    }

    // Snaps the agent's asked-for target and, when it is in the crowd, walks it there.
    bool request_target(NavAgent& a) {
        NavAgent::Impl& ai = *a.impl();
        dtPolyRef ref;
        Vec3 at;
        if (!snap(ai.target, kDestinationReach, ref, at)) return false;
        a.has_destination_ = true;
        a.destination_ = at;
        if (ai.crowd_index >= 0) crowd->requestMoveTarget(ai.crowd_index, ref, ptr(at));
        return true;
    }

    // Puts the agent in the crowd at its object's position, snapped to the mesh.
    bool place(NavAgent& a) {
        NavAgent::Impl& ai = *a.impl();
        if (!crowd || ai.crowd_index >= 0) return ai.crowd_index >= 0;
        const Vec3 p = a.object().position();
        dtPolyRef ref;
        Vec3 at;
        if (!snap(p, kPlacementReach, ref, at)) {
            if (!ai.warned)
                log::warn("navigation: \"", a.object().name(), "\" stands off the mesh at (", p.x,
                          ", ", p.y, ", ", p.z, "); it waits until it is near walkable ground");
            ai.warned = true;
            return false;
        }
        ai.params = params_for(a);
        const int index = crowd->addAgent(ptr(at), &ai.params);
        if (index < 0) {
            if (!ai.warned)
                log::warn("navigation: the crowd is full (", settings.max_agents, " agents); \"",
                          a.object().name(), "\" waits for a place");
            ai.warned = true;
            return false;
        }
        ai.crowd_index = index;
        ai.warned = false;
        ai.placed = p;
        ai.written = p;
        if (a.has_destination_) request_target(a);
        return true;
    }

    void leave_crowd(NavAgent& a) {
        NavAgent::Impl& ai = *a.impl();
        if (ai.crowd_index >= 0 && crowd) crowd->removeAgent(ai.crowd_index);
        ai.crowd_index = -1;
    }

    const dtCrowdAgent* crowd_agent(const NavAgent& a) const {
        const int i = a.impl()->crowd_index;
        return i >= 0 && crowd ? crowd->getAgent(i) : nullptr;
    }
};

// ---- the world ---------------------------------------------------------------------------

NavigationWorld::NavigationWorld(NavSettings settings) : impl_(std::make_unique<Impl>()) {
    impl_->settings = settings;
}

NavigationWorld::~NavigationWorld() {
    for (NavAgent* a : impl_->agents) {
        a->impl()->world = nullptr;
        a->impl()->crowd_index = -1;
    }
}

NavigationWorld* NavigationWorld::of(Runtime& rt) { return rt.service<NavigationWorld>(); }

bool NavigationWorld::rebuild(Runtime& rt) { return impl_->build(rt); }

bool NavigationWorld::has_mesh() const { return impl_->mesh != nullptr; }

int NavigationWorld::builds() const { return impl_->builds; }

std::optional<Vec3> NavigationWorld::nearest_point(Vec3 p, float reach) const {
    if (!(reach > 0.f) || !(reach <= kMaxCoordinate)) return std::nullopt;
    const float extents[3] = {reach, reach, reach};
    dtPolyRef ref;
    Vec3 at;
    if (!impl_->snap(p, extents, ref, at)) return std::nullopt;
    return at;
}

std::vector<Vec3> NavigationWorld::find_path(Vec3 from, Vec3 to) const {
    const Impl& w = *impl_;
    dtPolyRef start, end;
    Vec3 a, b;
    if (!w.snap(from, kDestinationReach, start, a) || !w.snap(to, kDestinationReach, end, b))
        return {};
    std::vector<dtPolyRef> polys(kMaxPathPolys);
    int n = 0;
    const dtStatus status =
        w.query->findPath(start, end, ptr(a), ptr(b), &w.filter, polys.data(), &n, kMaxPathPolys);
    // A partial path ends somewhere short of the goal: the goal cannot be reached.
    if (dtStatusFailed(status) || n == 0 || polys[n - 1] != end || (status & DT_PARTIAL_RESULT))
        return {};
    std::vector<float> corners(3 * kMaxPathCorners);
    int count = 0;
    if (dtStatusFailed(w.query->findStraightPath(ptr(a), ptr(b), polys.data(), n, corners.data(),
                                                 nullptr, nullptr, &count, kMaxPathCorners)))
        return {};
    std::vector<Vec3> out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out.emplace_back(corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]);
    return out;
}

void NavigationWorld::fixed_step(Runtime& rt, float step) {
    Impl& w = *impl_;
    w.refresh(rt);
    if (!w.crowd) return;
    for (NavAgent* a : w.agents) {
        NavAgent::Impl& ai = *a->impl();
        if (ai.crowd_index < 0) {
            w.place(*a);  // off the mesh or no room yet: tried again every step
            continue;
        }
        if (!(glm::distance(a->object().position(), ai.placed) <= kMovedTolerance)) {
            w.leave_crowd(*a);
            w.place(*a);
            continue;
        }
        const dtCrowdAgentParams wanted = w.params_for(*a);
        if (!same_params(wanted, ai.params)) {
            ai.params = wanted;
            w.crowd->updateAgentParameters(ai.crowd_index, &wanted);
        }
    }
    w.crowd->update(step, nullptr);

    // Moving the agents is no change of the level: when nothing else had moved before, the
    // stamps seen stay current.
    const bool current = w.watching && w.seen_epoch == rt.placement_epoch();
    for (NavAgent* a : w.agents) {
        const dtCrowdAgent* ag = w.crowd_agent(*a);
        if (!ag) continue;
        NavAgent::Impl& ai = *a->impl();
        const Vec3 p(ag->npos[0], ag->npos[1], ag->npos[2]);
        if (p == ai.written) continue;
        a->object().set_position(p);
        ai.written = p;
        ai.placed = a->object().position();
    }
    if (current) w.seen_epoch = rt.placement_epoch();
}

void NavigationWorld::scene_unloading(Runtime&) {
    Impl& w = *impl_;
    w.drop_mesh();
    for (NavAgent* a : w.agents) a->impl()->world = nullptr;
    w.agents.clear();
    w.agent_objects.clear();
    w.watch.clear();
    w.listed = false;
    w.tried = false;
    w.watching = false;
}

void NavigationWorld::add_agent(NavAgent& a) {
    NavAgent::Impl& ai = *a.impl();
    if (ai.world == this) return;
    if (ai.world) ai.world->remove_agent(a);
    Impl& w = *impl_;
    ai.world = this;
    ai.warned = false;
    w.agents.push_back(&a);
    w.agent_objects.insert(&a.object());
    w.watching = false;  // its colliders stop counting as level geometry
    w.listed = false;
    w.place(a);
}

void NavigationWorld::remove_agent(NavAgent& a) {
    NavAgent::Impl& ai = *a.impl();
    if (ai.world != this) return;
    Impl& w = *impl_;
    w.leave_crowd(a);
    w.agents.erase(std::find(w.agents.begin(), w.agents.end(), &a));
    const GameObject* obj = &a.object();
    if (std::none_of(w.agents.begin(), w.agents.end(),
                     [&](const NavAgent* o) { return &o->object() == obj; }))
        w.agent_objects.erase(obj);
    ai.world = nullptr;
    w.watching = false;
    w.listed = false;
}

// ---- agents ------------------------------------------------------------------------------

NavAgent::NavAgent() : impl_(std::make_unique<Impl>()) {}

NavAgent::~NavAgent() {
    if (impl_->world) impl_->world->remove_agent(*this);
}

void NavAgent::on_enable() {
    if (NavigationWorld* w = NavigationWorld::of(runtime())) w->add_agent(*this);
}

void NavAgent::on_disable() {
    if (impl_->world) impl_->world->remove_agent(*this);
}

bool NavAgent::set_destination(Vec3 target) {
    NavigationWorld* world = impl_->world ? impl_->world : NavigationWorld::of(runtime());
    if (!world || !usable(target)) return false;
    NavigationWorld::Impl& w = *world->impl_;
    // A level shown this frame gets its mesh now rather than at the next step.
    w.refresh(runtime());
    const Vec3 previous = impl_->target;
    impl_->target = target;
    if (w.request_target(*this)) return true;
    impl_->target = previous;
    return false;
}

void NavAgent::stop() {
    has_destination_ = false;
    if (impl_->world && impl_->crowd_index >= 0)
        impl_->world->impl_->crowd->resetMoveTarget(impl_->crowd_index);
}

bool NavAgent::arrived() const {
    if (!has_destination_) return true;
    const dtCrowdAgent* ag = impl_->world ? impl_->world->impl_->crowd_agent(*this) : nullptr;
    const Vec3 p = ag ? Vec3(ag->npos[0], ag->npos[1], ag->npos[2]) : object().position();
    const Vec3 d = destination_ - p;
    // Horizontal distance; the vertical check only tells floors of a building apart.
    return std::sqrt(d.x * d.x + d.z * d.z) <= stopping_distance &&
           std::abs(d.y) <= std::max(height, 0.5f);
}

Vec3 NavAgent::velocity() const {
    const dtCrowdAgent* ag = impl_->world ? impl_->world->impl_->crowd_agent(*this) : nullptr;
    return ag ? Vec3(ag->vel[0], ag->vel[1], ag->vel[2]) : Vec3(0.f);
}

bool NavAgent::on_mesh() const { return impl_->crowd_index >= 0; }

void NavAgent::describe(TypeBuilder<NavAgent>& t) {
    t.field("speed", &NavAgent::speed);
    t.field("acceleration", &NavAgent::acceleration);
    t.field("radius", &NavAgent::radius);
    t.field("height", &NavAgent::height);
    t.field("stopping_distance", &NavAgent::stopping_distance);
}

void register_nav_components() { TypeRegistry::global().add<NavAgent>("NavAgent"); }

}  // namespace sp
