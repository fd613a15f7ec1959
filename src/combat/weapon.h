#pragma once
// The player's gun.
//
// Every fixed step the weapon casts an aiming ray through the screen centre: on an enemy hit
// zone ("Finish" or "HitBox") it shows the on-target crosshair and the target's health, fires
// by itself while the match record allows automatic fire, and, once one more kill clears the
// mission, freezes the aimed enemy and offers the final-shot button. Then it reads the fire
// and zoom controls and runs the target lock, the recoil recovery and the model effects. The
// fire control follows the fire buttons shown: it shoots while Shotbtn1 is up, presses
// ShootBtn2 in its place, and does nothing while a reload hides both.
//
// Fire spends a bullet (starting a reload when the magazine runs dry), keeps to the fire
// rate, and either casts shot rays that damage what they hit (Raycast) or launches a
// projectile (Projectile); then come the muzzle flash, the model kick, spread growth, the
// recoil kick and a shot sound.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/component.h"
#include "core/fields.h"
#include "core/math.h"
#include "core/routine.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"

namespace sp {

enum class WeaponType : int32_t {
    Pistol = 0,
    Rifle = 1,
    Shotgun = 2,
    GatlingGun = 3,
    GrenadeLauncher = 4,
    MissileLauncher = 5,
};

template <>
struct EnumTraits<WeaponType> {
    static constexpr std::pair<const char*, WeaponType> entries[] = {
        {"Pistol", WeaponType::Pistol},
        {"Rifle", WeaponType::Rifle},
        {"Shotgun", WeaponType::Shotgun},
        {"GatlingGun", WeaponType::GatlingGun},
        {"GrenadeLauncher", WeaponType::GrenadeLauncher},
        {"MissileLauncher", WeaponType::MissileLauncher}};
};

// Raycast: hits are resolved by rays when the shot goes out. Projectile: a physical object is
// launched. Independent of the type: a Projectile shotgun still launches one projectile.
enum class AmmoType : int32_t { Raycast = 0, Projectile = 1 };

template <>
struct EnumTraits<AmmoType> {
    static constexpr std::pair<const char*, AmmoType> entries[] = {
        {"Raycast", AmmoType::Raycast}, {"Projectile", AmmoType::Projectile}};
};

class Weapon final : public Component {
public:
    static constexpr int kShotgunRays = 10;
    static constexpr float kAimDistance = 10000.f;
    static constexpr float kZoomDegrees = 20.f;
    static constexpr float kReloadSeconds = 4.f;
    static constexpr int32_t kRifleMagazine = 100;
    static constexpr int32_t kMissileMagazine = 2;
    // A magazine this big lasts a mission: the HUD and the weapons panel call it unlimited.
    static constexpr int32_t kUnlimitedMagazine = 999;
    static constexpr int32_t kKillDamage = 1000;  // head zones and the AI's own health
    static constexpr float kHealthBarPerHit = 0.3f;
    static constexpr float kSpreadGrowth = 25.f;  // per second of automatic fire

