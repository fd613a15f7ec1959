// The navigation service and its agents: the mesh follows the level's placed geometry, the
// crowd moves the agents over it and their objects follow the crowd.

#include "platform/nav/navigation.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/log.h"
#include "core/runtime.h"
#include "platform/nav/baked_meshes.h"
#include "platform/nav/mesh_cache.h"
#include "platform/nav/nav_backend.h"
#include "platform/physics/physics.h"

namespace sp {

namespace {

// How far from the mesh a destination may be and still snap onto it.
constexpr Vec3 kDestinationReach{2.f, 4.f, 2.f};
// How far off the mesh an agent's object may stand and still join the crowd.
constexpr Vec3 kPlacementReach{3.f, 4.f, 3.f};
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

}  // namespace

struct NavAgent::Impl {
    NavigationWorld* world = nullptr;  // the world it is registered with while enabled
    int crowd_index = -1;              // -1: not on the mesh
    Vec3 target{0.f};                  // as asked; snapped again after a rebuild
    Vec3 written{0.f};                 // the crowd position last written to the object
    Vec3 placed{0.f};                  // the object's position as navigation left it
    nav::AgentParams params{};         // as last given to the crowd
    bool warned = false;               // its trouble joining was reported
};

struct NavigationWorld::Impl {
    explicit Impl(const NavSettings& s) : settings(s), kept(s.kept_meshes), baked(s.baked_meshes) {}

    NavSettings settings;
    nav::MeshCache kept;
    nav::BakedMeshes baked;
    std::unique_ptr<nav::NavBackend> backend = nav::make_nav_backend();
    std::vector<NavAgent*> agents;  // enabled agents, in joining order
    nav::AgentObjects agent_objects;
    int builds = 0, reuses = 0, baked_loads = 0;

    // What the mesh was last built (or tried) from, and the cheap stamps last looked at.
    nav::LevelWatch watch;
    bool listed = false;  // `watch` lists the colliders of `seen_membership`
    bool tried = false;
    uint64_t tried_signature = 0;
    bool watching = false;
    uint64_t seen_epoch = 0, seen_membership = 0;

