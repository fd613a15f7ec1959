#pragma once
// A soldier's gun and what it fires: bullets and thrown grenades.

#include "ai/impact_surface.h"
#include "ai/side.h"
#include "core/component.h"
#include "core/fields.h"
#include "core/math.h"

namespace sp {

struct RayHit;

class SoldierGun final : public Component {
public:
    TemplateRef projectile;            // an object with an EnemyBullet
    TemplateRef grenade;               // an object with a Rigidbody and an EnemyGrenade
    ObjRef muzzle;                     // where shots leave; unset: the soldier's eye
    ObjRef flash;                      // an object switched on again at each shot, to show it
    float fire_rate = 0.1f;            // fewest seconds between two shots
    float spread = 1.f;                // degrees, the half-angle of the gun's own cone
    float grenade_flight_time = 1.2f;  // seconds a throw takes to land at 12 m; scales with range

    // Fires one projectile toward `point` (with spread). False when switched off, not ready
    // (fire_rate) or without a projectile template.
    bool fire_at(Vec3 point);
    // Throws a grenade on an arc that lands at `point`. False when switched off or without
    // a grenade template.
    bool throw_grenade(Vec3 point);
    bool ready() const;
    Vec3 muzzle_position() const;
    int shots_fired() const { return shots_; }
    int grenades_thrown() const { return grenades_; }

    static void describe(TypeBuilder<SoldierGun>& t);

private:
    double last_shot_ = -1e9;
    int shots_ = 0;
    int grenades_ = 0;
};

// A bullet: flies along its forward axis, cast ahead by exactly one fixed step so it cannot
// pass through anything, and is removed at its first hit or after `max_life`.
class EnemyBullet final : public Component {
public:
    float speed = 45.f;    // metres per second
    float max_life = 2.f;  // seconds
    float damage = 20.f;
    ObjRef shooter;           // set by the gun; its colliders are never hit
    Side side = Side::enemy;  // set by the gun: whose bullet this is
    // What the strike throws up by the surface struck; an unset one falls back to
    // impact_effect (dust). They should all draw as many particles: the game's random
    // numbers must not depend on what a bullet struck.
    TemplateRef impact_effect;
    TemplateRef sparks_effect;
    TemplateRef splinters_effect;
    TemplateRef mist_effect;

    bool has_hit() const { return done_; }
    // Where the flight has got to; the object is moved there in each frame's update.
    Vec3 flight_position() const { return at_; }

    // The effect for a strike on `surface`.
    const TemplateRef& impact_for(ImpactSurface surface) const;

    static void describe(TypeBuilder<EnemyBullet>& t);

protected:
    void start() override;
    void fixed_update() override;
    void update() override;

private:
    void apply_hit(const RayHit& hit);
    // Where the shot came from, for the player's damage indicator.
    Vec3 origin() const;
    Vec3 at_{0.f};
    Vec3 fired_from_{0.f};
    double born_ = 0;
    bool done_ = false;
};

// A thrown grenade: goes off `fuse` seconds after it is thrown.
class EnemyGrenade final : public Component {
public:
    float fuse = 2.5f;
    TemplateRef explosion_effect;
    Side side = Side::enemy;  // set by the gun: an ally's grenade never counts as a hit

    bool detonated() const { return detonated_; }

    static void describe(TypeBuilder<EnemyGrenade>& t);

protected:
    void start() override;
    void fixed_update() override;

private:
    void detonate();
    double born_ = 0;
    bool detonated_ = false;
};

}  // namespace sp
