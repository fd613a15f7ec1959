#pragma once
// Inside the physics world: the Bullet objects behind colliders and bodies. Only the physics
// library includes this header.

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/physics/physics.h"

namespace sp {

inline btVector3 to_bt(Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 to_vec(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion to_bt(Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat to_quat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform to_bt(Vec3 p, Quat q) { return btTransform(to_bt(q), to_bt(p)); }

// What a btCollisionObject's user index says its user pointer is.
enum BulletOwner : int { kOwnerCollider = 1, kOwnerBody = 2 };

struct Collider::Impl {
    PhysicsWorld* world = nullptr;
    std::unique_ptr<btCollisionShape> shape;
    // Triangle storage of a mesh shape (the shape points into it).
    std::vector<Vec3> mesh_vertices;
    std::vector<int> mesh_indices;
    std::unique_ptr<btTriangleIndexVertexArray> mesh_array;
    // The collider's own object while it belongs to no rigid body.
    std::unique_ptr<btCollisionObject> object;
    Rigidbody* body = nullptr;  // the body whose compound shape holds it, if any
    size_t index = 0;           // position in the world's collider list
    int child_index = -1;
    uint64_t stamp = 0;       // placement stamp last written to the engine
    bool listed = false;      // in the world's list of colliders that may have moved
    bool controller = false;  // a character controller's capsule (set as it is made)
    Vec3 shape_scale{1.f};    // object scale the shape was built for
};

struct Rigidbody::Impl {
    PhysicsWorld* world = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<Collider*> colliders;  // in the order of the compound's children
    uint64_t stamp = 0;
    bool in_world = false;
    Vec3 velocity_before_step{0.f};  // contacts report the speed they began with
};

// Only pairs with a dynamic body in them need contacts; placed objects, kinematic bodies and
// character controllers never touch each other through the engine.
struct DynamicPairsOnly final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
        auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
        return !oa->isStaticOrKinematicObject() || !ob->isStaticOrKinematicObject();
    }
};

// Pairs of collider creation orders, kept sorted in a vector: the few contacts of a step fit
// in room that stays allocated from step to step, where a tree would allocate a node apiece.
class PairSet {
public:
    using Pair = std::pair<uint64_t, uint64_t>;
    // False when the pair was already in.
    bool insert(Pair p) {
        auto it = std::lower_bound(pairs_.begin(), pairs_.end(), p);
        if (it != pairs_.end() && *it == p) return false;
        pairs_.insert(it, p);
        return true;
    }
    bool contains(Pair p) const { return std::binary_search(pairs_.begin(), pairs_.end(), p); }
    // Drops every pair with `order` on either side.
    void forget(uint64_t order) {
        std::erase_if(pairs_, [&](const Pair& p) { return p.first == order || p.second == order; });
    }
    void clear() { pairs_.clear(); }
    void swap(PairSet& other) noexcept { pairs_.swap(other.pairs_); }

private:
    std::vector<Pair> pairs_;
};

struct PhysicsWorld::Impl {
    Impl();
    DynamicPairsOnly pair_filter;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    Runtime* runtime = nullptr;
    std::vector<Collider*> colliders;  // every registered collider (see Collider::Impl::index)
    std::vector<Rigidbody*> bodies;    // every registered body
    uint64_t membership = 0;           // see PhysicsWorld::membership
    uint64_t synced_epoch = ~0ull;

    using Pair = PairSet::Pair;
    PairSet touching, overlapping;  // contacts and trigger overlaps last step
    int fixed_tree_built = 0;       // leaves of the broadphase's fixed tree when last rebuilt
    // Broadphase nodes a ray cast still has to visit, kept to spare an allocation per ray.
    std::vector<std::pair<const btDbvtNode*, float>> ray_stack;

    // Brings the engine's placements up to date with the objects' (when anything moved).
    void sync_placements();
    // The colliders on or below the objects the runtime listed as moved (perhaps with others
    // that did not move), in the order of the collider list.
    const std::vector<Collider*>& gather_moved();
    std::vector<Collider*> moved;
    std::vector<const GameObject*> walk;  // working room of gather_moved

    // The stages of a fixed step after the sync, in order.
    struct Touch {  // a contact that began
        Ref<Collider> a, b;
        Vec3 point, normal_on_b;
    };
    using Enter = std::pair<Ref<Collider>, Ref<Collider>>;  // a trigger overlap that began
    void apply_drag(float step);
    void step_engine(float step);
    // Bodies the engine moved take their objects along.
    void write_back();
    // Fill touches_begun and enters_begun.
    void contacts_begun();
    void trigger_enters();
    // What the step found, and the working room of finding it: kept from step to step so a
    // steady step allocates nothing.
    std::vector<Touch> touches_begun;
    std::vector<Enter> enters_begun;
    PairSet pairs_now;
    std::vector<Collider*> overlaps_found;
    std::vector<btDbvtVolume> moving_boxes;  // tree boxes of bodies and character controllers

    // The collider behind a hit on `obj` (child index for a body's compound shape).
    Collider* collider_of(const btCollisionObject* obj, int child_index) const;
    // Whether queries may see `c` now: live, not on its way out, on a layer of `layers`.
    static bool queryable(const Collider& c, LayerMask layers, TriggerHits triggers);
    // Ray length that covers everything in the world from `origin`, capped by `max_distance`.
    float ray_reach(const btVector3& origin, float max_distance) const;
};

inline bool is_controller(const Collider& c) { return c.impl()->controller; }

// A character controller's last move: what it met and where it ended. The same move, from the
// same place with the same capsule among the same surroundings, ends the same way, so it is
// answered from here without its sweeps. The surroundings are every broadphase entry inside
// the reach of the move's queries, in the order the engine's walks of its trees meet them:
// the queries then meet the same things in the same order, ties included.
struct CharacterController::MoveMemory {
    struct Seen {
        int proxy = 0;                       // the entry's unique id, new for every joining
        btVector3 lo{0, 0, 0}, hi{0, 0, 0};  // its bounds in the tree
        btTransform place;
        int group = 0, mask = 0, flags = 0;
        bool blocks = false;
        bool operator==(const Seen& o) const {
            return proxy == o.proxy && lo == o.lo && hi == o.hi && place == o.place &&
                   group == o.group && mask == o.mask && flags == o.flags && blocks == o.blocks;
        }
    };
    struct Move {
        const PhysicsWorld::Impl* world = nullptr;
        btVector3 from{0, 0, 0};
        Vec3 motion{0.f};
        float radius = 0.f, half_segment = 0.f, skin = 0.f, slope_limit = 0.f, step_offset = 0.f;
        int group = 0, mask = 0;
        bool grounded = false;
        bool operator==(const Move& o) const {
            return world == o.world && from == o.from && motion == o.motion && radius == o.radius &&
                   half_segment == o.half_segment && skin == o.skin &&
                   slope_limit == o.slope_limit && step_offset == o.step_offset &&
                   group == o.group && mask == o.mask && grounded == o.grounded;
        }
    };
    bool valid = false;
    Move move;
    btVector3 lo{0, 0, 0}, hi{0, 0, 0};  // the reach of all its queries
    std::vector<Seen> seen;
    std::vector<Seen> now;  // working room for the comparison
    btVector3 end{0, 0, 0};
    uint32_t flags = 0;
    bool ground = false;
};

// The shape of a collider for an object of world scale `scale`; nullptr (with a logged
// reason) when the data cannot make one.
std::unique_ptr<btCollisionShape> make_shape(Collider& c, Vec3 scale, Collider::Impl& impl);
// The collider's world placement: its object's, moved by `center`.
btTransform collider_world_transform(const Collider& c);

}  // namespace sp
