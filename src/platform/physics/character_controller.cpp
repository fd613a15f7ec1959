// The character controller: collide-and-slide of an upright capsule on Bullet's convex sweeps,
// with steps and a slope limit.
//
// The sweeps use a core capsule, smaller than the controller's by the skin width, and keep the
// core one skin width away from what it hits. The controller's own capsule then rests against
// surfaces instead of inside them, and the core never starts a sweep touching anything, so
// resting contacts cannot block a move.
//
// A move runs in passes, as the motion's vertical and horizontal parts: up (when rising),
// sideways, then down (when falling). Walls and floors are then met head-on or not at all,
// where a sweep is exact. A move with a horizontal part is also tried as a step: up by the
// step offset, sideways, down; that wins when it lands on walkable ground no higher than the
// step offset and gets as far. Last, the capsule is pushed out of anything it ended up in.

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/runtime.h"
#include "platform/physics/bullet_world.h"

namespace sp {

namespace {

constexpr int kSlideIterations = 5;
// Moves shorter than this are not worth a sweep.
constexpr float kMinMove = 1e-5f;
// The skin is at least this (and at most half the radius, so the core stays a capsule).
constexpr float kMinSkin = 1e-3f;
// Contact normals that point up or down by more than this count as below or above; the
// rest touch the sides.
constexpr float kFlagY = 0.05f;
// Past this the slope limit would make walls walkable.
constexpr float kMaxSlopeLimit = 89.f;
// How far beyond a step's edge its top is looked for.
constexpr float kEdgeProbe = 0.06f;
// A step that gets less far than the plain move by no more than this is as good.
constexpr float kSameWay = 1e-4f;
// Overlaps shallower than this are left alone.
constexpr float kRecoverDepth = 1e-5f;
constexpr int kRecoverIterations = 4;
// A step this much above the step offset still counts (rounding).
constexpr float kHeightSlack = 1e-3f;

const btVector3 kUpBt(0.f, 1.f, 0.f);

btVector3 horizontal(const btVector3& v) { return btVector3(v.x(), 0.f, v.z()); }

uint32_t flag_of(const btVector3& n) {
    if (n.y() > kFlagY) return CharacterController::below;
    if (n.y() < -kFlagY) return CharacterController::above;
    return CharacterController::sides;
}

// Whether hits on `c` block the controller owned by `owner`. Colliders the world does not
// know (nullptr) block.
bool blocks(const Collider* c, const GameObject& owner) {
    if (!c) return true;
    if (c->is_trigger) return false;
    const GameObject& o = c->object();
    if (o.removal_pending()) return false;
    // Its own parts (hit boxes, held items) move with it.
    return &o != &owner && !o.is_descendant_of(owner);
}

// Whether the controller's sweeps and pushes may meet `obj` at all (its parts are checked
// where the hit names them).
bool may_block(const btCollisionObject* obj, const btCollisionObject* self,
               const GameObject& owner) {
    if (obj == self || !obj->hasContactResponse()) return false;
    if (obj->getUserIndex() == kOwnerCollider)
        return blocks(static_cast<const Collider*>(obj->getUserPointer()), owner);
    if (obj->getUserIndex() == kOwnerBody)
        return !static_cast<const Rigidbody*>(obj->getUserPointer())->object().removal_pending();
    return true;
}

struct Hit {
    bool hit = false;
    float distance = 0.f;  // along the sweep
    btVector3 normal{0.f, 0.f, 0.f};
    btVector3 point{0.f, 0.f, 0.f};
};

// The engine's sweep normals drift by up to a few thousandths on long boxes, and a long slide
// along a wall would drift into it by as much. A contact inside a box face or a mesh triangle
// takes that face's own normal; edges and round shapes keep the sweep's.
std::optional<btVector3> face_normal(const Collider& c, const btTransform& place,
                                     const btVector3& point, const btVector3& toward,
                                     int triangle) {
    const btCollisionShape* shape = c.impl()->shape.get();
    if (!shape) return std::nullopt;
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        const auto* box = static_cast<const btBoxShape*>(shape);
        const btVector3 half = box->getHalfExtentsWithMargin();
        const btVector3 flat = half - btVector3(1, 1, 1) * (box->getMargin() + 1e-4f);
        const btVector3 p = place.invXform(point);
        // The face the point is nearest to, and whether it lies on its flat part.
        int axis = 0;
        float best = 1e30f;
        for (int i = 0; i < 3; ++i) {
            float gap = std::abs(half[i] - std::abs(p[i]));
            if (gap < best) best = gap, axis = i;
        }
        if (best > 1e-3f + 1e-4f * half[axis]) return std::nullopt;
        for (int i = 0; i < 3; ++i)
            if (i != axis && std::abs(p[i]) > flat[i]) return std::nullopt;
        btVector3 local(0, 0, 0);
        local[axis] = p[axis] < 0.f ? -1.f : 1.f;
        return place.getBasis() * local;
    }
    if (shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE && triangle >= 0) {
        const auto& v = c.impl()->mesh_vertices;
        const auto& idx = c.impl()->mesh_indices;
        const size_t t = static_cast<size_t>(triangle) * 3;
        if (t + 2 >= idx.size()) return std::nullopt;
        const btVector3 a = place * to_bt(v[static_cast<size_t>(idx[t])]);
        const btVector3 b = place * to_bt(v[static_cast<size_t>(idx[t + 1])]);
        const btVector3 d = place * to_bt(v[static_cast<size_t>(idx[t + 2])]);
        btVector3 n = (b - a).cross(d - a);
        const float area2 = n.length();
        if (area2 < 1e-8f) return std::nullopt;
        n /= area2;
        // Inside the triangle, away from its edges: each edge's share of the area.
        const float margin = 1e-3f;
        const btVector3 corners[3] = {a, b, d};
        for (int e = 0; e < 3; ++e) {
            const btVector3& p0 = corners[e];
            const btVector3& p1 = corners[(e + 1) % 3];
            btVector3 edge = p1 - p0;
            float len = edge.length();
            if (len < 1e-6f) return std::nullopt;
            float inside = n.cross(edge / len).dot(point - p0);
            if (inside < margin) return std::nullopt;
        }
        return n.dot(toward) < 0.f ? -n : n;
    }
    return std::nullopt;
}

// The nearest hit that blocks, facing against the sweep.
struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
    const PhysicsWorld::Impl* world = nullptr;
    const btCollisionObject* self = nullptr;
    const GameObject* owner = nullptr;
    btVector3 dir;
    btVector3 normal{0.f, 0.f, 0.f};
    btVector3 point{0.f, 0.f, 0.f};

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ConvexResultCallback::needsCollision(proxy) &&
               may_block(static_cast<const btCollisionObject*>(proxy->m_clientObject), self,
                         *owner);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool in_world) override {
        btVector3 n =
            in_world ? r.m_hitNormalLocal
                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // A surface the sweep leaves or runs along is not in the way.
        if (n.dot(dir) >= 0.f || r.m_hitFraction >= m_closestHitFraction)
            return m_closestHitFraction;
        const btCollisionObject* obj = r.m_hitCollisionObject;
        const int part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        const Collider* c = nullptr;
        btTransform place = obj->getWorldTransform();
        if (obj->getUserIndex() == kOwnerBody) {
            c = world->collider_of(obj, part);
            if (!blocks(c, *owner)) return m_closestHitFraction;
            const auto* compound = static_cast<const btCompoundShape*>(obj->getCollisionShape());
            if (c && part >= 0 && part < compound->getNumChildShapes())
                place = place * compound->getChildTransform(part);
            else
                c = nullptr;
        } else if (obj->getUserIndex() == kOwnerCollider) {
            c = static_cast<const Collider*>(obj->getUserPointer());
        }
        n.normalize();
        if (c) {
            const int triangle = obj->getUserIndex() == kOwnerCollider ? part : -1;
            if (auto f = face_normal(*c, place, r.m_hitPointLocal, -dir, triangle))
                if (f->dot(dir) < 0.f) n = *f;
        }
        m_closestHitFraction = r.m_hitFraction;
        normal = n;
        point = r.m_hitPointLocal;
        return r.m_hitFraction;
    }
};

