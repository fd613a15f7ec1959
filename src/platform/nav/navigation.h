#pragma once
// Navigation for the enemy soldiers: a navigation mesh built with Recast from the scene's
// placed (static, solid) colliders, and agents moved by DetourCrowd. The mesh is rebuilt when
// the placed geometry changes (a mission's level is shown), or a kept one reused when the level
// is one seen before; agents write their positions back to their objects every fixed step.

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/component.h"
#include "core/fields.h"
#include "core/math.h"
#include "core/service.h"

namespace sp {

struct NavSettings {
    float cell_size = 0.25f;   // horizontal voxel size
    float cell_height = 0.1f;  // vertical voxel size
    float agent_height = 1.8f;
    float agent_radius = 0.4f;
    float agent_max_climb = 0.4f;  // steps an agent walks up
    float agent_max_slope = 45.f;  // degrees
    int max_agents = 512;
    // Meshes kept for levels shown again: a mode's 15 missions, each 10 to 40 KB of mesh and
    // as much of triangles, all come back without a build.
    int kept_meshes = 16;
    // Meshes baked offline for the shipped levels (nav/baked_meshes.h): a level first shown
    // gets its mesh from there when it is one of them. Empty: every level is built.
    std::filesystem::path baked_meshes;
};

// Where the game's baked meshes are, relative to the assets.
inline constexpr const char* kBakedNavMeshesFile = "nav/levels.navmeshes";

class NavAgent;
namespace nav {
struct BakedLevel;
}

class NavigationWorld final : public Service {
public:
    explicit NavigationWorld(NavSettings settings = {});
    ~NavigationWorld() override;

    static NavigationWorld* of(Runtime& rt);
    const NavSettings& settings() const;

    // Builds the mesh now from every active placed solid collider; false (logged) when there
    // is nothing to walk on. Normally the world rebuilds by itself when the geometry changed.
    bool rebuild(Runtime& rt);
    bool has_mesh() const;
    // The nearest point on the mesh within `reach` (horizontal and vertical), if any.
    std::optional<Vec3> nearest_point(Vec3 p, float reach = 2.f) const;
    // Corner points of a walkable path (start and end included); empty when none.
    std::vector<Vec3> find_path(Vec3 from, Vec3 to) const;
    // The number of meshes put in use so far, built or kept ones reused (tests and logs).
    int builds() const;
    // How many of those were kept meshes, reused for a level seen before.
    int reuses() const;
    // How many were loaded from the baked meshes.
    int baked_loads() const;
    // The level as the mesh is built from it now and its mesh built afresh with Recast, as
    // the baked file keeps them (the bake tool, its check); false when there is no mesh.
    bool bake_level(Runtime& rt, nav::BakedLevel& out) const;

    void fixed_step(Runtime& rt, float step) override;
    void scene_unloading(Runtime& rt) override;

    // Agents join and leave the crowd as they are enabled and disabled.
    void add_agent(NavAgent& a);
    void remove_agent(NavAgent& a);

    struct Impl;

private:
    friend class NavAgent;  // destinations are snapped and requested through the world
    std::unique_ptr<Impl> impl_;
};

// A navigation agent: walks its object over the mesh toward a destination, avoiding the
// other agents. While disabled it stands still.
class NavAgent final : public Component {
public:
    NavAgent();
    ~NavAgent() override;
    float speed = 3.5f;
    float acceleration = 8.f;
    float radius = 0.4f;
    float height = 1.8f;
    float stopping_distance = 0.3f;

    // Asks for a walk to the nearest mesh point of `target`; false when there is none.
    bool set_destination(Vec3 target);
    void stop();
    bool has_destination() const { return has_destination_; }
    Vec3 destination() const { return destination_; }
    // Within stopping_distance of the destination (or no destination).
    bool arrived() const;
    Vec3 velocity() const;
    // On the mesh and in the crowd.
    bool on_mesh() const;

    static void describe(TypeBuilder<NavAgent>& t);

    struct Impl;
    Impl* impl() const { return impl_.get(); }

protected:
    void on_enable() override;
    void on_disable() override;

private:
    friend class NavigationWorld;
    std::unique_ptr<Impl> impl_;
    bool has_destination_ = false;
    Vec3 destination_{0.f};
};

void register_nav_components();

}  // namespace sp
