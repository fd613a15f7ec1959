// Queries of the physics world: ray casts, sphere overlaps and the placed solid shapes.

#include <algorithm>
#include <optional>

#include "core/log.h"
#include "core/runtime.h"
#include "platform/physics/bullet_world.h"
#include "platform/physics/ray_shapes.h"

namespace sp {

float PhysicsWorld::Impl::ray_reach(const btVector3& origin, float max_distance) const {
    btVector3 mn, mx;
    broadphase.getBroadphaseAabb(mn, mx);
    btVector3 far = (mn - origin).absolute();  // to the farthest corner of the world
    far.setMax((mx - origin).absolute());
    return std::min(max_distance, far.length() + 1.f);
}

namespace {

using glm::dvec3;

dvec3 to_dvec(const btVector3& v) { return dvec3(v.x(), v.y(), v.z()); }

// A shape's placement in double precision, for moving rays into its own frame and normals out.
struct Frame {
    explicit Frame(const btTransform& t) : origin(to_dvec(t.getOrigin())) {
        for (int i = 0; i < 3; ++i) axis[i] = to_dvec(t.getBasis().getColumn(i));
    }
    dvec3 origin;
    dvec3 axis[3];  // the shape's own axes in the world

    dvec3 point_in(const dvec3& p) const { return vector_in(p - origin); }
    dvec3 vector_in(const dvec3& v) const {
        return dvec3(glm::dot(axis[0], v), glm::dot(axis[1], v), glm::dot(axis[2], v));
    }
    dvec3 vector_out(const dvec3& v) const { return axis[0] * v.x + axis[1] * v.y + axis[2] * v.z; }
};

// The engine's own ray test against one shape, for the shapes we have no closed form for.
struct OneShapeRay final : btCollisionWorld::RayResultCallback {
    OneShapeRay(btScalar closest, btScalar min_fraction, const btMatrix3x3& basis)
        : min_fraction(min_fraction), basis(basis) {
        m_closestHitFraction = closest;
        // The exact ray-versus-convex test; the default one is off by millimetres.
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    // The engine reports a ray that starts inside a shape as a hit at its origin; such a
    // collider is not in the ray's way.
    btScalar min_fraction;
    const btMatrix3x3& basis;
    btVector3 normal{0, 0, 0};

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        if (r.m_hitFraction < min_fraction || r.m_hitFraction >= m_closestHitFraction)
            return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        normal = normal_in_world ? r.m_hitNormalLocal : basis * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

// The closest hit along one ray. It walks the broadphase's trees itself, nearer boxes first,
// and leaves out every box that starts beyond the closest hit so far (the engine's own walk
// only knows the full ray). Boxes, spheres and capsules are hit in closed form, other shapes
// by the engine.
struct RayWalk {
    RayWalk(const PhysicsWorld::Impl& w, const btVector3& from, const btVector3& dir, float reach,
            LayerMask layers, TriggerHits triggers)
        : w(w),
          from(from),
          dir(dir),
          reach(reach),
          from_d(to_dvec(from)),
          dir_d(to_dvec(dir)),
          layers(layers),
          triggers(triggers),
          best(reach),
          limit(reach) {
        // Huge rather than infinite where the ray is flat, so no slab gives 0 * inf.
        for (int i = 0; i < 3; ++i) inverse[i] = dir[i] == 0.f ? BT_LARGE_FLOAT : 1.f / dir[i];
    }
    const PhysicsWorld::Impl& w;
    btVector3 from, dir, inverse;
    float reach;
    dvec3 from_d, dir_d;
    LayerMask layers;
    TriggerHits triggers;
    double best;  // distance of the closest hit so far; the reach while there is none
    float limit;  // the same, for the broadphase boxes
    Collider* collider = nullptr;
    dvec3 normal{0.0};

    using Pending = std::pair<const btDbvtNode*, float>;  // a node and where the ray enters it

    // Broadphase boxes are padded by the contact threshold, so testing them against the best
    // distance never loses a nearer hit to rounding.
    bool enters(const btDbvtVolume& box, float& at) const {
        float in = 0.f, out = limit;
        for (int i = 0; i < 3; ++i) {
            const float a = (box.Mins()[i] - from[i]) * inverse[i];
            const float b = (box.Maxs()[i] - from[i]) * inverse[i];
            in = std::max(in, std::min(a, b));
            out = std::min(out, std::max(a, b));
        }
        at = in;
        return in <= out;
    }

    void walk(const btDbvt& tree, std::vector<Pending>& stack) {
        float at;
        if (!tree.m_root || !enters(tree.m_root->volume, at)) return;
        if (stack.size() < 64) stack.resize(64);
        size_t top = 0;
        stack[top++] = {tree.m_root, at};
        while (top > 0) {
            auto [node, enter] = stack[--top];
            if (enter > limit) continue;  // a nearer hit came up since it was pushed
            if (node->isleaf()) {
                visit(*static_cast<const btDbvtProxy*>(node->data));
                continue;
            }
            const btDbvtNode* a = node->childs[0];
            const btDbvtNode* b = node->childs[1];
            float at_a, at_b;
            const bool in_a = enters(a->volume, at_a), in_b = enters(b->volume, at_b);
            if (in_a && in_b && at_b < at_a) {
                std::swap(a, b);
                std::swap(at_a, at_b);
            }
            if (top + 2 > stack.size()) stack.resize(stack.size() * 2);
            // The nearer child goes on top.
            if (in_a && in_b) stack[top++] = {b, at_b};
            if (in_a || in_b) stack[top++] = {in_a ? a : b, in_a ? at_a : at_b};
        }
    }

    void visit(const btBroadphaseProxy& proxy) {
        if ((static_cast<LayerMask>(proxy.m_collisionFilterGroup) & layers) == 0) return;
        const auto* obj = static_cast<const btCollisionObject*>(proxy.m_clientObject);
        const btCollisionShape* shape = obj->getCollisionShape();
        if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) {
            consider(*obj, *shape, obj->getWorldTransform(), -1);
            return;
        }
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        for (int i = 0; i < compound->getNumChildShapes(); ++i)
            consider(*obj, *compound->getChildShape(i),
                     obj->getWorldTransform() * compound->getChildTransform(i), i);
    }

    // The shape first, as it is cheap; the collider's own rules only for a nearer hit.
    void consider(const btCollisionObject& obj, const btCollisionShape& shape,
                  const btTransform& place, int child) {
        std::optional<RayEntry> hit = cast(obj, shape, place);
        if (!hit || !(hit->distance < best)) return;
        Collider* c = w.collider_of(&obj, child);
        if (!c || !PhysicsWorld::Impl::queryable(*c, layers, triggers)) return;
        best = hit->distance;
        limit = static_cast<float>(best);
        collider = c;
        normal = hit->normal;
    }

    // Where the ray enters the shape, with the normal in world axes.
    std::optional<RayEntry> cast(const btCollisionObject& obj, const btCollisionShape& shape,
                                 const btTransform& place) const {
        const Frame frame(place);
        std::optional<RayEntry> hit;
        switch (shape.getShapeType()) {
            case BOX_SHAPE_PROXYTYPE: {
                const auto& box = static_cast<const btBoxShape&>(shape);
                hit = ray_box(frame.point_in(from_d), frame.vector_in(dir_d), best,
                              to_dvec(box.getHalfExtentsWithMargin()));
                break;
            }
            case SPHERE_SHAPE_PROXYTYPE: {
                const auto& sphere = static_cast<const btSphereShape&>(shape);
                hit = ray_sphere(frame.point_in(from_d), frame.vector_in(dir_d), best,
                                 sphere.getRadius());
                break;
            }
            case CAPSULE_SHAPE_PROXYTYPE: {
                const auto& capsule = static_cast<const btCapsuleShape&>(shape);
                hit =
                    ray_capsule(frame.point_in(from_d), frame.vector_in(dir_d), best,
                                capsule.getUpAxis(), capsule.getRadius(), capsule.getHalfHeight());
                break;
            }
            default:
                return cast_by_engine(obj, shape, place);
        }
        if (hit) hit->normal = frame.vector_out(hit->normal);
        return hit;
    }

    std::optional<RayEntry> cast_by_engine(const btCollisionObject& obj,
                                           const btCollisionShape& shape,
                                           const btTransform& place) const {
        const btTransform from_t(btQuaternion::getIdentity(), from);
        const btTransform to_t(btQuaternion::getIdentity(), from + dir * reach);
        OneShapeRay cb(static_cast<btScalar>(best / reach), 1e-4f / reach, place.getBasis());
        btCollisionWorld::rayTestSingle(from_t, to_t, const_cast<btCollisionObject*>(&obj), &shape,
                                        place, cb);
        if (!cb.hasHit()) return std::nullopt;
        return RayEntry{static_cast<double>(cb.m_closestHitFraction) * reach, to_dvec(cb.normal)};
    }
};

}  // namespace

RayHit PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float max_distance, LayerMask layers,
                             TriggerHits triggers) {
    impl_->sync_placements();
    return raycast_as_placed(origin, direction, max_distance, layers, triggers);
}

RayHit PhysicsWorld::raycast_as_placed(Vec3 origin, Vec3 direction, float max_distance,
                                       LayerMask layers, TriggerHits triggers) {
    RayHit out;
    Vec3 dir = normalized_or_zero(direction);
    if (dir == Vec3(0.f) || layers == 0 || !(max_distance > 0.f) || impl_->colliders.empty())
        return out;
    btVector3 from = to_bt(origin);
    float reach = impl_->ray_reach(from, max_distance);
    RayWalk walk(*impl_, from, to_bt(dir), reach, layers, triggers);
    for (const btDbvt& tree : impl_->broadphase.m_sets) walk.walk(tree, impl_->ray_stack);
    if (!walk.collider) return out;
    out.point = Vec3(walk.from_d + walk.dir_d * walk.best);
    out.normal = normalized_or_zero(Vec3(walk.normal));
    out.distance = static_cast<float>(walk.best);
    out.collider = walk.collider;
    out.rigidbody = walk.collider->attached_rigidbody();
    out.object = walk.collider->hit_object();
    return out;
}

std::vector<Collider*> PhysicsWorld::overlap_sphere(Vec3 centre, float radius, LayerMask layers,
                                                    TriggerHits triggers) {
    std::vector<Collider*> out;
    overlap_sphere(centre, radius, layers, triggers, out);
    return out;
}

void PhysicsWorld::overlap_sphere(Vec3 centre, float radius, LayerMask layers, TriggerHits triggers,
                                  std::vector<Collider*>& out) {
    out.clear();
    if (!(radius >= 0.f) || layers == 0) return;
    impl_->sync_placements();
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), to_bt(centre)));

    struct Hits final : btCollisionWorld::ContactResultCallback {
        const Impl* w;
        const btCollisionObject* probe;
        LayerMask layers;
        TriggerHits triggers;
        std::vector<Collider*>* out;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return (static_cast<LayerMask>(proxy->m_collisionFilterGroup) & layers) != 0;
        }
        btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* a, int, int ia,
                                 const btCollisionObjectWrapper* b, int, int ib) override {
            bool a_is_probe = a->getCollisionObject() == probe;
            Collider* c =
                w->collider_of(a_is_probe ? b->getCollisionObject() : a->getCollisionObject(),
                               a_is_probe ? ib : ia);
            if (c && Impl::queryable(*c, layers, triggers)) out->push_back(c);
            return 0;
        }
    } cb;
    cb.w = impl_.get();
    cb.probe = &probe;
    cb.layers = layers;
    cb.triggers = triggers;
    cb.out = &out;
    impl_->world.contactTest(&probe, cb);
    std::sort(out.begin(), out.end(),
              [](Collider* a, Collider* b) { return a->order() < b->order(); });
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