struct RayCallback final : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    const PhysicsWorld::Impl* world = nullptr;
    const btCollisionObject* self = nullptr;
    const GameObject* owner = nullptr;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ClosestRayResultCallback::needsCollision(proxy) &&
               may_block(static_cast<const btCollisionObject*>(proxy->m_clientObject), self,
                         *owner);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool in_world) override {
        const btCollisionObject* obj = r.m_collisionObject;
        int child = (obj->getUserIndex() == kOwnerBody && r.m_localShapeInfo)
                        ? r.m_localShapeInfo->m_triangleIndex
                        : -1;
        Collider* c = world->collider_of(obj, child);
        if (c && !blocks(c, *owner)) return m_closestHitFraction;
        return ClosestRayResultCallback::addSingleResult(r, in_world);
    }
};

// The deepest overlap of the controller's own capsule with anything that blocks it.
struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
    const PhysicsWorld::Impl* world = nullptr;
    const btCollisionObject* probe = nullptr;
    const btCollisionObject* self = nullptr;
    const GameObject* owner = nullptr;
    float depth = 0.f;
    btVector3 out{0.f, 0.f, 0.f};  // the way out of it

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return ContactResultCallback::needsCollision(proxy) &&
               may_block(static_cast<const btCollisionObject*>(proxy->m_clientObject), self,
                         *owner);
    }
    btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper* a, int, int ia,
                             const btCollisionObjectWrapper* b, int, int ib) override {
        const bool a_is_probe = a->getCollisionObject() == probe;
        const btCollisionObject* other =
            a_is_probe ? b->getCollisionObject() : a->getCollisionObject();
        if (other->getUserIndex() == kOwnerBody &&
            !blocks(world->collider_of(other, a_is_probe ? ib : ia), *owner))
            return 0;
        if (-p.getDistance() > depth) {
            depth = -p.getDistance();
            out = a_is_probe ? p.m_normalWorldOnB : -p.m_normalWorldOnB;
        }
        return 0;
    }
};

