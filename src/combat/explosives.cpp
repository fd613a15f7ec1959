#include "combat/explosives.h"

#include "combat/zones.h"
#include "core/runtime.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"

namespace sp {

namespace {

// Whatever a body zone's hit points, a blast reaching it kills it.
constexpr int32_t kBlastDamage = 10000;
constexpr float kBlastUpwardsModifier = 1.f;
constexpr float kDebrisUpwardsModifier = 0.f;
// Every piece is an object with a body of its own for five seconds.
constexpr int32_t kMaxPieces = 1000;

}  // namespace

// ---- Explosive -----------------------------------------------------------------------------

void Explosive::Detonate() {
    // The weapon, the missile and a collision may all ask within one frame; the object is
    // only removed at the end of it.
    if (detonated_) return;
    detonated_ = true;

    Runtime& rt = runtime();
    const Vec3 centre = object().position();
    // One marker for the blast, however many zones it reached.
    hit_feedback::Shot shot = hit_feedback::Shot::none;
    for (Collider* c : physics::overlap_sphere(centre, blastRadius, kAllLayers)) {
        // Only the collider's own object counts, not its body's or its parents'.
        GameObject& hit = c->object();
        // Head zones and destructible objects are left to direct hits.
        if (Health* zone = hit.get_component<Health>())
            shot = hit_feedback::stronger(shot, zone->strike(kBlastDamage));
        if (Rigidbody* body = hit.get_component<Rigidbody>())
            body->add_explosion_force(static_cast<float>(force), centre, blastRadius,
                                      kBlastUpwardsModifier);
    }
    hit_feedback::enemy_hit(shot);
    if (const GameObject* fx = Effect.get()) rt.spawn(*fx, centre, identity_rotation());
    rt.destroy(object());
}

void Explosive::on_collision_enter(const Collision& /*contact*/) {
    if (detonation == Detonation::CollisionBased) Detonate();
}

void Explosive::describe(TypeBuilder<Explosive>& t) {
    t.field("detonation", &Explosive::detonation);
    t.field("Effect", &Explosive::Effect);
    t.field("lifeTime", &Explosive::lifeTime);
    t.field("force", &Explosive::force);
    t.field("damage", &Explosive::damage);
    t.field("blastRadius", &Explosive::blastRadius);
}

// ---- Explode -------------------------------------------------------------------------------

void Explode::start() {
    Runtime& rt = runtime();
    const Vec3 centre = object().position();
    if (const GameObject* piece_template = BlastPiece.get()) {
        Random& random = rt.random();
        for (int32_t i = 0; i < amount; ++i) {
            const float s = random.range(scale / 3.f, scale);
            // Whole offsets from -2 to 1 on each axis: the upper bound is excluded.
            const int px = random.range(-2, 2);
            const int py = random.range(-2, 2);
            const int pz = random.range(-2, 2);
            const Vec3 offset(static_cast<float>(px), static_cast<float>(py),
                              static_cast<float>(pz));
            GameObject& piece = rt.spawn(*piece_template, centre + offset, identity_rotation());
            piece.set_local_scale(Vec3(s));
            pieces.push_back(piece.ref());
            rt.destroy(piece, kPieceLifetime);
        }
    }
    for (const ObjRef& ref : pieces) {
        GameObject* piece = ref.get();
        if (!piece) continue;
        if (Rigidbody* body = piece->get_component<Rigidbody>())
            body->add_explosion_force(force, centre, kImpulseRadius, kDebrisUpwardsModifier);
    }
    rt.destroy(object(), lifetime);
}

void Explode::describe(TypeBuilder<Explode>& t) {
    t.field("BlastPiece", &Explode::BlastPiece);
    t.field("amount", &Explode::amount).range(0, kMaxPieces);
    t.field("scale", &Explode::scale);
    t.field("force", &Explode::force);
    t.field("lifetime", &Explode::lifetime);
}

// ---- DeathEffect ---------------------------------------------------------------------------

void DeathEffect::on_enable() {
    // The audio source is required scene data; without one the effect is silent.
    if (AudioSource* sound = get_component<AudioSource>()) sound->play();
    runtime().destroy(object(), kLifetime);
}

void DeathEffect::describe(TypeBuilder<DeathEffect>&) {}

}  // namespace sp
