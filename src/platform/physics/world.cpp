// The physics world: registration of colliders and bodies, placement sync, the fixed step and
// contact callbacks. Queries are in queries.cpp.

#include <algorithm>

#include "core/runtime.h"
#include "platform/physics/bullet_world.h"

namespace sp {

namespace {

// Contacts closer than this count as touching.
constexpr float kTouching = 0.01f;
// Room around a placed trigger within which moving things are tested against it.
constexpr float kTriggerSlack = 0.05f;

// Moves with code or physics: a body's collider or a character controller.
bool is_moving(const Collider& c) { return c.attached_rigidbody() || is_controller(c); }

// Walks from the collider's own object up to the root and takes the first body that is in the
// world, so a disabled body is passed over for one further up. Character controllers stay separate
// even below a body.
Rigidbody* nearest_body(const Collider& c) {
    if (is_controller(c)) return nullptr;
    for (GameObject* g = &c.object(); g; g = g->parent())
        for (Rigidbody* rb : g->get_components<Rigidbody>())
            if (rb->impl()->in_world) return rb;
    return nullptr;
}

int layer_group(const Collider& c) { return static_cast<int>(layer_bit(c.object().layer())); }

// Keeps the order of what remains, since a collider's place in a body's list is also its child
// index in the compound.
template <class T>
void erase_value(std::vector<T>& v, const T& x) {
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

void deliver_trigger(Collider& receiver, Collider& other) {
    auto send = [&](GameObject& g) {
        // Indexed, with the size read again each turn, because a callback may add or remove
        // components and would invalidate an iterator.
        for (size_t i = 0; i < g.components().size(); ++i) {
            Component* c = g.components()[i].get();
            if (c->active_and_enabled()) CallbackAccess::trigger_enter(*c, other);
        }
    };
    send(receiver.object());
    // The collider's own object hears first, then its hit_object if that is a different one, so
    // nobody is told twice.
    GameObject& h = receiver.hit_object();
    if (&h != &receiver.object()) send(h);
}

void deliver_collision(Collider& receiver, const Collision& hit) {
    auto send = [&](GameObject& g) {
        for (size_t i = 0; i < g.components().size(); ++i) {
            Component* c = g.components()[i].get();
            if (c->active_and_enabled()) CallbackAccess::collision_enter(*c, hit);
        }
    };
    send(receiver.object());
    GameObject& h = receiver.hit_object();
    if (&h != &receiver.object()) send(h);
}

// The solver has already changed the velocities by the time contacts are delivered, so callbacks
// get the speeds that apply_drag stored before the step. A collider without a body counts as
// still.
Vec3 velocity_before_step(const Collider& c) {
    Rigidbody* rb = c.attached_rigidbody();
    return rb ? rb->impl()->velocity_before_step : Vec3(0.f);
}

// Trigger enters first, then contacts; a callback may remove either side of a later pair.
void deliver(const std::vector<PhysicsWorld::Impl::Enter>& enters,
             const std::vector<PhysicsWorld::Impl::Touch>& touches) {
    for (auto& [a, b] : enters) {
        if (a && b) deliver_trigger(*a, *b);
        if (a && b) deliver_trigger(*b, *a);
    }
    for (const PhysicsWorld::Impl::Touch& t : touches) {
        Collider* a = t.a.get();
        Collider* b = t.b.get();
        if (!a || !b) continue;
        // Read once before either callback, so both sides are told of the same impact. Each
        // receives the other's velocity minus its own: if a moves at 5 along x into a resting b, a
        // gets -5 and b gets +5.
        Vec3 va = velocity_before_step(*a), vb = velocity_before_step(*b);
        Collision to_a{b,       b->hit_object(), b->attached_rigidbody(),
                       t.point, t.normal_on_b,   vb - va};
        deliver_collision(*a, to_a);
        // The callbacks on a's side may have destroyed either collider, so both handles are asked
        // again before b is told.
        if ((a = t.a.get()) == nullptr || (b = t.b.get()) == nullptr) continue;
        Collision to_b{a,       a->hit_object(), a->attached_rigidbody(),
                       t.point, -t.normal_on_b,  va - vb};
        deliver_collision(*b, to_b);
    }
}

}  // namespace

PhysicsWorld::Impl::Impl() {
    world.setGravity(btVector3(0.f, -9.81f, 0.f));
    world.getPairCache()->setOverlapFilterCallback(&pair_filter);
    // Placed colliders sleep; we refresh their bounds ourselves when they are moved.
    world.setForceUpdateAllAabbs(false);
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() {
    // Whatever is still registered lets go of the engine before it goes.
    for (Rigidbody* b : std::vector<Rigidbody*>(impl_->bodies)) {
        impl_->world.removeRigidBody(b->impl()->body.get());
        b->impl()->in_world = false;
        b->impl()->world = nullptr;
    }
    for (Collider* c : std::vector<Collider*>(impl_->colliders)) {
        if (c->impl()->object) impl_->world.removeCollisionObject(c->impl()->object.get());
        c->object().watch_placement(-1);
        c->impl()->world = nullptr;
        c->impl()->body = nullptr;
    }
}

PhysicsWorld* PhysicsWorld::of(Runtime& rt) { return rt.service<PhysicsWorld>(); }

void PhysicsWorld::set_gravity(Vec3 g) {
    gravity_ = g;
    impl_->world.setGravity(to_bt(g));
    for (Rigidbody* b : impl_->bodies)
        if (b->use_gravity) b->impl()->body->setGravity(to_bt(g));
}

// Goes up whenever a collider or body is registered or removed, so a caller can compare two
// readings to learn whether the set has changed. Moves and layer changes do not count.
uint64_t PhysicsWorld::membership() const { return impl_->membership; }

// ---- registration ------------------------------------------------------------------------

namespace {

// Gives a collider without a body its own engine object: kinematic for a character controller,
// static for anything else. The collider must already have its shape, and keeps ownership of both;
// the engine only points at them.
void add_own_object(PhysicsWorld::Impl& w, Collider& c) {
    auto& ci = *c.impl();
    ci.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *ci.object;
    o.setCollisionShape(ci.shape.get());
    o.setWorldTransform(collider_world_transform(c));
    int flags = is_controller(c) ? btCollisionObject::CF_KINEMATIC_OBJECT
                                 : btCollisionObject::CF_STATIC_OBJECT;
    // Triggers push nothing, and contacts_begun skips objects with this flag, so they are reported
    // through trigger_enters instead.
    if (c.is_trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    o.setActivationState(is_controller(c) ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    o.setUserPointer(&c);
    // The index tells collider_of which type the user pointer has, so the two must be set
    // together.
    o.setUserIndex(kOwnerCollider);
    w.world.addCollisionObject(&o, layer_group(c), -1);
    // Noting the stamp now keeps the next sync_placements from placing the object a second time.
    ci.stamp = c.object().placement_stamp();
}

void remove_own_object(PhysicsWorld::Impl& w, Collider& c) {
    if (!c.impl()->object) return;
    w.world.removeCollisionObject(c.impl()->object.get());
    c.impl()->object.reset();
}

// The collider's placement as seen from the body: with no rotation, a body at x = 10 and a
// collider at x = 12 give an offset of 2. Scale is left out here because it is built into the
// shape.
btTransform child_transform(const Rigidbody& b, const Collider& c) {
    const GameObject& o = b.object();
    return to_bt(o.position(), o.rotation()).inverse() * collider_world_transform(c);
}

// Rebuilds the body's compound shape and engine body from its collider list, keeping its
// motion.
void rebuild_body(PhysicsWorld::Impl& w, Rigidbody& b) {
    auto& bi = *b.impl();
    btVector3 v(0, 0, 0), av(0, 0, 0);
    // Only an existing engine body has motion to carry over; a body that has just been added
    // starts at rest.
    if (bi.body) {
        v = bi.body->getLinearVelocity();
        av = bi.body->getAngularVelocity();
        if (bi.in_world) w.world.removeRigidBody(bi.body.get());
    }
    // The old body points at the old compound, so it is destroyed before the compound is replaced.
    bi.body.reset();
    bi.compound = std::make_unique<btCompoundShape>();
    int group = 0;
    for (size_t i = 0; i < bi.colliders.size(); ++i) {
        Collider& c = *bi.colliders[i];
        // The child index must equal the position in the list, as collider_of uses it to get from
        // an engine hit back to the collider.
        c.impl()->child_index = static_cast<int>(i);
        c.impl()->body = &b;
        c.impl()->stamp = c.object().placement_stamp();
        bi.compound->addChildShape(child_transform(b, c), c.impl()->shape.get());
        // One engine body has one group, so it carries the layer bits of all its colliders
        // together.
        group |= layer_group(c);
    }
    // A body without colliders still falls, but touches nothing and no query sees it.
    static btSphereShape placeholder(0.01f);
    bool empty = bi.colliders.empty();
    if (empty) bi.compound->addChildShape(btTransform::getIdentity(), &placeholder);

    // Bullet takes a mass of zero to mean immovable, so such a body is run as kinematic whatever
    // its is_kinematic field says.
    const bool dynamic = !b.is_kinematic && b.mass > 0.f;
    btVector3 inertia(0, 0, 0);
    if (dynamic) bi.compound->calculateLocalInertia(b.mass, inertia);
    // The null argument is the motion state. Placements are exchanged by sync_placements and
    // write_back instead, so the engine never moves an object by itself.
    btRigidBody::btRigidBodyConstructionInfo info(dynamic ? b.mass : 0.f, nullptr,
                                                  bi.compound.get(), inertia);
    info.m_startWorldTransform = to_bt(b.object().position(), b.object().rotation());
    info.m_linearDamping = 0.f;  // drag is ours, see fixed_step
    info.m_angularDamping = 0.f;
    bi.body = std::make_unique<btRigidBody>(info);
    btRigidBody& body = *bi.body;
    body.setUserPointer(&b);
    body.setUserIndex(kOwnerBody);
    if (!dynamic) {
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setActivationState(DISABLE_DEACTIVATION);
    } else {
        body.setLinearVelocity(v);
        body.setAngularVelocity(av);
        // Fast projectiles must not tunnel through thin walls between steps.
        btVector3 c;
        btScalar r;
        bi.compound->getBoundingSphere(c, r);
        // A body that moves further than half its bounding radius in one step is swept with a
        // slightly smaller sphere. With a radius of 0.5, a move of more than 0.25 is swept with a
        // sphere of 0.2.
        body.setCcdMotionThreshold(r * 0.5f);
        body.setCcdSweptSphereRadius(r * 0.4f);
    }
    if (empty)
        body.setCollisionFlags(body.getCollisionFlags() |
                               btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // A mask of 0 shares no bit with any group, so an empty body pairs with nothing, while -1 has
    // every bit set.
    w.world.addRigidBody(&body, group, empty ? 0 : -1);
    // Must follow addRigidBody, which gives the body the world's gravity and would undo a
    // use_gravity that is off.
    body.setGravity(b.use_gravity ? w.world.getGravity() : btVector3(0, 0, 0));
    bi.in_world = true;
    bi.stamp = b.object().placement_stamp();
}

void attach(PhysicsWorld::Impl& w, Rigidbody& b, Collider& c) {
    // The collider's own object leaves first, or the same shape would be in the world twice.
    remove_own_object(w, c);
    b.impl()->colliders.push_back(&c);
    rebuild_body(w, b);
}

// Leaves the collider with neither a body nor an object of its own; the caller must place it, hand
// it to another body or drop it. The rebuild renumbers the children that remain.
void detach(PhysicsWorld::Impl& w, Rigidbody& b, Collider& c) {
    erase_value(b.impl()->colliders, &c);
    c.impl()->body = nullptr;
    c.impl()->child_index = -1;
    rebuild_body(w, b);
}

void place(PhysicsWorld::Impl& w, Collider& c) {
    if (Rigidbody* rb = nearest_body(c))
        attach(w, *rb, c);
    else
        add_own_object(w, c);
}

}  // namespace

void PhysicsWorld::add_collider(Collider& c) {
    auto& ci = *c.impl();
    if (ci.world) return;
    Vec3 scale = c.object().lossy_scale();
    ci.shape = make_shape(c, scale, ci);
    if (!ci.shape) return;
    ci.world = this;
    ci.shape_scale = scale;
    impl_->runtime = &c.runtime();
    ci.index = impl_->colliders.size();
    impl_->colliders.push_back(&c);
    ++impl_->membership;
    c.object().watch_placement(1);
    place(*impl_, c);
}

void PhysicsWorld::remove_collider(Collider& c) {
    auto& ci = *c.impl();
    if (ci.world != this) return;
    if (ci.body)
        detach(*impl_, *ci.body, c);
    else
        remove_own_object(*impl_, c);
    // Swap-remove: a scene with thousands of colliders unloads in linear time.
    auto& list = impl_->colliders;
    list[ci.index] = list.back();
    list[ci.index]->impl()->index = ci.index;
    list.pop_back();
    ++impl_->membership;
    c.object().watch_placement(-1);
    ci.world = nullptr;
    ci.shape.reset();
    ci.mesh_array.reset();
    // Re-enabled later, it enters its contacts again.
    impl_->touching.forget(c.order());
    impl_->overlapping.forget(c.order());
}

void PhysicsWorld::add_body(Rigidbody& b) {
    auto& bi = *b.impl();
    if (bi.world) return;
    bi.world = this;
    impl_->runtime = &b.runtime();
    bi.colliders.clear();
    // Colliders in the body's subtree join it, unless a nearer body holds them.
    std::vector<GameObject*> todo{&b.object()};
    while (!todo.empty()) {
        GameObject* g = todo.back();
        todo.pop_back();
        if (g != &b.object()) {
            bool own_body = false;
            for (Rigidbody* other : g->get_components<Rigidbody>())
                own_body |= other->impl()->in_world;
            // Leaving here also skips the children, since whatever lies below a nearer body
            // belongs to that body or to one nearer still.
            if (own_body) continue;
        }
        for (Collider* c : g->get_components<Collider>()) {
            auto& ci = *c->impl();
            // Colliders not registered yet are passed over; when they are added, place finds this
            // body by walking up.
            if (ci.world != this || is_controller(*c)) continue;
            // A collider held until now by a body further up is taken out of it, which rebuilds
            // that body without the collider.
            if (ci.body)
                detach(*impl_, *ci.body, *c);
            else
                remove_own_object(*impl_, *c);
            bi.colliders.push_back(c);
        }
        for (GameObject* child : g->children()) todo.push_back(child);
    }
    impl_->bodies.push_back(&b);
    ++impl_->membership;
    // Comes last, as it turns the gathered list into the compound and sets each collider's body,
    // child index and stamp.
    rebuild_body(*impl_, b);
}

void PhysicsWorld::remove_body(Rigidbody& b) {
    auto& bi = *b.impl();
    if (bi.world != this) return;
    if (bi.in_world) impl_->world.removeRigidBody(bi.body.get());
    // Must be cleared before the colliders are placed again below, or nearest_body would find this
    // body and attach them right back to it.
    bi.in_world = false;
    bi.world = nullptr;
    erase_value(impl_->bodies, &b);
    ++impl_->membership;
    std::vector<Collider*> freed = std::move(bi.colliders);
    bi.colliders.clear();
    bi.body.reset();
    bi.compound.reset();
    // Each freed collider joins the next body up the tree, or gets an object of its own if there
    // is none.
    for (Collider* c : freed) {
        c->impl()->body = nullptr;
        c->impl()->child_index = -1;
        place(*impl_, *c);
    }
}

void PhysicsWorld::layer_changed(GameObject& obj) {
    for (Collider* c : obj.get_components<Collider>()) {
        auto& ci = *c->impl();
        if (ci.world != this) continue;
        // A collider with its own object only needs its group changed in place. A body's group
        // combines the bits of several colliders, so it has to be gathered again by a rebuild.
        if (ci.object && ci.object->getBroadphaseHandle())
            ci.object->getBroadphaseHandle()->m_collisionFilterGroup = layer_group(*c);
        else if (ci.body)
            rebuild_body(*impl_, *ci.body);
    }
}

// ---- placement sync ----------------------------------------------------------------------

namespace {

// Above this squared extent the engine takes a kinematic object out of the world as broken
// when its bounds are updated; it keeps static ones.
constexpr btScalar kMaxKinematicExtent2 = 1e12f;

// A placed collider that moves is kinematic to the engine, which assumes static objects stay
// put. It keeps sleeping, as it did when static: the engine then leaves its bounds to the
// sync and does not wake the bodies it touches, so contacts come out as before.
void mark_moving(btCollisionObject& o) {
    const int flags = o.getCollisionFlags();
    if (!(flags & btCollisionObject::CF_STATIC_OBJECT)) return;
    btVector3 mn, mx;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), mn, mx);
    if ((mx - mn).length2() >= kMaxKinematicExtent2) return;
    o.setCollisionFlags((flags & ~btCollisionObject::CF_STATIC_OBJECT) |
                        btCollisionObject::CF_KINEMATIC_OBJECT);
}

}  // namespace

const std::vector<Collider*>& PhysicsWorld::Impl::gather_moved() {
    moved.clear();
    // When more objects moved than there are colliders, checking every collider is quicker
    // than walking below each of them.
    if (runtime->watched_moves().size() >= colliders.size()) {
        runtime->clear_watched_moves();
        return colliders;
    }
    for (ObjRef r : runtime->watched_moves()) {
        if (GameObject* g = r.get()) walk.push_back(g);
        // Only the parts that carry watches, each object's own colliders where it has any.
        while (!walk.empty()) {
            const GameObject* o = walk.back();
            walk.pop_back();
            uint32_t own = o->placement_watches();
            for (const GameObject* child : o->children()) {
                if (own == 0) break;  // the rest carry none
                if (child->placement_watches() == 0) continue;
                own -= child->placement_watches();
                walk.push_back(child);
            }
            if (own == 0) continue;
            for (const auto& comp : o->components()) {
                auto* c = component_as<Collider>(comp.get());
                if (!c || c->impl()->world == nullptr || c->impl()->listed) continue;
                if (&c->impl()->world->impl() != this) continue;
                c->impl()->listed = true;
                moved.push_back(c);
            }
        }
    }
    runtime->clear_watched_moves();
    // The engine's bookkeeping depends on the order of updates: the same as the list's. When
    // much of the list moved, picking them out of it in order is quicker than sorting.
    if (moved.size() * 4 > colliders.size()) {
        moved.clear();
        for (Collider* c : colliders)
            if (c->impl()->listed) moved.push_back(c);
    } else {
        std::sort(moved.begin(), moved.end(), [](const Collider* a, const Collider* b) {
            return a->impl()->index < b->impl()->index;
        });
    }
    for (Collider* c : moved) c->impl()->listed = false;
    return moved;
}

void PhysicsWorld::Impl::sync_placements() {
    if (!runtime) return;  // nothing joined yet
    const uint64_t epoch = runtime->placement_epoch();
    if (epoch == synced_epoch) return;
    for (Collider* c : gather_moved()) {
        auto& ci = *c->impl();
        if (!ci.object) continue;
        uint64_t stamp = c->object().placement_stamp();
        if (stamp == ci.stamp) continue;
        ci.stamp = stamp;
        const bool placed = !is_controller(*c);
        Vec3 scale = c->object().lossy_scale();
        if (scale != ci.shape_scale) {
            // A new size needs a new shape.
            world.removeCollisionObject(ci.object.get());
            ci.shape = make_shape(*c, scale, ci);
            ci.shape_scale = scale;
            if (!ci.shape) {
                ci.object.reset();
                continue;
            }
            ci.object->setCollisionShape(ci.shape.get());
            ci.object->setWorldTransform(collider_world_transform(*c));
            if (placed) mark_moving(*ci.object);
            world.addCollisionObject(ci.object.get(), layer_group(*c), -1);
            continue;
        }
        ci.object->setWorldTransform(collider_world_transform(*c));
        if (placed) mark_moving(*ci.object);
        world.updateSingleAabb(ci.object.get());
    }
    for (Rigidbody* b : bodies) {
        auto& bi = *b->impl();
        uint64_t stamp = b->object().placement_stamp();
        bool moved_children = false;
        for (Collider* c : bi.colliders) {
            if (&c->object() == &b->object()) continue;
            uint64_t cs = c->object().placement_stamp();
            if (cs != c->impl()->stamp && cs > stamp) {
                // The collider moved inside the body, not only with it.
                bi.compound->updateChildTransform(c->impl()->child_index, child_transform(*b, *c),
                                                  false);
                moved_children = true;
            }
            c->impl()->stamp = cs;
        }
        if (moved_children) bi.compound->recalculateLocalAabb();
        if (stamp == bi.stamp && !moved_children) continue;
        bi.stamp = stamp;
        btTransform t = to_bt(b->object().position(), b->object().rotation());
        bi.body->setWorldTransform(t);
        bi.body->setInterpolationWorldTransform(t);
        bi.body->activate(true);
        world.updateSingleAabb(bi.body.get());
    }
    synced_epoch = epoch;
}

// ---- the step ----------------------------------------------------------------------------

void PhysicsWorld::fixed_step(Runtime& rt, float step) {
    Impl& w = *impl_;
    w.runtime = &rt;
    w.sync_placements();
    w.apply_drag(step);
    w.step_engine(step);
    w.write_back();
    // Gathered first and delivered after, so callbacks that move or remove objects cannot
    // change what this step found.
    w.contacts_begun();
    w.trigger_enters();
    deliver(w.enters_begun, w.touches_begun);
}

void PhysicsWorld::Impl::apply_drag(float step) {
    for (Rigidbody* b : bodies) {
        btRigidBody& body = *b->impl()->body;
        // Stored ahead of the early exit so that kinematic bodies have a value too, and ahead of
        // the drag so that callbacks see the undamped speed.
        b->impl()->velocity_before_step = to_vec(body.getLinearVelocity());
        if (body.isStaticOrKinematicObject()) continue;
        // Dividing by 1 + drag * step can slow a body but not turn it round, however large the
        // drag. A drag of 2 with a step of 0.02 keeps about 96 percent.
        body.setLinearVelocity(body.getLinearVelocity() * (1.f / (1.f + b->drag * step)));
        body.setAngularVelocity(body.getAngularVelocity() * (1.f / (1.f + b->angular_drag * step)));
    }
}

void PhysicsWorld::Impl::step_engine(float step) {
    // Zero substeps makes Bullet advance by exactly the given time, with no clock of its own and
    // no leftover to interpolate; the caller already runs at a fixed step.
    world.stepSimulation(step, 0, step);
    // Objects that stay put move into the broadphase's fixed tree one at a time, which leaves
    // it loose after a level loads. Ray casts walk it, so it is rebuilt whole when it grows.
    btDbvt& fixed = broadphase.m_sets[btDbvtBroadphase::FIXED_SET];
    // If the tree has shrunk, growth is counted from the smaller size. A tree built with 1000
    // leaves is rebuilt at 1250, and one built with 100 at 164, because the growth needed is at
    // least 64.
    fixed_tree_built = std::min(fixed_tree_built, fixed.m_leaves);
    if (fixed.m_leaves >= fixed_tree_built + std::max(64, fixed_tree_built / 4)) {
        fixed.optimizeTopDown();
        broadphase.m_fixedleft = 0;  // which also ends the engine's gradual re-sorting of it
        fixed_tree_built = fixed.m_leaves;
    }
}

void PhysicsWorld::Impl::write_back() {
    for (Rigidbody* b : bodies) {
        btRigidBody& body = *b->impl()->body;
        // Kinematic bodies are placed by code and sleeping ones have not moved, so writing them
        // would only mark their objects as changed.
        if (body.isStaticOrKinematicObject() || !body.isActive()) continue;
        const btTransform& t = body.getWorldTransform();
        b->object().set_position_and_rotation(to_vec(t.getOrigin()), to_quat(t.getRotation()));
        // The write above changed the stamps itself. Taking them over keeps the next sync from
        // mistaking the engine's own motion for a move by code and waking the body.
        b->impl()->stamp = b->object().placement_stamp();
        for (Collider* c : b->impl()->colliders) c->impl()->stamp = c->object().placement_stamp();
    }
    // Callbacks run after this, so whatever they move raises the epoch again and is picked up by
    // the next sync.
    synced_epoch = runtime->placement_epoch();
}

void PhysicsWorld::Impl::contacts_begun() {
    std::vector<Touch>& touches = touches_begun;
    PairSet& now = pairs_now;
    touches.clear();
    now.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        if (!o0->hasContactResponse() || !o1->hasContactResponse()) continue;
        const btManifoldPoint* deepest = nullptr;
        for (int p = 0; p < m->getNumContacts(); ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            if (pt.getDistance() <= kTouching &&
                (!deepest || pt.getDistance() < deepest->getDistance()))
                deepest = &pt;
        }
        if (!deepest) continue;
        Collider* c0 = collider_of(o0, deepest->m_index0);
        Collider* c1 = collider_of(o1, deepest->m_index1);
        if (!c0 || !c1 || c0->object().removal_pending() || c1->object().removal_pending())
            continue;
        Pair key = std::minmax(c0->order(), c1->order());
        if (!now.insert(key)) continue;
        if (!touching.contains(key))
            touches.push_back({c0, c1, to_vec(deepest->getPositionWorldOnB()),
                               to_vec(deepest->m_normalWorldOnB)});
    }
    touching.swap(now);
}

void PhysicsWorld::Impl::trigger_enters() {
    // At least one side must move (a body or a character controller): two placed objects
    // never trigger each other.
    std::vector<Enter>& enters = enters_begun;
    PairSet& now = pairs_now;
    enters.clear();
    now.clear();
    // Where the moving things are in the broadphase. The engine's test of a placed trigger
    // meets only what its tree boxes reach, so a placed trigger none of these reach would
    // find nothing kept here.
    moving_boxes.clear();
    auto box_of = [&](const btCollisionObject& o) {
        if (const auto* p = static_cast<const btDbvtProxy*>(o.getBroadphaseHandle()))
            moving_boxes.push_back(p->leaf->volume);
    };
    for (Collider* c : colliders)
        if (is_controller(*c) && c->impl()->object) box_of(*c->impl()->object);
    for (Rigidbody* b : bodies)
        if (b->impl()->in_world) box_of(*b->impl()->body);
    auto reached = [&](const btCollisionObject& probe) {
        btVector3 lo, hi;
        probe.getCollisionShape()->getAabb(probe.getWorldTransform(), lo, hi);
        // Grown a little beyond the box the engine's test takes, to be sure.
        const btVector3 slack(kTriggerSlack, kTriggerSlack, kTriggerSlack);
        const btDbvtVolume box = btDbvtVolume::FromMM(lo - slack, hi + slack);
        return std::any_of(moving_boxes.begin(), moving_boxes.end(),
                           [&](const btDbvtVolume& m) { return Intersect(m, box); });
    };
    // Nothing here adds or removes colliders (callbacks come after), so the list is walked
    // in place.
    for (Collider* t : colliders) {
        if (!t->is_trigger || !queryable(*t, kAllLayers, TriggerHits::collide)) continue;
        const btCollisionObject* probe = t->impl()->object.get();
        if (probe && !reached(*probe)) continue;
        if (!probe && t->impl()->body) probe = t->impl()->body->impl()->body.get();
        if (!probe) continue;  // its shape could not be rebuilt: it is out of the world
        struct Overlaps final : btCollisionWorld::ContactResultCallback {
            const Impl* w;
            const btCollisionObject* probe;
            Collider* trigger;
            std::vector<Collider*>* found;
            btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* a, int,
                                     int ia, const btCollisionObjectWrapper* b, int,
                                     int ib) override {
                bool a_is_probe = a->getCollisionObject() == probe;
                Collider* mine = w->collider_of(probe, a_is_probe ? ia : ib);
                if (mine != trigger) return 0;  // another child of the trigger's body
                const btCollisionObject* other =
                    a_is_probe ? b->getCollisionObject() : a->getCollisionObject();
                if (Collider* c = w->collider_of(other, a_is_probe ? ib : ia)) found->push_back(c);
                return 0;
            }
        } cb;
        cb.w = this;
        cb.probe = probe;
        cb.trigger = t;
        cb.found = &overlaps_found;
        overlaps_found.clear();
        world.contactTest(const_cast<btCollisionObject*>(probe), cb);
        for (Collider* other : overlaps_found) {
            if (other == t) continue;
            // Parts of one body do not trigger each other.
            if (t->attached_rigidbody() && other->attached_rigidbody() == t->attached_rigidbody())
                continue;
            if (!queryable(*other, kAllLayers, TriggerHits::collide)) continue;
            if (!is_moving(*t) && !is_moving(*other)) continue;
            Pair key = std::minmax(t->order(), other->order());
            if (!now.insert(key)) continue;
            if (!overlapping.contains(key)) enters.emplace_back(t, other);
        }
    }
    overlapping.swap(now);
}

// ---- what hits belong to -----------------------------------------------------------------

Collider* PhysicsWorld::Impl::collider_of(const btCollisionObject* obj, int child_index) const {
    if (!obj) return nullptr;
    if (obj->getUserIndex() == kOwnerCollider) return static_cast<Collider*>(obj->getUserPointer());
    if (obj->getUserIndex() == kOwnerBody) {
        auto* b = static_cast<Rigidbody*>(obj->getUserPointer());
        const auto& list = b->impl()->colliders;
        // The range check also covers the placeholder sphere of a body without colliders: it is
        // child 0 of an empty list, so it belongs to nobody.
        if (child_index >= 0 && static_cast<size_t>(child_index) < list.size())
            return list[static_cast<size_t>(child_index)];
    }
    return nullptr;
}

// Shared rule for whether a collider can be found at all: its object is active and not about to be
// removed, the collider is enabled, its trigger setting is accepted and its layer is in the mask.
bool PhysicsWorld::Impl::queryable(const Collider& c, LayerMask layers, TriggerHits triggers) {
    const GameObject& o = c.object();
    if (o.removal_pending() || !o.active_in_hierarchy() || !c.enabled()) return false;
    if (c.is_trigger && triggers == TriggerHits::ignore) return false;
    return (layer_bit(o.layer()) & layers) != 0;
}

}  // namespace sp