enum class Pass { up, side, down, step_forward };

struct PassResult {
    btVector3 end;
    uint32_t flags = CharacterController::none;
    bool ground = false;  // touched walkable ground
};

// One move of a controller: the sweeps and passes, on the controller's core capsule.
class Mover {
public:
    Mover(PhysicsWorld::Impl& world, const btCollisionObject& self, const GameObject& owner,
          float radius, float half_segment, float skin, float slope_limit)
        : world_(world),
          self_(self),
          owner_(owner),
          skin_(skin),
          reach_(5.f * skin),
          half_extent_(half_segment + radius),
          min_ground_y_(std::cos(glm::radians(std::clamp(slope_limit, 0.f, kMaxSlopeLimit)))),
          core_(radius - skin, 2.f * half_segment),
          full_(radius, 2.f * half_segment) {
        min_ground_y_ = std::max(min_ground_y_, kFlagY + 1e-3f);
        probe_.setCollisionShape(&full_);
    }

    float half_extent() const { return half_extent_; }
    bool walkable(const btVector3& n) const { return n.y() >= min_ground_y_; }
    // The box every query so far stayed inside.
    btVector3 reach_lo() const { return lo_; }
    btVector3 reach_hi() const { return hi_; }

    // Sweeps the core from `from` along the unit `dir`.
    Hit cast(const btVector3& from, const btVector3& dir, float length) const {
        SweepCallback cb;
        cb.world = &world_;
        cb.self = &self_;
        cb.owner = &owner_;
        cb.dir = dir;
        if (const btBroadphaseProxy* p = self_.getBroadphaseHandle()) {
            cb.m_collisionFilterGroup = p->m_collisionFilterGroup;
            cb.m_collisionFilterMask = p->m_collisionFilterMask;
        }
        btTransform a(btQuaternion::getIdentity(), from);
        btTransform b(btQuaternion::getIdentity(), from + dir * length);
        cover(core_, a);
        cover(core_, b);
        world_.world.convexSweepTest(&core_, a, b, cb);
        Hit h;
        if (!cb.hasHit()) return h;
        h.hit = true;
        h.distance = cb.m_closestHitFraction * length;
        h.normal = cb.normal;
        h.point = cb.point;
        return h;
    }

    // How far the core may go toward a hit before it is within the skin of it.
    float travel_to(const Hit& h, const btVector3& dir) const {
        float facing = std::max(-h.normal.dot(dir), 1e-6f);
        return h.distance - skin_ / facing;
    }

