#pragma once
// Physics for the game: colliders, rigid bodies, the character controller, ray casts, sphere
// overlaps and contact callbacks. Game code includes only this header; the engine behind it
// stays out of sight.
//
// Layers: every object has a layer from 0 to 31; default ray casts skip layer 2
// ("ignore ray cast"). A collider uses its own object's layer.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/component.h"
#include "core/fields.h"
#include "core/math.h"
#include "core/service.h"

namespace sp {

class Collider;
class Rigidbody;
class PhysicsWorld;

using LayerMask = uint32_t;
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
inline constexpr LayerMask kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);
inline constexpr LayerMask layer_bit(int layer) { return 1u << layer; }

enum class TriggerHits { collide, ignore };

// The result of one ray cast. Empty (no collider) when the ray hit nothing.
struct RayHit {
    Vec3 point{0.f};
    Vec3 normal{0.f};
    float distance = 0.f;
    Ref<Collider> collider;
    // The object of the rigid body that owns the collider, else the collider's own object.
    ObjRef object;
    Ref<Rigidbody> rigidbody;

    bool empty() const { return collider.unset(); }
    explicit operator bool() const { return !empty(); }
    GameObject* hit_object() const { return object.get(); }
};

// A contact that began: what the receiving side touched.
struct Collision {
    Ref<Collider> collider;  // the other side's collider
    ObjRef object;           // the other side's hit object (its body's object, else its own)
    Ref<Rigidbody> rigidbody;
    Vec3 point{0.f};
    Vec3 normal{0.f};  // pointing from the other side toward the receiver
    Vec3 relative_velocity{0.f};
};

enum class ForceMode { force, acceleration, impulse, velocity_change };

// ---- colliders ---------------------------------------------------------------------------

// The shape fields (size, radius, centre, ...) are read when the collider joins the world as
// it is enabled; after changing them on a live collider, call refresh().
class Collider : public Component {
public:
    ~Collider() override;
    bool is_trigger = false;
    Vec3 center{0.f};  // offset in the object's own axes

    // Takes the collider out of the world and back in, with its current fields.
    void refresh();

    // The rigid body this collider moves with (on its object or an ancestor), if any.
    Rigidbody* attached_rigidbody() const;
    // The object hits on this collider report: the body's object, else the collider's own.
    GameObject& hit_object() const;
    // World-space bounding box, as the physics world has it now.
    void world_bounds(Vec3& min, Vec3& max) const;
    // Process-wide creation order; overlap results are sorted by it.
    uint64_t order() const { return order_; }

    struct Impl;
    Impl* impl() const { return impl_.get(); }

protected:
    Collider();
    void on_enable() override;
    void on_disable() override;

private:
    friend class PhysicsWorld;
    std::unique_ptr<Impl> impl_;
    uint64_t order_;
};

class BoxCollider final : public Collider {
public:
    Vec3 size{1.f};
    static void describe(TypeBuilder<BoxCollider>& t);
};

class SphereCollider final : public Collider {
public:
    float radius = 0.5f;
    static void describe(TypeBuilder<SphereCollider>& t);
};

enum class Axis { x = 0, y = 1, z = 2 };
template <>
struct EnumTraits<Axis> {
    static constexpr std::pair<const char*, Axis> entries[] = {
        {"x", Axis::x}, {"y", Axis::y}, {"z", Axis::z}};
};

class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f;
    float height = 2.f;  // end to end, caps included
    Axis direction = Axis::y;
    static void describe(TypeBuilder<CapsuleCollider>& t);
};

// Static level geometry: triangles over a list of vertices in the object's own axes.
class MeshCollider final : public Collider {
public:
    std::vector<Vec3> vertices;
    std::vector<int32_t> triangles;  // three vertex indices per triangle
    static void describe(TypeBuilder<MeshCollider>& t);
};

// ---- rigid bodies ------------------------------------------------------------------------

class Rigidbody final : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;
    float mass = 1.f;
    float drag = 0.f;  // velocity is damped by 1 / (1 + drag * step) each step
    float angular_drag = 0.05f;
    bool use_gravity = true;
    bool is_kinematic = false;  // moved by its object's placement, pushes but is not pushed

    Vec3 velocity() const;
    void set_velocity(Vec3 v);
    Vec3 angular_velocity() const;
    void set_angular_velocity(Vec3 w);
    void set_kinematic(bool kinematic);
    void set_use_gravity(bool on);
    void set_mass(float m);

    void add_force(Vec3 force, ForceMode mode = ForceMode::force);
    void add_force_at_position(Vec3 force, Vec3 position, ForceMode mode = ForceMode::force);
    // An instant push away from `centre`, falling off linearly to zero at `radius` (and
    // nothing from `radius` on). The direction is taken from a centre lowered by
    // `upwards_modifier`, which lifts the push.
    void add_explosion_force(float force, Vec3 centre, float radius, float upwards_modifier = 0.f);

    static void describe(TypeBuilder<Rigidbody>& t);

    struct Impl;
    Impl* impl() const { return impl_.get(); }

protected:
    void on_enable() override;
    void on_disable() override;

private:
    friend class PhysicsWorld;
    std::unique_ptr<Impl> impl_;
};

// ---- character controller ----------------------------------------------------------------

