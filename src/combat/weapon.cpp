#include "combat/weapon.h"

#include <algorithm>
#include <limits>
#include <string>

#include "ai/freeze.h"
#include "ai/impact_surface.h"
#include "ai/soldier_health.h"
#include "combat/explosives.h"
#include "combat/projectiles.h"
#include "combat/zones.h"
#include "core/log.h"
#include "core/runtime.h"
#include "platform/input/vibration.h"
#include "match/hit_feedback.h"
#include "match/records.h"
#include "platform/animation/animation.h"
#include "platform/camera.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "platform/view_setting.h"

namespace sp {

namespace {

// Tags of enemy hit zones.
bool is_enemy_zone(const GameObject& obj) {
    return obj.compare_tag("Finish") || obj.compare_tag("HitBox");
}

}  // namespace

void Weapon::start() {
    bulletsIn1Shot = weaponType == WeaponType::Shotgun ? kShotgunRays : 1;
    audioSource = &object().add_component<AudioSource>();
    initFOV = Camera::main()->field_of_view;
    if (weaponType == WeaponType::Rifle || weaponType == WeaponType::GatlingGun) automatic = true;
    magazine_ = bulletcounter;
}

void Weapon::cast(Vec3 origin, Vec3 direction, float max_distance) {
    hit = physics::raycast(origin, direction, max_distance);
}

void Weapon::fixed_update() {
    Camera& camera = *Camera::main();
    const Ray aim = camera.viewport_point_to_ray(Vec2(0.5f, 0.5f));
    cast(aim.origin, aim.direction, kAimDistance);
    if (hit) {
        const bool enemy = is_enemy_zone(*hit.hit_object());
        if (enemy && match::enemies_left() > 0) {
            croshairs[0]->set_active(false);
            croshairs[1]->set_active(true);
            Healt_bg->set_active(true);
            // A shot here rewrites `hit`: the health shown is that of what the shot hit.
            if (match::auto_fire() && bulletcounter >= 1) Fire();
            if (hit) {
                if (Health* health = hit.hit_object()->get_component<Health>()) {
                    // An overkill leaves the hit points below zero; a player reads 0 %.
                    healtshown->get_component<Text>()->text =
                        std::to_string(std::max(health->HP, 0)) + " %";
                    img->get_component<Image>()->set_fill_amount(static_cast<float>(health->HP) /
                                                                 100.f);
                }
            }
        } else {
            croshairs[0]->set_active(true);
            croshairs[1]->set_active(false);
            Shotbtn1->set_active(true);
            ShootBtn2->set_active(false);
            Healt_bg->set_active(false);
        }
        // The last enemy before the clear: frozen and left to the final shot.
        if (hit && is_enemy_zone(*hit.hit_object()) && match::enemies_left() <= 0) {
            Shotbtn1->set_active(false);
            ShootBtn2->set_active(true);
            Bullet_Pos->look_at(hit.point, kUp);
            // The zone may be the head: the soldier it belongs to is the top object.
            freeze(hit.hit_object()->root());
        }
    }

    // The fire control works the fire button the screen shows: the gun's own, the final
    // shot's in its place, neither while a reload hides them.
    Input& input = *Input::of(runtime());
    if (Shotbtn1->active_in_hierarchy()) {
        if (automatic && input.mouse_button(0)) Fire();
        if (!automatic && input.mouse_button_down(0)) Fire();
    } else if (ShootBtn2->active_in_hierarchy() && input.take_primary_press()) {
        press_final_shot();
    }
    // After the shots, so the one that starts a reload dims the control at once.
    input.set_primary_available(Shotbtn1->active_in_hierarchy() ||
                                ShootBtn2->active_in_hierarchy());
    // The final shot puts the gun away with the player.
    if (!active_and_enabled()) return;
    if (input.mouse_button_up(0)) disperse = 0.f;
    if (zoomable) {
        // From the player's field of view when the camera has it, which may change mid-mission.
        const float unzoomed = FieldOfViewSetting::unzoomed_of(camera.object(), initFOV);
        if (input.mouse_button_up(1))
            camera.field_of_view = unzoomed;
        else if (input.mouse_button(1))
            camera.field_of_view = unzoomed - kZoomDegrees;
    }
    if (lockTarget) LocateTarget();
    if (recoil) RecoilRecovery();
    SlideReturn();
    Spin();
}

void Weapon::press_final_shot() {
    Button* button = ShootBtn2->get_component<Button>();
    if (!button) {
        log::warn("weapon \"", object().name(), "\": ShootBtn2 \"", ShootBtn2->name(),
                  "\" has no Button for the fire control to press");
        return;
    }
    // As a finger on it would: a switched-off button takes no press.
    if (button->enabled()) button->press();
}

void Weapon::on_disable() {
    // Put away mid-reload (a pickup swaps the gun), the gun ends its reloads with it: the
    // controls all guns share come back, or none could fire again. The magazine stays as is.
    if (reloads_waiting_ == 0 || object().active_in_hierarchy()) return;
    reloads_waiting_ = 0;
    if (GameObject* g = gameplay_btn.get()) g->set_active(true);
    if (GameObject* r = reloading.get()) r->set_active(false);
}

void Weapon::freeze(GameObject& enemy) {
    if (Animator* animator = enemy.get_component_in_children<Animator>())
        animator->set_enabled(false);
    freeze_soldier(enemy);
}

void Weapon::Fire() {
    // Only a shot that goes out spends a bullet: held fire and automatic fire call this every
    // step, and a magazine emptied by calls the rate gate held back would reload without a
    // shot (a rocket launcher's two rockets would give one shot per reload).
    GameTime& clock = runtime().time();
    if (!(clock.time() > FireTimeStamp)) return;
    FireTimeStamp = clock.time() + FireRate;

    --bulletcounter;
    if (bulletcounter <= 0) {
        object().get_component_in_children<Animation>()->cross_fade("Reload");
        gameplay_btn->set_active(false);
        ++reloads_waiting_;
        reload_started_ = clock.time();
        start_routine(Activebuttons());
    }

    if (weaponType == WeaponType::Shotgun) disperse = errorLimit;
    // The heavy guns kick in the player's hands.
    if (weaponType == WeaponType::Shotgun || weaponType == WeaponType::GrenadeLauncher ||
        weaponType == WeaponType::MissileLauncher)
        vibrate(runtime(), 0.5f, 0.12f);

    Vec3 spawn_position = object().position();
    Quat spawn_rotation = object().rotation();
    if (GameObject* point = BulletSpawnPoint.get()) {
        spawn_position = point->position();
        spawn_rotation = point->rotation();
    }

    if (ammoType == AmmoType::Raycast) {
        for (int32_t i = 0; i < bulletsIn1Shot; ++i) ray_shot(spawn_position, spawn_rotation);
    } else if (ammoType == AmmoType::Projectile && BulletTemplate) {
        launch_projectile(spawn_position, spawn_rotation);
    }

    if (GameObject* flash = MuzzleFlashTemplate.get())
        runtime().spawn(*flash, spawn_position, spawn_rotation).set_parent(&object());
    MovableEffect();
    if (automatic) {
        // As a clamp that tests the lower bound first, so a negative errorLimit is no error.
        float grown = disperse + kSpreadGrowth * clock.delta_time();
        if (grown < 0.f)
            grown = 0.f;
        else if (grown > errorLimit)
            grown = errorLimit;
        disperse = grown;
    }
    if (recoil) initRecoilSpeed = 0.2f;
    if (!ShootingSounds.empty()) {
        const int pick = runtime().random().range(0, static_cast<int>(ShootingSounds.size()));
        audioSource->play_one_shot(ShootingSounds[static_cast<size_t>(pick)]);
    }
}

void Weapon::ray_shot(Vec3 spawn_position, Quat spawn_rotation) {
    Random& random = runtime().random();
    // Three separate draws, x then y then z, so a seed replays the same pattern.
    const float x = random.range(-disperse, disperse);
    const float y = random.range(-disperse, disperse);
    const float z = random.range(-disperse, disperse);
    cast(Head->position(), Head->forward() + Vec3(x, y, z) / 100.f,
         std::numeric_limits<float>::infinity());

    GameObject* tracer_template = BulletTemplate.get();
    if (!hit) {
        if (tracer_template)
            runtime().spawn(*tracer_template, spawn_position, spawn_rotation).set_parent(&object());
        return;
    }

    GameObject& obj = *hit.hit_object();
    const ImpactEffects impacts{impactEffect, sparksEffect, splintersEffect, mistEffect};
    if (const GameObject* fx =
            impacts.for_surface(impact_surface_of(&hit.collider->object(), &obj)).get())
        runtime().spawn(*fx, hit.point,
                        look_rotation(hit.normal == Vec3(0.f) ? -Head->forward() : hit.normal));

    // Independent tests: one object can be several of these at once.
    // An enemy's body or head hit: the crosshair answers with a marker, a kill's own if this
    // ray killed it.
    hit_feedback::Shot shot = hit_feedback::Shot::none;
    if (Health* health = obj.get_component<Health>()) {
        runtime().spawn(*Blood.get(), hit.point, obj.rotation());
        shot = hit_feedback::stronger(shot, health->strike(Damage));
        Image& bar = *img->get_component<Image>();
        bar.set_fill_amount(bar.fill_amount() - kHealthBarPerHit);
    }
    if (SoldierHealth* soldier = obj.get_component<SoldierHealth>()) {
        runtime().spawn(*Blood.get(), hit.point, obj.rotation());
        soldier->damage(static_cast<float>(kKillDamage));
    }
    if (Explosive* explosive = obj.get_component<Explosive>()) explosive->Detonate();
    if (Exp* exp = obj.get_component<Exp>()) exp->ReduceHealth(Damage);
    if (HeadShot* head = obj.get_component<HeadShot>()) {
        runtime().spawn(*Blood.get(), hit.point, obj.rotation());
        shot = hit_feedback::stronger(shot, head->strike(kKillDamage));
    }
    hit_feedback::enemy_hit(shot);
    if (Rigidbody* body = hit.rigidbody.get())
        body->add_force_at_position(object().forward() * static_cast<float>(Force), hit.point,
                                    ForceMode::force);
    if (tracer_template && !obj.get_component<Health>()) {
        GameObject& tracer = runtime().spawn(*tracer_template, spawn_position, spawn_rotation);
        tracer.get_component<GenericBullet>()->target = hit;
        tracer.set_parent(&object());
    }
}

void Weapon::launch_projectile(Vec3 spawn_position, Quat spawn_rotation) {
    GameObject& shot = runtime().spawn(*BulletTemplate.get(), spawn_position, spawn_rotation);
    shot.get_component<Rigidbody>()->add_force(shot.forward() * static_cast<float>(launchForce),
                                               ForceMode::impulse);
    if (Explosive* explosive = shot.get_component<Explosive>()) {
        explosive->damage = Damage;
        explosive->force = Force;
    }
    if (MissileGuidance* guidance = shot.get_component<MissileGuidance>()) {
        guidance->target = target;
        guidance->owner = object().ref();
        guidance->enemyTags = enemyTags;
        guidance->lockTarget = lockTarget;
        guidance->lockDistance = lockDistance;
    }
}

Routine Weapon::Activebuttons() {
    reloading->set_active(true);
    co_await wait(kReloadSeconds);
    --reloads_waiting_;
    gameplay_btn->set_active(true);
    reloading->set_active(false);
    bulletcounter = magazine_size();
}

int32_t Weapon::magazine_size() const {
    // The rifle and the rocket launcher have magazines of their own; every other gun gets the
    // magazine it started with back, where it used to stay empty and reload after every shot.
    // Before its start a gun's magazine is what it holds.
    if (weaponType == WeaponType::MissileLauncher) return kMissileMagazine;
    if (weaponType == WeaponType::Rifle) return kRifleMagazine;
    return started() ? magazine_ : bulletcounter;
}

float Weapon::reload_progress() const {
    if (!is_reloading()) return 0.f;
    return std::clamp((runtime().time().time() - reload_started_) / kReloadSeconds, 0.f, 1.f);
}

void Weapon::describe(TypeBuilder<Weapon>& t) {
    t.field("weaponType", &Weapon::weaponType);
    t.field("ammoType", &Weapon::ammoType);
    t.field("BulletTemplate", &Weapon::BulletTemplate);
    t.field("BulletSpawnPoint", &Weapon::BulletSpawnPoint);
    t.field("MuzzleFlashTemplate", &Weapon::MuzzleFlashTemplate);
    t.field("MovableModel", &Weapon::MovableModel);
    t.field("Healt_bg", &Weapon::Healt_bg).required();
    t.field("img", &Weapon::img).required();
    t.field("healtshown", &Weapon::healtshown).required();
    t.field("reloading", &Weapon::reloading).required();
    t.field("Shotbtn1", &Weapon::Shotbtn1).required();
    t.field("ShootBtn2", &Weapon::ShootBtn2).required();
    t.field("Bullet_Pos", &Weapon::Bullet_Pos).required();
    t.field("Head", &Weapon::Head).required();
    t.field("Blood", &Weapon::Blood).required();
    t.field("impactEffect", &Weapon::impactEffect);
    t.field("sparksEffect", &Weapon::sparksEffect);
    t.field("splintersEffect", &Weapon::splintersEffect);
    t.field("mistEffect", &Weapon::mistEffect);
    t.field("disperse", &Weapon::disperse);
    t.field("errorLimit", &Weapon::errorLimit);
    t.field("Damage", &Weapon::Damage);
    t.field("Force", &Weapon::Force);
    t.field("launchForce", &Weapon::launchForce);
    t.field("reloadOffset", &Weapon::reloadOffset).code_only();
    t.field("reloadOffsetWorld", &Weapon::reloadOffsetWorld).code_only();
    t.field("newDirCam", &Weapon::newDirCam).code_only();
    t.field("newPosMovable", &Weapon::newPosMovable).code_only();
    t.field("recoilSpeed", &Weapon::recoilSpeed);
    t.field("initRecoilSpeed", &Weapon::initRecoilSpeed).code_only();
    t.field("recoilVertical", &Weapon::recoilVertical);
    t.field("sliderDis", &Weapon::sliderDis);
    t.field("sliderSpeed", &Weapon::sliderSpeed);
    t.field("sliderTorque", &Weapon::sliderTorque);
    t.field("initSliderSpeed", &Weapon::initSliderSpeed).code_only();
    t.field("currentTorque", &Weapon::currentTorque).code_only();
    t.field("refVel", &Weapon::refVel).code_only();
    // `hit` is a ray record with no scene form; a copy starts with it empty.
    t.field("bulletsIn1Shot", &Weapon::bulletsIn1Shot).code_only();
    t.field("audioSource", &Weapon::audioSource).code_only();
    t.field("ShootingSounds", &Weapon::ShootingSounds);
    t.field("FireTimeStamp", &Weapon::FireTimeStamp).code_only();
    t.field("automatic", &Weapon::automatic).code_only();
    t.field("FireRate", &Weapon::FireRate);
    t.field("recoil", &Weapon::recoil);
    t.field("zoomable", &Weapon::zoomable);
    t.field("initFOV", &Weapon::initFOV).code_only();
    t.field("lockTarget", &Weapon::lockTarget);
    t.field("lockDistance", &Weapon::lockDistance);
    t.field("enemyTags", &Weapon::enemyTags);
    t.field("target", &Weapon::target).code_only();
    t.field("bulletcounter", &Weapon::bulletcounter);
    t.field("croshairs", &Weapon::croshairs).required().min_size(2);
    t.field("gameplay_btn", &Weapon::gameplay_btn).required();
    t.handler("Fire", &Weapon::Fire);
}

}  // namespace sp