    // Collide-and-slide of the core centre `from` by `motion`.
    PassResult slide(const btVector3& from, btVector3 motion, Pass pass) const {
        PassResult out;
        btVector3 pos = from;
        const btVector3 wanted = motion;
        for (int i = 0; i < kSlideIterations; ++i) {
            float len = motion.length();
            if (len < kMinMove) break;
            btVector3 dir = motion / len;
            Hit h = cast(pos, dir, len + reach_);
            float travel = h.hit ? travel_to(h, dir) : len;
            if (travel >= len) {
                pos += motion;
                break;
            }
            travel = std::max(travel, 0.f);
            pos += dir * travel;

            const btVector3 n = h.normal;
            const bool walk = walkable(n);
            out.flags |= flag_of(n);
            out.ground |= walk;
            // Landing ends a fall; sliding down walkable ground would creep.
            if (pass == Pass::down && walk) break;

            const btVector3 rest = dir * (len - travel);
            btVector3 next;
            if (pass == Pass::step_forward) {
                next = clip(rest, flat(n));
            } else if (pass == Pass::side && walk) {
                // Up or down walkable ground at the same horizontal speed.
                btVector3 across = horizontal(rest);
                next = across - kUpBt * (across.dot(n) / n.y());
            } else {
                next = clip(rest, n);
                // A steep slope is a wall: pushing into it must not gain height.
                if (pass == Pass::side && n.y() > kFlagY &&
                    next.y() > std::max(rest.y(), 0.f) + kMinMove)
                    next = clip(rest, flat(n));
            }
            // Never back along the way it came: in a corner it stops.
            if (next.dot(wanted) <= 0.f) break;
            motion = next;
        }
        out.end = pos;
        return out;
    }

    // The step: up by `rise`, along `across`, down onto ground at most `step_top` above the
    // capsule's bottom at `from` and at most `drop` below `from`. Empty when there is nothing
    // to step onto.
    std::optional<PassResult> step(const btVector3& from, const btVector3& across, float rise,
                                   float drop, float step_top) const {
        PassResult up = slide(from, kUpBt * rise, Pass::up);
        PassResult forward = slide(up.end, across, Pass::step_forward);
        const float risen = up.end.y() - from.y();
        const float fall = risen + drop;
        if (fall < kMinMove) return std::nullopt;
        const btVector3 down(0.f, -1.f, 0.f);
        Hit h = cast(forward.end, down, fall + reach_);
        if (!h.hit) return std::nullopt;
        float travel = travel_to(h, down);
        if (travel >= fall) return std::nullopt;  // nothing under it within reach
        const float bottom = from.y() - half_extent_;
        if (h.point.y() - bottom > step_top + kHeightSlack) return std::nullopt;
        btVector3 end = forward.end + down * std::max(travel, 0.f);
        // Landing on the rounded lip of a step up ahead counts when the top beyond the lip is
        // walkable; the lip of a ledge it walks off (behind it) does not hold it.
        if (!walkable(h.normal) && (horizontal(h.point - end).dot(across) <= 0.f ||
                                    !edge_of_ground(h.point, end, bottom, step_top)))
            return std::nullopt;
        // What the way up met is not reported: the move itself never went there.
        PassResult out;
        out.end = end;
        out.flags = forward.flags | CharacterController::below;
        out.ground = true;
        return out;
    }

    // Pushes the controller's own capsule out of whatever it overlaps at the end of `r`. Sweeps
    // keep it a skin away from what they hit, but sliding past an edge or a corner can bring
    // it closer than that without the core touching anything, and others move into it.
    void recover(PassResult& r) const {
        for (int i = 0; i < kRecoverIterations; ++i) {
            OverlapCallback cb;
            cb.world = &world_;
            cb.probe = &probe_;
            cb.self = &self_;
            cb.owner = &owner_;
            if (const btBroadphaseProxy* p = self_.getBroadphaseHandle()) {
                cb.m_collisionFilterGroup = p->m_collisionFilterGroup;
                cb.m_collisionFilterMask = p->m_collisionFilterMask;
            }
            probe_.setWorldTransform(btTransform(btQuaternion::getIdentity(), r.end));
            cover(full_, probe_.getWorldTransform());
            world_.world.contactTest(&probe_, cb);
            const float len = cb.out.length();
            if (cb.depth < kRecoverDepth || len < 1e-6f) break;
            const btVector3 dir = cb.out / len;
            r.flags |= flag_of(dir);
            r.ground |= walkable(dir);
            // Only as far as nothing else is in the way.
            Hit h = cast(r.end, dir, cb.depth + reach_);
            float travel = h.hit ? std::min(travel_to(h, dir), cb.depth) : cb.depth;
            if (travel <= 0.f) break;
            r.end += dir * travel;
        }
    }

private:
    static btVector3 flat(const btVector3& n) {
        btVector3 f = horizontal(n);
        float l = f.length();
        return l > 1e-6f ? f / l : n;
    }
    static btVector3 clip(const btVector3& v, const btVector3& n) { return v - n * v.dot(n); }