// A capsule moved by code with collide-and-slide: it slides along walls, climbs steps up to
// `step_offset`, does not climb slopes steeper than `slope_limit`, and is grounded when its
// last move ended on walkable ground. It enters triggers like any collider.
class CharacterController final : public Collider {
public:
    CharacterController();
    ~CharacterController() override;
    float radius = 0.5f;
    float height = 2.f;
    float step_offset = 0.3f;
    float slope_limit = 45.f;  // degrees
    float skin_width = 0.02f;

    enum CollisionFlags : uint32_t { none = 0, sides = 1, above = 2, below = 4 };

    // Moves by `motion` (world units) and returns which sides touched something.
    uint32_t move(Vec3 motion);
    bool is_grounded() const { return grounded_; }
    // The velocity of the last move.
    Vec3 velocity() const { return velocity_; }
    uint32_t collision_flags() const { return flags_; }

    static void describe(TypeBuilder<CharacterController>& t);

    // What the last move met and where it ended (see character_controller.cpp).
    struct MoveMemory;

private:
    bool grounded_ = false;
    uint32_t flags_ = none;
    Vec3 velocity_{0.f};
    std::unique_ptr<MoveMemory> memory_;
};

// ---- queries -----------------------------------------------------------------------------

namespace physics {

// Closest hit along the ray; `direction` is normalised here. No max distance: unlimited.
RayHit raycast(Vec3 origin, Vec3 direction,
               float max_distance = std::numeric_limits<float>::infinity(),
               LayerMask layers = kDefaultRaycastLayers,
               TriggerHits triggers = TriggerHits::collide);

// As raycast, against the colliders where the world last brought them up to date, without
// doing so now: for what is only seen (an effect finding the ground below it). Bringing the
// world up to date at a moment play would not reorders its bookkeeping of touching pairs,
// and with it how later contacts come out.
RayHit raycast_as_placed(Vec3 origin, Vec3 direction, float max_distance,
                         LayerMask layers = kDefaultRaycastLayers,
                         TriggerHits triggers = TriggerHits::collide);

// Every collider overlapping the sphere (radius 0: containing the point), in creation order.
std::vector<Collider*> overlap_sphere(Vec3 centre, float radius, LayerMask layers = kAllLayers,
                                      TriggerHits triggers = TriggerHits::collide);
// The same into `out` (emptied first), for callers that ask often and keep its room.
void overlap_sphere(Vec3 centre, float radius, LayerMask layers, TriggerHits triggers,
                    std::vector<Collider*>& out);

Vec3 gravity();

}  // namespace physics

// ---- level geometry ----------------------------------------------------------------------

// A world placement as the physics world holds it: the rows of its rotation, then its origin.
struct Placement {
    Vec3 rows[3];
    Vec3 origin{0.f};
    Vec3 apply(Vec3 local) const {
        return Vec3(glm::dot(rows[0], local), glm::dot(rows[1], local), glm::dot(rows[2], local)) +
               origin;
    }
};

// A placed solid collider (on its own static object: no body, no character controller, no
// trigger) with its shape in its object's axes, as the physics world holds it now. Builders of
// level data (navigation) read the level through these.
struct SolidShape {
    enum class Kind { box, sphere, capsule, mesh };
    const Collider* collider = nullptr;
    Kind kind = Kind::box;
    Placement placement;
    Vec3 half_extents{0.f};   // box, margin included
    float radius = 0.f;       // sphere, capsule
    float half_height = 0.f;  // capsule: half its straight part
    int up_axis = 1;          // capsule
    // Mesh: its triangles over vertices scaled to the object; the storage lives as long as the
    // shape, so its address changes only when the shape is made again.
    std::span<const Vec3> mesh_vertices;
    std::span<const int> mesh_indices;
};

// The physics world of a runtime. One fixed step, in named stages: synchronise placements,
// drag, step the engine, write moved bodies back, gather contacts that began, gather trigger
// enters, deliver their callbacks.
class PhysicsWorld final : public Service {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    static PhysicsWorld* of(Runtime& rt);

    RayHit raycast(Vec3 origin, Vec3 direction, float max_distance, LayerMask layers,
                   TriggerHits triggers);
    RayHit raycast_as_placed(Vec3 origin, Vec3 direction, float max_distance, LayerMask layers,
                             TriggerHits triggers);
    std::vector<Collider*> overlap_sphere(Vec3 centre, float radius, LayerMask layers,
                                          TriggerHits triggers);
    void overlap_sphere(Vec3 centre, float radius, LayerMask layers, TriggerHits triggers,
                        std::vector<Collider*>& out);
    Vec3 gravity() const { return gravity_; }
    void set_gravity(Vec3 g);

    // Colliders and bodies join and leave the world as they are enabled and disabled.
    void add_collider(Collider& c);
    void remove_collider(Collider& c);
    void add_body(Rigidbody& b);
    void remove_body(Rigidbody& b);

    // Every placed solid collider in the order they joined, placements brought up to date.
    std::vector<SolidShape> solid_shapes();
    // Grows whenever a collider or body joins or leaves, so watchers of the level geometry
    // notice colliders that appear without anything moving.
    uint64_t membership() const;

    void fixed_step(Runtime& rt, float step) override;
    void layer_changed(GameObject& obj) override;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
    Vec3 gravity_{0.f, -9.81f, 0.f};
};

void register_physics_components();

}  // namespace sp