    WeaponType weaponType = WeaponType::Pistol;
    AmmoType ammoType = AmmoType::Raycast;
    // Raycast: optional tracer carrying a GenericBullet. Projectile: the projectile, with a
    // rigid body and optionally an Explosive and a MissileGuidance.
    TemplateRef BulletTemplate;
    ObjRef BulletSpawnPoint;  // optional; the weapon's own pose when unset
    TemplateRef MuzzleFlashTemplate;
    ObjRef MovableModel;   // optional slide or barrel group; its parent is its rest position
    ObjRef Healt_bg;       // target health display
    ObjRef img;            // carries the Image of the target health bar
    ObjRef healtshown;     // carries the Text of the target health percentage
    ObjRef reloading;      // shown during the reload wait
    ObjRef Shotbtn1;       // the normal fire button
    ObjRef ShootBtn2;      // the final-shot button
    ObjRef Bullet_Pos;     // faces the aimed point in the final-target state
    ObjRef Head;           // origin and axis of shot and lock rays; turned by recoil
    TemplateRef Blood;     // spawned where a shot ray hits a living target
    // Spawned where a shot ray strikes, by the surface struck (ai/impact_surface.h); an unset
    // one falls back to impactEffect. Their particles should draw from the effects' own
    // generator: the game's random numbers must not depend on what the player hit.
    TemplateRef impactEffect;
    TemplateRef sparksEffect;
    TemplateRef splintersEffect;
    TemplateRef mistEffect;
    float disperse = 0.f;  // current spread of shot rays
    float errorLimit = 0.5f;
    int32_t Damage = 50;
    int32_t Force = 10;
    int32_t launchForce = 50;
    Vec3 reloadOffset{0.f};        // kick offset in the weapon's local axes
    Vec3 reloadOffsetWorld{0.f};   // the same in world axes, per slide step
    Vec3 newDirCam{0.f};           // kicked aim direction of the current recovery step
    Vec3 newPosMovable{0.f};       // kicked part position of the current slide step
    float recoilSpeed = 1.f;       // the recovery runs while its progress is below this
    float initRecoilSpeed = 0.2f;  // recovery progress in game seconds; a shot sets 0.2
    float recoilVertical = 0.1f;
    float sliderDis = 0.2f;  // kick-back distance of MovableModel; 0 or less: no slide
    float sliderSpeed = 1.f;
    float sliderTorque = 0.f;  // spin per shot, degrees per fixed step; 0 or less: none
    float initSliderSpeed = 0.49f;
    float currentTorque = 0.f;
    float refVel = 0.f;  // rate of change of currentTorque, kept by the spin easing
    // Written by every ray the weapon casts (aim, shot, lock); a miss leaves it empty.
    RayHit hit;
    int32_t bulletsIn1Shot = 1;
    Ref<AudioSource> audioSource;
    std::vector<ClipRef> ShootingSounds;
    float FireTimeStamp = 0.f;  // game time after which the next shot may go out
    bool automatic = false;     // the shot repeats while the fire control is held
    float FireRate = 0.05f;
    bool recoil = true;
    bool zoomable = false;
    float initFOV = 60.f;
    bool lockTarget = false;
    float lockDistance = 400.f;
    std::vector<std::string> enemyTags;  // lockable tags, tested in list order
    ObjRef target;                       // the locked target
    int32_t bulletcounter = 0;           // bullets left in the magazine
    std::vector<ObjRef> croshairs;       // 0: normal crosshair, 1: on-target crosshair
    ObjRef gameplay_btn;                 // holds the fire buttons; hidden while reloading

    // One shot; the scene data may bind it to a button.
    void Fire();

    // What a reload fills the magazine to.
    int32_t magazine_size() const;
    bool unlimited_magazine() const { return magazine_size() >= kUnlimitedMagazine; }
    bool is_reloading() const { return reloads_waiting_ > 0; }
    // How far the reload wait has gone, 0 to 1; 0 when no reload runs.
    float reload_progress() const;

    static void describe(TypeBuilder<Weapon>& t);

protected:
    void start() override;
    void fixed_update() override;
    void on_disable() override;

private:
    Routine Activebuttons();
    void RecoilRecovery();
    void MovableEffect();
    void LocateTarget();
    void SlideReturn();
    void Spin();

    void cast(Vec3 origin, Vec3 direction, float max_distance);
    void ray_shot(Vec3 spawn_position, Quat spawn_rotation);
    void launch_projectile(Vec3 spawn_position, Quat spawn_rotation);
    void freeze(GameObject& enemy);
    void press_final_shot();

    int reloads_waiting_ = 0;     // reload routines started and not yet over
    int32_t magazine_ = 0;        // the magazine the gun started the mission with
    float reload_started_ = 0.f;  // game time the last reload began
};

}  // namespace sp