    void drop_mesh() {
        for (NavAgent* a : agents) a->impl()->crowd_index = -1;
        backend->clear();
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

    // The crowd made with each mesh, sized for the agents there are.
    nav::CrowdSetup crowd_setup() const {
        float max_radius = settings.agent_radius;
        for (const NavAgent* a : agents) max_radius = std::max(max_radius, sane(a->radius, 0, 0));
        // Medium-quality velocity sampling: smooth enough for a squad, cheap enough for many.
        return {.max_agents = std::max(1, settings.max_agents),
                .max_agent_radius = std::max(max_radius, 0.1f),
                .avoidance_velocity_bias = 0.5f,
                .avoidance_divisions = 5,
                .avoidance_rings = 2,
                .avoidance_depth = 2};
    }

    // The mesh baked for `level`, if the backend loads baked meshes and the file has it.
    std::optional<nav::KeptMesh> load_baked(const nav::LevelGeometry& level) {
        if (settings.baked_meshes.empty() || !backend->loads_packed()) return std::nullopt;
        const std::optional<nav::BakedLevel> entry = baked.find(level, settings);
        if (!entry) return std::nullopt;
        std::shared_ptr<nav::PackedMesh> mesh = backend->unpack(entry->tile);
        if (!mesh) {
            log::warn("navigation: Detour refused the baked mesh of this level in ",
                      settings.baked_meshes.string(), "; it is built with Recast");
            return std::nullopt;
        }
        return nav::KeptMesh{std::move(mesh), entry->built};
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
        const nav::CrowdSetup crowd = crowd_setup();
        const nav::KeptMesh* found = kept.find(level);
        std::optional<nav::KeptMesh> loaded = found ? std::nullopt : load_baked(level);
        std::optional<nav::BuiltMesh> built;
        if (found || loaded) {
            const nav::KeptMesh& k = found ? *found : *loaded;
            if (nav::reuse_mesh(*backend, k.mesh, crowd)) built = k.built;
            if (loaded) kept.keep(level, std::move(*loaded));
        } else {
            built = nav::build_mesh(*backend, level, settings, crowd);
            if (built) kept.keep(level, {backend->mesh(), *built});
        }
        if (!built) return false;
        ++builds;
        if (found) ++reuses;
        if (loaded) ++baked_loads;
        for (NavAgent* a : agents) place(*a);
        const double took =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
        const double ms = std::round(took * 100.0) / 100.0;  // a hundredth is what a reader needs
        const char* how = found    ? "of a level seen before reused for "
                          : loaded ? "of a level loaded from the baked file for "
                                   : "built from ";
        log::info("navigation: mesh ", how, level.triangle_count(), " triangles of ",
                  level.colliders, " colliders: ", built->polygons, " polygons, cell ",
                  built->cell_size, " m, in ", ms, " ms");
        return true;
    }

    std::optional<nav::MeshPoint> snap(Vec3 p, Vec3 reach) const {
        if (!usable(p)) return std::nullopt;
        const std::optional<nav::MeshPoint> hit = backend->nearest(p, reach);
        // Detour picks among polygons whose bounds touch the box; the point itself may lie
        // outside it.
        if (!hit || !glm::all(glm::lessThanEqual(glm::abs(hit->at - p), reach)))
            return std::nullopt;
        return hit;
    }

    nav::AgentParams params_for(NavAgent& a) const {
        nav::AgentParams p{};
        p.radius = sane(a.radius, 0.01f, settings.agent_radius);
        p.height = sane(a.height, 0.1f, settings.agent_height);
        p.max_speed = sane(a.speed, 0.f, 0.f);
        p.max_acceleration = sane(a.acceleration, 0.f, 0.f);
        p.collision_query_range = p.radius * 12.f;
        p.path_optimization_range = p.radius * 30.f;
        p.separation_weight = 2.f;
        return p;
    }

    // Snaps the agent's asked-for target and, when it is in the crowd, walks it there.
    bool request_target(NavAgent& a) {
        NavAgent::Impl& ai = *a.impl();
        const std::optional<nav::MeshPoint> at = snap(ai.target, kDestinationReach);
        if (!at) return false;
        a.has_destination_ = true;
        a.destination_ = at->at;
        if (ai.crowd_index >= 0) backend->request_move(ai.crowd_index, *at);
        return true;
    }

    // Puts the agent in the crowd at its object's position, snapped to the mesh.
    bool place(NavAgent& a) {
        NavAgent::Impl& ai = *a.impl();
        if (!backend->has_mesh() || ai.crowd_index >= 0) return ai.crowd_index >= 0;
        const Vec3 p = a.object().position();
        const std::optional<nav::MeshPoint> at = snap(p, kPlacementReach);
        if (!at) {
            if (!ai.warned)
                log::warn("navigation: \"", a.object().name(), "\" stands off the mesh at (", p.x,
                          ", ", p.y, ", ", p.z, "); it waits until it is near walkable ground");
            ai.warned = true;
            return false;
        }
        ai.params = params_for(a);
        const std::optional<int> slot = backend->add_agent(at->at, ai.params);
        if (!slot) {
            if (!ai.warned)
                log::warn("navigation: the crowd is full (", settings.max_agents, " agents); \"",
                          a.object().name(), "\" waits for a place");
            ai.warned = true;
            return false;
        }
        ai.crowd_index = *slot;
        ai.warned = false;
        ai.placed = p;
        ai.written = p;
        if (a.has_destination_) request_target(a);
        return true;
    }

    void leave_crowd(NavAgent& a) {
        NavAgent::Impl& ai = *a.impl();
        if (ai.crowd_index >= 0 && backend->has_mesh()) backend->remove_agent(ai.crowd_index);
        ai.crowd_index = -1;
    }

    // The agent's crowd state, when it is in the crowd.
    const nav::AgentState* crowd_state(const NavAgent& a) const {
        const int i = a.impl()->crowd_index;
        return i >= 0 ? &backend->agents()[static_cast<size_t>(i)] : nullptr;
    }
};

// ---- the world ---------------------------------------------------------------------------

NavigationWorld::NavigationWorld(NavSettings settings) : impl_(std::make_unique<Impl>(settings)) {}

NavigationWorld::~NavigationWorld() {
    for (NavAgent* a : impl_->agents) {
        a->impl()->world = nullptr;
        a->impl()->crowd_index = -1;
    }
}

NavigationWorld* NavigationWorld::of(Runtime& rt) { return rt.service<NavigationWorld>(); }

const NavSettings& NavigationWorld::settings() const { return impl_->settings; }

bool NavigationWorld::rebuild(Runtime& rt) { return impl_->build(rt); }

bool NavigationWorld::has_mesh() const { return impl_->backend->has_mesh(); }

int NavigationWorld::builds() const { return impl_->builds; }

int NavigationWorld::reuses() const { return impl_->reuses; }

int NavigationWorld::baked_loads() const { return impl_->baked_loads; }

bool NavigationWorld::bake_level(Runtime& rt, nav::BakedLevel& out) const {
    PhysicsWorld* physics = PhysicsWorld::of(rt);
    if (!physics) return false;
    out.level = nav::collect_level_geometry(*physics, impl_->agent_objects);
    const std::unique_ptr<nav::NavBackend> fresh = nav::make_nav_backend();
    const std::optional<nav::BuiltMesh> built =
        nav::build_mesh(*fresh, out.level, impl_->settings, impl_->crowd_setup());
    if (!built) return false;
    out.tile = fresh->packed(*fresh->mesh());
    out.built = *built;
    return !out.tile.empty();
}

std::optional<Vec3> NavigationWorld::nearest_point(Vec3 p, float reach) const {
    if (!(reach > 0.f) || !(reach <= kMaxCoordinate)) return std::nullopt;
    const std::optional<nav::MeshPoint> at = impl_->snap(p, Vec3(reach));
    if (!at) return std::nullopt;
    return at->at;
}

std::vector<Vec3> NavigationWorld::find_path(Vec3 from, Vec3 to) const {
    const std::optional<nav::MeshPoint> a = impl_->snap(from, kDestinationReach);
    const std::optional<nav::MeshPoint> b = a ? impl_->snap(to, kDestinationReach) : std::nullopt;
    if (!b) return {};
    return impl_->backend->find_path(*a, *b);
}

void NavigationWorld::fixed_step(Runtime& rt, float step) {
    Impl& w = *impl_;
    w.refresh(rt);
    if (!w.backend->has_mesh()) return;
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
        const nav::AgentParams wanted = w.params_for(*a);
        if (wanted != ai.params) {
            ai.params = wanted;
            w.backend->set_agent_params(ai.crowd_index, wanted);
        }
    }
    w.backend->step(step);

    // Moving the agents is no change of the level: when nothing else had moved before, the
    // stamps seen stay current.
    const bool current = w.watching && w.seen_epoch == rt.placement_epoch();
    for (NavAgent* a : w.agents) {
        const nav::AgentState* state = w.crowd_state(*a);
        if (!state) continue;
        NavAgent::Impl& ai = *a->impl();
        const Vec3 p = state->position;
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
        impl_->world->impl_->backend->stop_move(impl_->crowd_index);
}

bool NavAgent::arrived() const {
    if (!has_destination_) return true;
    const nav::AgentState* state = impl_->world ? impl_->world->impl_->crowd_state(*this) : nullptr;
    const Vec3 p = state ? state->position : object().position();
    const Vec3 d = destination_ - p;
    // Horizontal distance; the vertical check only tells floors of a building apart.
    return std::sqrt(d.x * d.x + d.z * d.z) <= stopping_distance &&
           std::abs(d.y) <= std::max(height, 0.5f);
}

Vec3 NavAgent::velocity() const {
    const nav::AgentState* state = impl_->world ? impl_->world->impl_->crowd_state(*this) : nullptr;
    return state ? state->velocity : Vec3(0.f);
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
