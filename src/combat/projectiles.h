#pragma once
// Projectiles.
//
//   MyBullet         the flying bullet: moves along its forward axis each frame with one ray
//                    per step (so it never tunnels), deals 1000 to the zones it hits, can home
//                    on a target and detonate near it.
//   MissileGuidance  steers a launched missile's physics body toward its target after an
//                    arming delay, ramps its speed, detonates its Explosive near the target and
//                    draws a lock marker over a target it found by tag.
//   GenericBullet    the tracer of a ray shot: places a bullet-hole decal where the ray hit and
//                    removes itself after dieTime whole seconds.

#include <cstdint>
#include <string>
#include <vector>

#include "core/component.h"
#include "core/fields.h"
#include "core/gui.h"
#include "core/math.h"
#include "core/routine.h"
#include "platform/physics/physics.h"

namespace sp {

class MyBullet final : public Component {
public:
    static constexpr int32_t kHitDamage = 1000;
    static constexpr float kSlowSpeed = 10.f;  // the speed one second after creation

    // Fields the scene data may set but nothing reads are kept so the data loads as written.
    std::string damageMethodName = "Damage";
    float speed = 1000.f;   // units per second along the forward axis
    int32_t layerMask = 0;  // 32-bit layer set the flight ray can hit; none by default
    float maxLifeTime = 3.f;
    float damage = 16.f;        // unread: hits deal kHitDamage
    float bulletForce = 100.f;  // impulse given to a hit physics body
    TemplateRef hitEffect;      // proximity detonation, and the end of a homing bullet's life
    TemplateRef BloodEffects;   // at every hit point
    TemplateRef HeadShotHit;
    float hitEffectDestroyTime = 1.f;
    std::string hitEffectTag = "Finish";
    TemplateRef missEffect;
    float missEffectDestroyTime = 1.f;
    float timeToDestroyAfterHitting = 0.5f;  // unread: a hit removes the bullet in its frame
    int32_t Walkable = 0;
    float homingTrackingSpeed = 3.f;  // interpolation fraction per second toward the target
    float minDistToDetonate = 0.5f;
    std::string friendlyTag;
    float x = 0.f, y = 0.f, z = 0.f;  // spin, degrees per frame about the bullet's own axes

    void SetAsHoming(ObjRef t);
    void SetDistToDetonate(float distance);

    // Read-only views for the scene's debugging and the tests.
    const RayHit& last_hit() const { return hit; }
    ObjRef homing_target() const { return target; }
    float detonation_distance_sqr() const { return minDistToDetonateSqr; }

    static void describe(TypeBuilder<MyBullet>& t);

protected:
    void on_create() override;
    void update() override;

private:
    void Move();
    void ApplyDamage();
    Routine SetTimeToDestroy();
    Routine Speedincrese();

    RayHit hit;
    ObjRef myTransform;
    Quat targetRotation{0.f, 0.f, 0.f, 0.f};
    ObjRef target;
    float minDistToDetonateSqr = 0.f;
};

class MissileGuidance final : public Component {
public:
    ObjRef target;  // the object to steer at
    ObjRef owner;   // the launching weapon's node; the lock marker is measured from it
    std::vector<std::string> enemyTags;  // searched in order for a target
    float activateTime = 2.f;            // seconds after start before steering begins
    float maxAngle = 10.f;  // turn rate toward the target, interpolation fraction per second
    float speed = 2500.f;   // the body's velocity is forward * speed * fixed step length
    float maxSpeed = 5500.f;
    float speedFactor = 750.f;  // growth of speed per second
    float safeDistance = 5.f;   // proximity detonation distance
    TextureRef lockedTexture;
    bool lockTarget = false;   // search by tag while there is no target
    float lockDistance = 0.f;  // where the lock marker is smallest; must be positive

    bool self_located() const { return selfLocated; }

    static void describe(TypeBuilder<MissileGuidance>& t);

protected:
    void start() override;
    void update() override;
    void fixed_update() override;
    void on_gui() override;

private:
    void Guide();

    bool selfLocated = false;
    float startTime = 0.f;
};

class GenericBullet final : public Component {
public:
    RayHit target;  // the weapon's ray hit; empty for a miss
    TemplateRef bulletHoleDecal;
    float decalDistance = 0.1f;  // offset of the decal from the surface along the normal
    int32_t dieTime = 2;         // whole seconds until the tracer removes itself

    static void describe(TypeBuilder<GenericBullet>& t);

protected:
    void on_create() override;
    void start() override;
    void update() override;

private:
    float t = 0.f;  // game time at creation
};

}  // namespace sp
