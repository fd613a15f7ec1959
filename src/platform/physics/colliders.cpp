// Collider components: their shapes and their place in the physics world.

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/runtime.h"
#include "platform/physics/bullet_world.h"

namespace sp {

namespace {
// Construction order, starting at 1 and never reused. The increment is not atomic, so colliders
// must be constructed on one thread at a time.
uint64_t g_next_order = 1;

float max_abs(float a, float b) { return std::max(std::abs(a), std::abs(b)); }
}  // namespace

Collider::Collider() : impl_(std::make_unique<Impl>()), order_(g_next_order++) {}
Collider::~Collider() = default;

// Without a physics world for this runtime the collider just stays unregistered;
// CharacterController::move then applies its motion with no collision.
void Collider::on_enable() {
    if (PhysicsWorld* w = PhysicsWorld::of(runtime())) w->add_collider(*this);
}

void Collider::on_disable() {
    if (impl_->world) impl_->world->remove_collider(*this);
}

// Takes the collider out of its world and adds it again; a disabled one is only taken out.
void Collider::refresh() {
    if (impl_->world) impl_->world->remove_collider(*this);
    // Also a collider whose data could not make a shape before gets another try.
    if (active_and_enabled())
        if (PhysicsWorld* w = PhysicsWorld::of(runtime())) w->add_collider(*this);
}

Rigidbody* Collider::attached_rigidbody() const { return impl_->body; }

GameObject& Collider::hit_object() const { return impl_->body ? impl_->body->object() : object(); }

// Both corners stay at the world origin when the collider has neither a body's compound nor an
// object of its own. Placement comes from the Bullet objects, so a GameObject moved since they
// were last updated still gives its old bounds.
void Collider::world_bounds(Vec3& min, Vec3& max) const {
    btVector3 a(0, 0, 0), b(0, 0, 0);
    if (impl_->body && impl_->body->impl()->body && impl_->shape) {
        // The child transform is relative to the body, so it goes on the right. With an unrotated
        // body at x = 10 and a child at y = 1, a unit box spans x 9.5 to 10.5 and y 0.5 to 1.5.
        btTransform t = impl_->body->impl()->body->getWorldTransform() *
                        impl_->body->impl()->compound->getChildTransform(impl_->child_index);
        impl_->shape->getAabb(t, a, b);
    } else if (impl_->object) {
        impl_->object->getCollisionShape()->getAabb(impl_->object->getWorldTransform(), a, b);
    }
    min = to_vec(a);
    max = to_vec(b);
}

btTransform collider_world_transform(const Collider& c) {
    const GameObject& o = c.object();
    // A character controller's capsule stays upright whatever its object's rotation.
    if (is_controller(c)) return to_bt(o.transform_point(c.center), identity_rotation());
    return to_bt(o.transform_point(c.center), o.rotation());
}

// Builds the shape with the scale `s` baked in. Negative scale counts as positive, for meshes too.
// A null result means there is nothing to collide with. A mesh shape points into `impl`, which
// must therefore outlive it.
std::unique_ptr<btCollisionShape> make_shape(Collider& c, Vec3 s, Collider::Impl& impl) {
    s = glm::abs(s);
    if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
        Vec3 half = glm::abs(box->size * s) * 0.5f;
        auto shape = std::make_unique<btBoxShape>(to_bt(half));
        // Bullet keeps the margin inside the box's half extents, so the outer size is unchanged.
        // It has to stay below the thinnest half extent: a half of 0.5 gets 0.04, a half of 0.02
        // gets 0.01.
        shape->setMargin(std::min(0.04f, std::min({half.x, half.y, half.z}) * 0.5f));
        return shape;
    }
    if (auto* sphere = dynamic_cast<SphereCollider*>(&c)) {
        // A sphere cannot stretch, so the largest scale wins: radius 0.5 at scale (1, 3, 2)
        // becomes 1.5.
        return std::make_unique<btSphereShape>(std::abs(sphere->radius) *
                                               std::max({s.x, s.y, s.z}));
    }
    if (auto* cap = dynamic_cast<CapsuleCollider*>(&c)) {
        float r, h;
        switch (cap->direction) {
            case Axis::x:
                // The radius scales with the two axes across the capsule, the height with the one
                // along it. Bullet wants the length between the cap centres, so height 2 with
                // radius 0.5 passes 1. A height under 2r passes 0, leaving a sphere of radius r.
                r = std::abs(cap->radius) * max_abs(s.y, s.z);
                h = std::abs(cap->height) * s.x;
                return std::make_unique<btCapsuleShapeX>(r, std::max(h - 2 * r, 0.f));
            case Axis::z:
                r = std::abs(cap->radius) * max_abs(s.x, s.y);
                h = std::abs(cap->height) * s.z;
                return std::make_unique<btCapsuleShapeZ>(r, std::max(h - 2 * r, 0.f));
            case Axis::y:
            default:
                r = std::abs(cap->radius) * max_abs(s.x, s.z);
                h = std::abs(cap->height) * s.y;
                return std::make_unique<btCapsuleShape>(r, std::max(h - 2 * r, 0.f));
        }
    }
    if (auto* cc = dynamic_cast<CharacterController*>(&c)) {
        // Always along y, to match the upright transform from collider_world_transform; `move`
        // reads its radius and half height back from this shape.
        float r = std::abs(cc->radius) * max_abs(s.x, s.z);
        float h = std::abs(cc->height) * s.y;
        return std::make_unique<btCapsuleShape>(r, std::max(h - 2 * r, 0.f));
    }
    if (auto* mesh = dynamic_cast<MeshCollider*>(&c)) {
        const auto& v = mesh->vertices;
        const auto& t = mesh->triangles;
        const std::string who = "mesh collider on \"" + c.object().name() + "\"";
        // Both checks run before `impl` is touched, so a rejected mesh leaves the earlier arrays
        // as they were.
        if (t.empty() || t.size() % 3 != 0) {
            log::error(who, ": needs triangles as three vertex indices each, has ", t.size(),
                       " indices; it collides with nothing");
            return nullptr;
        }
        for (int32_t i : t) {
            // The negative test must come first, as the cast would turn -1 into a huge index.
            // Later readers, such as face_normal, index the vertices without checking again.
            if (i < 0 || static_cast<size_t>(i) >= v.size()) {
                log::error(who, ": triangle index ", i, " is not one of its ", v.size(),
                           " vertices; it collides with nothing");
                return nullptr;
            }
        }
        // Refilling may reallocate, so no shape built on the old arrays may still be in use here.
        impl.mesh_vertices.clear();
        for (Vec3 p : v) impl.mesh_vertices.push_back(p * s);
        impl.mesh_indices.assign(t.begin(), t.end());
        btIndexedMesh m;
        m.m_numTriangles = static_cast<int>(t.size() / 3);
        m.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(impl.mesh_indices.data());
        m.m_triangleIndexStride = 3 * sizeof(int);
        m.m_numVertices = static_cast<int>(impl.mesh_vertices.size());
        m.m_vertexBase = reinterpret_cast<const unsigned char*>(impl.mesh_vertices.data());
        static_assert(sizeof(Vec3) == 3 * sizeof(float), "the engine reads three floats a vertex");
        m.m_vertexStride = sizeof(Vec3);
        m.m_vertexType = PHY_FLOAT;
        impl.mesh_array = std::make_unique<btTriangleIndexVertexArray>();
        // This copies the descriptor `m` but not the arrays it points to; they must not be resized
        // while the shape lives.
        impl.mesh_array->addIndexedMesh(m, PHY_INTEGER);
        // The constructor builds its tree from the vertices at once, so they have to be complete
        // by now. The shape does not own `mesh_array`.
        return std::make_unique<btBvhTriangleMeshShape>(impl.mesh_array.get(), true);
    }
    log::error("collider on \"", c.object().name(), "\" has no shape the physics knows");
    return nullptr;
}

