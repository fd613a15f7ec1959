#include "combat/projectiles.h"

#include <algorithm>

#include "combat/explosives.h"
#include "combat/zones.h"
#include "core/log.h"
#include "core/runtime.h"
#include "platform/camera.h"

namespace sp {

// ---- MyBullet ------------------------------------------------------------------------------

void MyBullet::on_create() {
    myTransform = object().ref();
    Move();
    start_routine(SetTimeToDestroy());
    start_routine(Speedincrese());
}

void MyBullet::update() {
    // Degrees per frame, about the bullet's own axes; it also bends the flight path.
    object().rotate(Vec3(x, y, z));
    Move();
}

void MyBullet::SetAsHoming(ObjRef t) {
    target = t;
    minDistToDetonateSqr = minDistToDetonate * minDistToDetonate;
}

void MyBullet::SetDistToDetonate(float distance) { minDistToDetonateSqr = distance * distance; }

void MyBullet::Move() {
    GameObject& me = *myTransform.get();
    Runtime& rt = runtime();
    const float dt = rt.time().delta_time();
    const float step = speed * dt;
    const Vec3 from = me.position();
    const Vec3 forward = me.forward();

    // The ray covers exactly this step's distance, so nothing thin is ever skipped.
    RayHit h = physics::raycast(from, forward, step, static_cast<LayerMask>(layerMask));
    if (h) {
        hit = h;
        me.set_position(hit.point);
        ApplyDamage();
    } else {
        me.set_position(from + forward * step);
    }

    GameObject* tg = target.get();
    if (!tg) return;
    const Vec3 to_target = tg->position() - me.position();
    targetRotation = look_rotation(to_target, kUp);
    me.set_rotation(slerp_clamped(me.rotation(), targetRotation, homingTrackingSpeed * dt));
    const Vec3 offset = tg->position() - me.position();
    if (glm::dot(offset, offset) < minDistToDetonateSqr) {
        if (const GameObject* fx = hitEffect.get()) rt.spawn(*fx, me.position(), me.rotation());
        log::info("MyBullet: detonated near its target");
        rt.destroy(me);
    }
}

void MyBullet::ApplyDamage() {
    Runtime& rt = runtime();
    GameObject* struck = hit.hit_object();
    if (const GameObject* blood = BloodEffects.get())
        rt.spawn(*blood, hit.point, struck ? struck->rotation() : identity_rotation());
    if (struck) {
        // An object carrying both zones takes both hits; the crosshair is told of the strongest.
        hit_feedback::Shot shot = hit_feedback::Shot::none;
        if (Health* body = struck->get_component<Health>())
            shot = hit_feedback::stronger(shot, body->strike(kHitDamage));
        if (HeadShot* head = struck->get_component<HeadShot>())
            shot = hit_feedback::stronger(shot, head->strike(kHitDamage));
        hit_feedback::enemy_hit(shot);
    }
    // The push belongs to the frame of the hit: the bullet is gone by the next one, so a push
    // left for later (after timeToDestroyAfterHitting) would never happen.
    if (Rigidbody* body = hit.rigidbody.get())
        body->add_force_at_position(object().forward() * bulletForce, hit.point,
                                    ForceMode::impulse);
    rt.destroy(object());
    set_enabled(false);  // no further movement step, even within this frame
}

Routine MyBullet::SetTimeToDestroy() {
    co_await wait(maxLifeTime);
    GameObject& me = object();
    if (me.removal_pending()) co_return;  // ended some other way in this frame
    if (target.get()) {
        if (const GameObject* fx = hitEffect.get())
            runtime().spawn(*fx, me.position(), me.rotation());
    }
    runtime().destroy(me);
}

Routine MyBullet::Speedincrese() {
    co_await wait(1.f);
    speed = kSlowSpeed;
}

void MyBullet::describe(TypeBuilder<MyBullet>& t) {
    t.field("damageMethodName", &MyBullet::damageMethodName);
    t.field("speed", &MyBullet::speed);
    t.field("layerMask", &MyBullet::layerMask);
    t.field("maxLifeTime", &MyBullet::maxLifeTime);
    t.field("damage", &MyBullet::damage);
    t.field("bulletForce", &MyBullet::bulletForce);
    t.field("hitEffect", &MyBullet::hitEffect);
    t.field("BloodEffects", &MyBullet::BloodEffects);
    t.field("HeadShotHit", &MyBullet::HeadShotHit);
    t.field("hitEffectDestroyTime", &MyBullet::hitEffectDestroyTime);
    t.field("hitEffectTag", &MyBullet::hitEffectTag);
    t.field("missEffect", &MyBullet::missEffect);
    t.field("missEffectDestroyTime", &MyBullet::missEffectDestroyTime);
    t.field("timeToDestroyAfterHitting", &MyBullet::timeToDestroyAfterHitting);
    t.field("Walkable", &MyBullet::Walkable);
    t.field("homingTrackingSpeed", &MyBullet::homingTrackingSpeed);
    t.field("minDistToDetonate", &MyBullet::minDistToDetonate);
    t.field("friendlyTag", &MyBullet::friendlyTag);
    t.field("x", &MyBullet::x);
    t.field("y", &MyBullet::y);
    t.field("z", &MyBullet::z);
}

// ---- MissileGuidance -----------------------------------------------------------------------

void MissileGuidance::start() { startTime = runtime().time().time(); }

void MissileGuidance::update() {
    // Unarmed until activateTime has passed: no steering, no search.
    if (runtime().time().time() > startTime + activateTime) Guide();
}

void MissileGuidance::Guide() {
    GameObject& me = object();
    if (GameObject* tg = target.get()) {
        const Quat facing = look_rotation(tg->position() - me.position(), kUp);
        me.set_rotation(
            slerp_clamped(me.rotation(), facing, maxAngle * runtime().time().delta_time()));
        return;
    }
    if (!lockTarget) return;
    // The first tag with any active object wins, however near another tag's object is.
    for (const std::string& tag : enemyTags) {
        GameObject* found = runtime().find_with_tag(tag);
        target = found;
        if (found) {
            selfLocated = true;
            return;
        }
    }
}

void MissileGuidance::fixed_update() {
    GameObject& me = object();
    const float step = runtime().time().fixed_delta_time();
    // Replaces whatever velocity the body had, the weapon's launch push included.
    if (Rigidbody* body = get_component<Rigidbody>())
        body->set_velocity(me.forward() * speed * step);

    if (GameObject* tg = target.get()) {
        if (glm::distance(me.position(), tg->position()) < safeDistance) {
            if (Explosive* explosive = get_component<Explosive>()) explosive->Detonate();
        }
    }

    if (speed < maxSpeed) speed += speedFactor * step;
}

void MissileGuidance::on_gui() {
    GameObject* tg = target.get();
    // Only a target found by the missile itself is marked, not one the weapon handed over.
    if (!tg || !selfLocated || lockedTexture.empty()) return;
    GameObject* from = owner.get();
    if (!from) return;
    const Vec3 target_pos = tg->position();
    if (glm::dot(from->forward(), target_pos - from->position()) <= 0.f) return;

    const Camera* cam = Camera::main();
    if (!cam) return;
    const Vec3 screen = cam->world_to_screen_point(target_pos);
    const float width = static_cast<float>(runtime().screen_width());
    const float height = static_cast<float>(runtime().screen_height());
    if (!(screen.x >= 0.f && screen.x < width && screen.y >= 0.f && screen.y < height)) return;

    // 10 % of the texture at lockDistance and beyond, growing to 55 % at distance 0.
    const float d = glm::distance(from->position(), target_pos);
    const float l = lockDistance;
    const float k = (l - std::min(d, l)) / (2.f * l) * 0.9f + 0.1f;
    const TextureSize size = gui::texture_size(lockedTexture);
    const float w = k * static_cast<float>(size.width);
    const float h = k * static_cast<float>(size.height);
    gui::draw_texture(ScreenRect{screen.x - w * 0.5f, height - screen.y - h * 0.5f, w, h},
                      lockedTexture);
}

void MissileGuidance::describe(TypeBuilder<MissileGuidance>& t) {
    t.field("target", &MissileGuidance::target);
    t.field("owner", &MissileGuidance::owner);
    t.field("enemyTags", &MissileGuidance::enemyTags);
    t.field("activateTime", &MissileGuidance::activateTime);
    t.field("maxAngle", &MissileGuidance::maxAngle);
    t.field("speed", &MissileGuidance::speed);
    t.field("maxSpeed", &MissileGuidance::maxSpeed);
    t.field("speedFactor", &MissileGuidance::speedFactor);
    t.field("safeDistance", &MissileGuidance::safeDistance);
    t.field("lockedTexture", &MissileGuidance::lockedTexture);
    t.field("lockTarget", &MissileGuidance::lockTarget);
    t.field("lockDistance", &MissileGuidance::lockDistance);
    t.field("selfLocated", &MissileGuidance::selfLocated).code_only();
    t.field("startTime", &MissileGuidance::startTime).code_only();
}

// ---- GenericBullet -------------------------------------------------------------------------

void GenericBullet::on_create() { t = runtime().time().time(); }

void GenericBullet::start() {
    // Placed at start, after the weapon has filled `target`, and even when dieTime is 0.
    GameObject* struck = target.hit_object();
    const GameObject* decal = bulletHoleDecal.get();
    if (!struck || !decal) return;
    GameObject& hole = runtime().spawn(*decal, target.point + target.normal * decalDistance,
                                       look_rotation(target.normal, kUp));
    // The decal moves and disappears with what it sits on.
    hole.set_parent(struck, true);
}

void GenericBullet::update() {
    if (runtime().time().time() - t >= static_cast<float>(dieTime)) runtime().destroy(object());
}

void GenericBullet::describe(TypeBuilder<GenericBullet>& table) {
    table.field("bulletHoleDecal", &GenericBullet::bulletHoleDecal);
    table.field("decalDistance", &GenericBullet::decalDistance);
    table.field("dieTime", &GenericBullet::dieTime);
}

}  // namespace sp