    void cover_points(const btVector3& a, const btVector3& b) const {
        if (!covered_) lo_ = hi_ = a;
        covered_ = true;
        lo_.setMin(a);
        lo_.setMin(b);
        hi_.setMax(a);
        hi_.setMax(b);
    }
    void cover(const btConvexShape& shape, const btTransform& at) const {
        btVector3 a, b;
        shape.getAabb(at, a, b);
        cover_points(a, b);
    }

    // Whether a steep contact at `point` is the rounded edge of walkable ground: its top, just
    // beyond the edge, is walkable and no higher than the step.
    bool edge_of_ground(const btVector3& point, const btVector3& centre, float bottom,
                        float step_top) const {
        btVector3 out = horizontal(point - centre);
        float l = out.length();
        if (l < 1e-6f) return false;
        btVector3 probe = point + out * (kEdgeProbe / l);
        btVector3 from(probe.x(), bottom + step_top + skin_, probe.z());
        btVector3 to(probe.x(), point.y() - skin_, probe.z());
        if (from.y() <= to.y()) return false;
        RayCallback cb(from, to);
        cb.world = &world_;
        cb.self = &self_;
        cb.owner = &owner_;
        cover_points(from, to);
        world_.world.rayTest(from, to, cb);
        // A ray that starts inside something finds no top to stand on.
        if (!cb.hasHit() || cb.m_closestHitFraction < 1e-3f) return false;
        btVector3 n = cb.m_hitNormalWorld.normalized();
        return walkable(n) && cb.m_hitPointWorld.y() - bottom <= step_top + kHeightSlack;
    }

    PhysicsWorld::Impl& world_;
    const btCollisionObject& self_;
    const GameObject& owner_;
    float skin_, reach_, half_extent_, min_ground_y_;
    btCapsuleShape core_, full_;
    mutable btCollisionObject probe_;
    mutable btVector3 lo_{0, 0, 0}, hi_{0, 0, 0};
    mutable bool covered_ = false;
};

// Broadphase entries whose tree bounds reach into the box, in the order the engine's walks
// meet them: the moving tree, then the fixed one, each depth first. False when a body is among
// them: its parts and their shapes are not compared.
using Seen = CharacterController::MoveMemory::Seen;
bool seen_in(const PhysicsWorld::Impl& w, const btCollisionObject& self, const GameObject& owner,
             const btVector3& lo, const btVector3& hi, std::vector<Seen>& out) {
    struct Collect final : btDbvt::ICollide {
        const btCollisionObject* self;
        const GameObject* owner;
        std::vector<Seen>* out;
        bool body = false;
        void Process(const btDbvtNode* leaf) override {
            const auto* proxy = static_cast<const btDbvtProxy*>(leaf->data);
            const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (obj == self) return;
            body |= obj->getUserIndex() != kOwnerCollider;
            Seen s;
            s.proxy = proxy->m_uniqueId;
            s.lo = leaf->volume.Mins();
            s.hi = leaf->volume.Maxs();
            s.place = obj->getWorldTransform();
            s.group = proxy->m_collisionFilterGroup;
            s.mask = proxy->m_collisionFilterMask;
            s.flags = obj->getCollisionFlags();
            s.blocks = may_block(obj, self, *owner);
            out->push_back(s);
        }
    } collect;
    collect.self = &self;
    collect.owner = &owner;
    collect.out = &out;
    out.clear();
    const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
    for (const btDbvt& tree : w.broadphase.m_sets) tree.collideTV(tree.m_root, box, collect);
    return !collect.body;
}

// Rounding room around the reach of a move's queries: the engine's own boxes for them may
// come out a hair larger.
constexpr float kReachSlack = 0.05f;