void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
    t.field("is_trigger", &BoxCollider::is_trigger);
    t.field("center", &BoxCollider::center);
    t.field("size", &BoxCollider::size);
}

void SphereCollider::describe(TypeBuilder<SphereCollider>& t) {
    t.field("is_trigger", &SphereCollider::is_trigger);
    t.field("center", &SphereCollider::center);
    t.field("radius", &SphereCollider::radius);
}

void CapsuleCollider::describe(TypeBuilder<CapsuleCollider>& t) {
    t.field("is_trigger", &CapsuleCollider::is_trigger);
    t.field("center", &CapsuleCollider::center);
    t.field("radius", &CapsuleCollider::radius);
    t.field("height", &CapsuleCollider::height);
    t.field("direction", &CapsuleCollider::direction);
}

void MeshCollider::describe(TypeBuilder<MeshCollider>& t) {
    t.field("is_trigger", &MeshCollider::is_trigger);
    t.field("center", &MeshCollider::center);
    t.field("vertices", &MeshCollider::vertices);
    t.field("triangles", &MeshCollider::triangles);
}

// Unlike the other colliders, is_trigger is not listed here.
void CharacterController::describe(TypeBuilder<CharacterController>& t) {
    t.field("center", &CharacterController::center);
    t.field("radius", &CharacterController::radius);
    t.field("height", &CharacterController::height);
    t.field("step_offset", &CharacterController::step_offset);
    t.field("slope_limit", &CharacterController::slope_limit);
    t.field("skin_width", &CharacterController::skin_width);
}

CharacterController::CharacterController() { impl()->controller = true; }
CharacterController::~CharacterController() = default;

void register_physics_components() {
    auto& r = TypeRegistry::global();
    r.add<BoxCollider>("BoxCollider");
    r.add<SphereCollider>("SphereCollider");
    r.add<CapsuleCollider>("CapsuleCollider");
    r.add<MeshCollider>("MeshCollider");
    r.add<CharacterController>("CharacterController");
    r.add<Rigidbody>("Rigidbody");
}

}  // namespace sp