namespace {

Placement placement_of(const btTransform& t) {
    Placement p;
    for (int i = 0; i < 3; ++i) p.rows[i] = to_vec(t.getBasis()[i]);
    p.origin = to_vec(t.getOrigin());
    return p;
}

// A placed solid collider's shape as the level query gives it.
std::optional<SolidShape> solid_shape(const Collider& c, const Collider::Impl& ci) {
    SolidShape out;
    out.collider = &c;
    out.placement = placement_of(ci.object->getWorldTransform());
    const btCollisionShape& shape = *ci.shape;
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
            out.kind = SolidShape::Kind::box;
            out.half_extents =
                to_vec(static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin());
            return out;
        case SPHERE_SHAPE_PROXYTYPE:
            out.kind = SolidShape::Kind::sphere;
            out.radius = static_cast<const btSphereShape&>(shape).getRadius();
            return out;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(shape);
            out.kind = SolidShape::Kind::capsule;
            out.radius = capsule.getRadius();
            out.half_height = capsule.getHalfHeight();
            out.up_axis = capsule.getUpAxis();
            return out;
        }
        case TRIANGLE_MESH_SHAPE_PROXYTYPE:
            out.kind = SolidShape::Kind::mesh;
            out.mesh_vertices = ci.mesh_vertices;
            out.mesh_indices = ci.mesh_indices;
            return out;
        default:
            log::error("physics: the collider on \"", c.object().name(),
                       "\" has a shape no placed collider is made with; left out of the level");
            return std::nullopt;
    }
}

}  // namespace