// The passes of one move from `from`, and its step.
PassResult plan(const Mover& mover, const btVector3& from, Vec3 motion, bool grounded,
                float step_offset, float skin) {
    const btVector3 across(motion.x, 0.f, motion.z);
    const float rise = motion.y;

    PassResult result;
    if (rise > 0.f) {
        PassResult up = mover.slide(from, kUpBt * rise, Pass::up);
        PassResult sideways = mover.slide(up.end, across, Pass::side);
        result.end = sideways.end;
        result.flags = up.flags | sideways.flags;
        result.ground = up.ground || sideways.ground;
    } else {
        PassResult sideways = mover.slide(from, across, Pass::side);
        PassResult down = mover.slide(sideways.end, kUpBt * rise, Pass::down);
        result.end = down.end;
        result.flags = sideways.flags | down.flags;
        result.ground = sideways.ground || down.ground;
    }

    // The same move as a step, never while rising through the air. It wins unless it gets
    // less far: over steps and kerbs it lands on top instead of being blocked or rolling up
    // the edge (which would throw it into the air), and up slopes it keeps the ground.
    const float across_len = across.length();
    const bool may_step = step_offset > 0.f && across_len > kMinMove &&
                          (rise <= 0.f || (grounded && rise <= across_len));
    if (may_step) {
        // Rising, it may land no lower than the rise takes it; else a skin below the fall.
        const float drop = rise > 0.f ? -rise : skin - rise;
        auto stepped =
            mover.step(from, across, step_offset + std::max(rise, 0.f), drop, step_offset);
        const btVector3 way = across / across_len;
        if (stepped && (stepped->end - from).dot(way) >= (result.end - from).dot(way) - kSameWay)
            result = *stepped;
    }

    mover.recover(result);
    return result;
}

}  // namespace

uint32_t CharacterController::move(Vec3 motion) {
    GameObject& obj = object();
    const Vec3 start = obj.position();
    const float dt = runtime().time().delta_time();
    if (!std::isfinite(motion.x) || !std::isfinite(motion.y) || !std::isfinite(motion.z))
        motion = Vec3(0.f);

    Impl* ci = impl();
    // Sweep against where things are now, not where the last step left them (this may also
    // rebuild our own shape).
    if (ci->world) ci->world->impl().sync_placements();
    auto* shape = ci->object ? dynamic_cast<btCapsuleShape*>(ci->shape.get()) : nullptr;
    if (!ci->world || !shape) {
        // Not in a physics world: nothing to collide with.
        obj.set_position(start + motion);
        grounded_ = false;
        flags_ = none;
        velocity_ = dt > 0.f ? motion / dt : Vec3(0.f);
        return flags_;
    }
    PhysicsWorld::Impl& w = ci->world->impl();

    const float radius = shape->getRadius();
    const float skin = std::min(std::max(skin_width, kMinSkin), radius * 0.5f);

    const btVector3 from = collider_world_transform(*this).getOrigin();
    MoveMemory::Move asked;
    asked.world = &w;
    asked.from = from;
    asked.motion = motion;
    asked.radius = radius;
    asked.half_segment = shape->getHalfHeight();
    asked.skin = skin;
    asked.slope_limit = slope_limit;
    asked.step_offset = step_offset;
    if (const btBroadphaseProxy* p = ci->object->getBroadphaseHandle()) {
        asked.group = p->m_collisionFilterGroup;
        asked.mask = p->m_collisionFilterMask;
    }
    asked.grounded = grounded_;
    if (!memory_) memory_ = std::make_unique<MoveMemory>();
    MoveMemory& m = *memory_;

    PassResult result;
    if (m.valid && m.move == asked && seen_in(w, *ci->object, obj, m.lo, m.hi, m.now) &&
        m.now == m.seen) {
        result.end = m.end;
        result.flags = m.flags;
        result.ground = m.ground;
    } else {
        const Mover mover(w, *ci->object, obj, radius, shape->getHalfHeight(), skin, slope_limit);
        result = plan(mover, from, motion, grounded_, step_offset, skin);
        const btVector3 slack(kReachSlack, kReachSlack, kReachSlack);
        m.move = asked;
        m.lo = mover.reach_lo() - slack;
        m.hi = mover.reach_hi() + slack;
        m.valid = seen_in(w, *ci->object, obj, m.lo, m.hi, m.seen);
        m.end = result.end;
        m.flags = result.flags;
        m.ground = result.ground;
    }
    const Vec3 moved = to_vec(result.end - from);
    obj.set_position(start + moved);
    ci->object->setWorldTransform(collider_world_transform(*this));
    w.world.updateSingleAabb(ci->object.get());
    ci->stamp = obj.placement_stamp();

    grounded_ = result.ground;
    flags_ = result.flags;
    velocity_ = dt > 0.f ? moved / dt : Vec3(0.f);
    return flags_;
}

}  // namespace sp
