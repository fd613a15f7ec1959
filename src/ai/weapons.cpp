// The soldier's gun, its bullets and grenades, and its health.

#include <algorithm>
#include <cmath>

#include "ai/ai_internal.h"
#include "ai/hits.h"
#include "ai/impact_surface.h"
#include "ai/soldier_gun.h"
#include "ai/soldier_health.h"
#include "core/log.h"
#include "core/runtime.h"

namespace sp {

namespace {

SoldierBehaviour* behaviour_of(const Component& c) {
    return ai::find_up<SoldierBehaviour>(&c.object());
}

Damageable* damageable_on(GameObject* obj) {
    if (!obj) return nullptr;
    for (const auto& c : obj->components())
        if (auto* d = component_as<Damageable>(c.get()); d && c->active_and_enabled()) return d;
    return nullptr;
}

// Looks on the collider's own object and then on the body the hit reports, the same two places
// apply_hit() searches, so a trigger that stops a bullet is one that can also take its damage.
bool has_damageable(const RayHit& hit) {
    return damageable_on(&hit.collider->object()) || damageable_on(hit.hit_object());
}

}  // namespace

// ---- health ------------------------------------------------------------------------------

void SoldierHealth::damage(float amount) {
    // Written as a negated test so that NaN is refused along with zero and negative amounts; none
    // of them count as a hit or cause a flinch.
    if (!(amount > 0.f)) return;
    health = std::max(0.f, health - amount);
    ++hits_;
    if (SoldierBehaviour* b = behaviour_of(*this)) b->flinch();
}

void SoldierHealth::describe(TypeBuilder<SoldierHealth>& t) {
    t.field("health", &SoldierHealth::health);
}

// ---- gun ---------------------------------------------------------------------------------

bool SoldierGun::ready() const {
    // The small slack matters because 0.1f widened to double is slightly more than 0.1: without
    // it, a step landing exactly on the interval would be refused and the shot would slip to the
    // next step.
    return active_and_enabled() &&
           runtime().time().time_exact() - last_shot_ >= static_cast<double>(fire_rate) - 1e-6;
}

Vec3 SoldierGun::muzzle_position() const {
    if (GameObject* m = muzzle.get()) return m->position();
    if (SoldierBehaviour* b = behaviour_of(*this)) return b->eye();
    return object().position() + kUp * 1.6f;
}

bool SoldierGun::fire_at(Vec3 point) {
    if (!ready() || !projectile) return false;
    const Vec3 from = muzzle_position();
    Vec3 dir = normalized_or_zero(point - from);
    if (dir == Vec3(0.f)) return false;
    dir = ai::scatter(dir, spread, runtime().random());
    last_shot_ = runtime().time().time_exact();
    ++shots_;
    GameObject& shot = runtime().spawn(*projectile.get(), from, look_rotation(dir));
    // Switched off and on, its effects start over (their fading hides it again).
    if (GameObject* f = flash.get()) {
        f->set_active(false);
        f->set_active(true);
    }
    if (auto* bullet = shot.get_component<EnemyBullet>()) {
        bullet->shooter = ai::soldier_of(object()).ref();
        if (SoldierBehaviour* b = behaviour_of(*this)) bullet->side = b->side;
    }
    return true;
}

bool SoldierGun::throw_grenade(Vec3 point) {
    if (!active_and_enabled() || !grenade) return false;
    SoldierBehaviour* b = behaviour_of(*this);
    const Vec3 eye = b ? b->eye() : object().position() + kUp * 1.6f;
    Vec3 ahead = normalized_or_zero(Vec3(point.x - eye.x, 0.f, point.z - eye.z));
    if (ahead == Vec3(0.f)) ahead = object().forward();
    // Released over the head and in front, clear of the thrower's own body.
    const Vec3 from = eye + ahead * 0.6f + kUp * 0.3f;
    const Vec3 d = point - from;
    // Flight time grows with the square root of the horizontal range. With the default 1.2 s, 12 m
    // takes 1.2 s, 3 m is clamped to 0.72 s and 48 m to 1.92 s. The lower bounds keep the flight
    // at 0.12 s or more, so the division below never meets zero.
    const float range = std::sqrt(d.x * d.x + d.z * d.z);
    const float flight =
        std::max(0.2f, grenade_flight_time) * std::clamp(std::sqrt(range / 12.f), 0.6f, 1.6f);
    // Solves d = v * t + g * t * t / 2 for v. With a gravity of 10 downwards, a level 12 m throw
    // lasting 1.2 s leaves at 10 m/s ahead and 6 m/s up.
    const Vec3 launch = (d - 0.5f * physics::gravity() * flight * flight) / flight;

    GameObject& g = runtime().spawn(*grenade.get(), from, look_rotation(ahead));
    ++grenades_;
    if (auto* eg = g.get_component<EnemyGrenade>()) eg->side = b ? b->side : Side::enemy;
    if (auto* rb = g.get_component<Rigidbody>()) {
        // Clears any velocity the spawned body has, which would otherwise add to the throw.
        // Scaling the impulse by the mass then makes the change in velocity equal `launch`,
        // however heavy the grenade is.
        rb->set_velocity(Vec3(0.f));
        rb->add_force(launch * rb->mass, ForceMode::impulse);
    } else {
        log::warn("grenade \"", g.name(), "\" has no Rigidbody and drops where it is thrown");
    }
    return true;
}

void SoldierGun::describe(TypeBuilder<SoldierGun>& t) {
    t.field("projectile", &SoldierGun::projectile);
    t.field("grenade", &SoldierGun::grenade);
    t.field("muzzle", &SoldierGun::muzzle);
    t.field("flash", &SoldierGun::flash);
    t.field("fire_rate", &SoldierGun::fire_rate);
    t.field("spread", &SoldierGun::spread);
    t.field("grenade_flight_time", &SoldierGun::grenade_flight_time);
}

// ---- bullet ------------------------------------------------------------------------------

void EnemyBullet::start() {
    born_ = runtime().time().time_exact();
    at_ = fired_from_ = object().position();
}

Vec3 EnemyBullet::origin() const {
    // The shooter where it stands now; a shooter gone since, the muzzle the bullet left.
    if (const GameObject* s = shooter.get()) return s->position();
    return fired_from_;
}

void EnemyBullet::update() {
    // The object follows the flight once a frame: moving it between the soldiers' ray casts of
    // one step would make the physics world catch up with every bullet separately.
    if (!done_ && object().position() != at_) object().set_position(at_);
}

void EnemyBullet::fixed_update() {
    if (done_) return;
    Runtime& rt = runtime();
    if (rt.time().time_exact() - born_ >= static_cast<double>(max_life) - 1e-6) {
        done_ = true;
        rt.destroy(object());
        return;
    }
    // The flight runs on at_, not on the object's position, which lags behind until update(). At
    // 45 m/s and a 0.02 s step, each cast covers 0.9 m and the next one starts where it ended.
    const Vec3 from = at_;
    const Vec3 dir = object().forward();
    const float length = speed * rt.time().fixed_delta_time();
    const GameObject* own = shooter.get();
    // Triggers stop a bullet only when they can take it (hit zones); others are zones.
    RayHit hit = ai::cast_through(from, dir, length, TriggerHits::collide, [&](const RayHit& h) {
        if (ai::hit_on(h, own) || ai::hit_on(h, &object())) return true;
        return h.collider->is_trigger && !has_damageable(h);
    });
    if (!hit) {
        at_ = from + dir * length;
        return;
    }
    at_ = hit.point;
    // update() leaves finished bullets alone, so the object has to be moved to the hit point here.
    object().set_position(hit.point);
    done_ = true;
    apply_hit(hit);
    rt.destroy(object());
}

const TemplateRef& EnemyBullet::impact_for(ImpactSurface surface) const {
    return ImpactEffects{impact_effect, sparks_effect, splinters_effect, mist_effect}.for_surface(
        surface);
}

void EnemyBullet::apply_hit(const RayHit& hit) {
    Runtime& rt = runtime();
    GameObject* part = &hit.collider->object();
    GameObject* body = hit.hit_object();
    if (const GameObject* fx = impact_for(impact_surface_of(part, body)).get())
        rt.spawn(*fx, hit.point,
                 look_rotation(hit.normal == Vec3(0.f) ? -object().forward() : hit.normal));

    if (side == Side::enemy && body && body->compare_tag("Player"))
        combat_events::player_hit(origin());

    SoldierHealth* health = ai::find_up<SoldierHealth>(part);
    if (!health) health = ai::find_up<SoldierHealth>(body);
    if (health) {
        SoldierBehaviour* victim = behaviour_of(*health);
        if (!victim || victim->side != side) {
            health->damage(damage);
            if (victim && shooter) victim->alert_to(*shooter.get());
        }
    }

    // Allies' shots reach the game's hit zones; enemies reach the player only as hits above.
    if (side == Side::ally) {
        Damageable* d = damageable_on(part);
        if (!d) d = damageable_on(body);
        if (d) d->take_damage(static_cast<int32_t>(std::lround(damage)), shooter.get());
    }
}

void EnemyBullet::describe(TypeBuilder<EnemyBullet>& t) {
    t.field("speed", &EnemyBullet::speed);
    t.field("max_life", &EnemyBullet::max_life);
    t.field("damage", &EnemyBullet::damage);
    t.field("shooter", &EnemyBullet::shooter).code_only();
    t.field("side", &EnemyBullet::side);
    t.field("impact_effect", &EnemyBullet::impact_effect);
    t.field("sparks_effect", &EnemyBullet::sparks_effect);
    t.field("splinters_effect", &EnemyBullet::splinters_effect);
    t.field("mist_effect", &EnemyBullet::mist_effect);
}

// ---- grenade -----------------------------------------------------------------------------

void EnemyGrenade::start() { born_ = runtime().time().time_exact(); }

void EnemyGrenade::fixed_update() {
    if (detonated_) return;
    if (runtime().time().time_exact() - born_ >= static_cast<double>(fuse) - 1e-6) detonate();
}

void EnemyGrenade::detonate() {
    detonated_ = true;
    GameObject& g = object();
    if (explosion_effect) {
        // Upright whichever way the grenade lay, so its smoke and chunks go up.
        runtime().spawn(*explosion_effect.get(), g.position(), identity_rotation());
        // The power bar drains through this hit alone, wherever the player stands.
        if (side == Side::enemy) combat_events::player_hit(g.position());
    }
    runtime().destroy(g);
}

void EnemyGrenade::describe(TypeBuilder<EnemyGrenade>& t) {
    t.field("fuse", &EnemyGrenade::fuse);
    t.field("explosion_effect", &EnemyGrenade::explosion_effect);
    t.field("side", &EnemyGrenade::side);
}

}  // namespace sp