std::vector<SolidShape> PhysicsWorld::solid_shapes() {
    impl_->sync_placements();
    std::vector<SolidShape> out;
    for (const Collider* c : impl_->colliders) {
        const Collider::Impl& ci = *c->impl();
        if (!ci.object || ci.body || !ci.shape || c->is_trigger || is_controller(*c)) continue;
        if (std::optional<SolidShape> s = solid_shape(*c, ci)) out.push_back(*s);
    }
    return out;
}

namespace physics {

namespace {

// The running game's physics, if it has any.
PhysicsWorld* current_world() {
    Runtime* rt = Runtime::current();
    return rt ? PhysicsWorld::of(*rt) : nullptr;
}

}  // namespace

RayHit raycast(Vec3 origin, Vec3 direction, float max_distance, LayerMask layers,
               TriggerHits triggers) {
    PhysicsWorld* w = current_world();
    return w ? w->raycast(origin, direction, max_distance, layers, triggers) : RayHit{};
}

RayHit raycast_as_placed(Vec3 origin, Vec3 direction, float max_distance, LayerMask layers,
                         TriggerHits triggers) {
    PhysicsWorld* w = current_world();
    return w ? w->raycast_as_placed(origin, direction, max_distance, layers, triggers) : RayHit{};
}

std::vector<Collider*> overlap_sphere(Vec3 centre, float radius, LayerMask layers,
                                      TriggerHits triggers) {
    PhysicsWorld* w = current_world();
    return w ? w->overlap_sphere(centre, radius, layers, triggers) : std::vector<Collider*>{};
}

void overlap_sphere(Vec3 centre, float radius, LayerMask layers, TriggerHits triggers,
                    std::vector<Collider*>& out) {
    PhysicsWorld* w = current_world();
    if (w)
        w->overlap_sphere(centre, radius, layers, triggers, out);
    else
        out.clear();
}

Vec3 gravity() {
    PhysicsWorld* w = current_world();
    return w ? w->gravity() : Vec3(0.f, -9.81f, 0.f);
}

}  // namespace physics

}  // namespace sp
