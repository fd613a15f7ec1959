// Weapon: the scene fields, start-up, the fire rate and the magazine with its reload, ray
// shots and what they do to each kind of hit object, projectile launches, the aim display in
// its three states, automatic fire, the fire and zoom controls and the spread.

#include "combat/weapon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ai/cover_finder.h"
#include "ai/soldier_behaviour.h"
#include "ai/soldier_gun.h"
#include "ai/soldier_health.h"
#include "combat/explosives.h"
#include "combat/projectiles.h"
#include "match/hit_feedback.h"
#include "no_refs.h"
#include "platform/render/effects.h"
#include "platform/render/mesh_renderer.h"
#include "weapon_fixture.h"

namespace sp {
namespace {

using test::kStep;
using test::near_vec;
using test::NoRefs;
using test::WeaponTest;

// ---- scene data ----------------------------------------------------------------------------

TEST(WeaponFields, ListedByTheirSceneNamesInDeclarationOrder) {
    register_combat_components();
    const TypeInfo* info = TypeRegistry::global().find("Weapon");
    ASSERT_NE(info, nullptr);
    const std::vector<std::string> expected = {"weaponType",
                                               "ammoType",
                                               "BulletTemplate",
                                               "BulletSpawnPoint",
                                               "MuzzleFlashTemplate",
                                               "MovableModel",
                                               "Healt_bg",
                                               "img",
                                               "healtshown",
                                               "reloading",
                                               "Shotbtn1",
                                               "ShootBtn2",
                                               "Bullet_Pos",
                                               "Head",
                                               "Blood",
                                               "impactEffect",
                                               "sparksEffect",
                                               "splintersEffect",
                                               "mistEffect",
                                               "disperse",
                                               "errorLimit",
                                               "Damage",
                                               "Force",
                                               "launchForce",
                                               "reloadOffset",
                                               "reloadOffsetWorld",
                                               "newDirCam",
                                               "newPosMovable",
                                               "recoilSpeed",
                                               "initRecoilSpeed",
                                               "recoilVertical",
                                               "sliderDis",
                                               "sliderSpeed",
                                               "sliderTorque",
                                               "initSliderSpeed",
                                               "currentTorque",
                                               "refVel",
                                               "bulletsIn1Shot",
                                               "audioSource",
                                               "ShootingSounds",
                                               "FireTimeStamp",
                                               "automatic",
                                               "FireRate",
                                               "recoil",
                                               "zoomable",
                                               "initFOV",
                                               "lockTarget",
                                               "lockDistance",
                                               "enemyTags",
                                               "target",
                                               "bulletcounter",
                                               "croshairs",
                                               "gameplay_btn"};
    const std::set<std::string> set_by_code = {
        "reloadOffset",    "reloadOffsetWorld", "newDirCam", "newPosMovable",  "initRecoilSpeed",
        "initSliderSpeed", "currentTorque",     "refVel",    "bulletsIn1Shot", "audioSource",
        "FireTimeStamp",   "automatic",         "initFOV",   "target"};
    std::vector<std::string> names;
    for (const FieldInfo& f : info->fields) {
        names.push_back(f.name);
        EXPECT_EQ(f.code_only, set_by_code.count(f.name) == 1) << f.name;
    }
    EXPECT_EQ(names, expected);
    ASSERT_NE(info->handler("Fire"), nullptr);
    EXPECT_EQ(info->handler("Fire")->arg, HandlerArg::Kind::none);
}

TEST(WeaponFields, TypesReadByNameOrNumber) {
    register_combat_components();
    const TypeInfo& info = *TypeRegistry::global().find("Weapon");
    NoRefs refs;
    // The weapon stands alone here, with no runtime or scene object behind it. Loading enum fields
    // must therefore need nothing beyond the field table and the JSON value.
    Weapon w;
    std::string err;
    struct Case {
        nlohmann::json value;
        WeaponType type;
    };
    // The two numeric rows pin the values of the enumerators: 3 has to stay GatlingGun and 5 has
    // to stay MissileLauncher. Reordering the enum would silently change the meaning of scene data
    // that stores numbers.
    const Case types[] = {{"Pistol", WeaponType::Pistol},
                          {"Rifle", WeaponType::Rifle},
                          {"Shotgun", WeaponType::Shotgun},
                          {"GatlingGun", WeaponType::GatlingGun},
                          {"GrenadeLauncher", WeaponType::GrenadeLauncher},
                          {"MissileLauncher", WeaponType::MissileLauncher},
                          {3, WeaponType::GatlingGun},
                          {5, WeaponType::MissileLauncher}};
    for (const Case& c : types) {
        ASSERT_TRUE(info.field("weaponType")->load(w, c.value, refs, err)) << err;
        EXPECT_EQ(w.weaponType, c.type) << c.value.dump();
    }
    // Projectile is loaded first because Raycast is the default. Loading 0 into a fresh weapon
    // would pass even if the load did nothing; after Projectile, the change back to Raycast proves
    // that the number was read.
    ASSERT_TRUE(info.field("ammoType")->load(w, "Projectile", refs, err)) << err;
    EXPECT_EQ(w.ammoType, AmmoType::Projectile);
    ASSERT_TRUE(info.field("ammoType")->load(w, 0, refs, err)) << err;
    EXPECT_EQ(w.ammoType, AmmoType::Raycast);
    // An unknown name and a number past the known ammo types make load return false instead of
    // storing a value that no branch of the weapon expects.
    EXPECT_FALSE(info.field("weaponType")->load(w, "Laser", refs, err));
    EXPECT_FALSE(info.field("ammoType")->load(w, 2, refs, err));
}

TEST(WeaponFields, Defaults) {
    // These are the values before start-up has run. Start-up then replaces some of them:
    // bulletsIn1Shot goes from 1 to 10 for a shotgun, automatic becomes true for a rifle or
    // gatling gun, initFOV takes the camera's angle and audioSource gets set.
    const Weapon w;
    EXPECT_EQ(w.weaponType, WeaponType::Pistol);
    EXPECT_EQ(w.ammoType, AmmoType::Raycast);
    EXPECT_TRUE(w.BulletTemplate.unset());
    EXPECT_TRUE(w.BulletSpawnPoint.unset());
    EXPECT_TRUE(w.MuzzleFlashTemplate.unset());
    EXPECT_TRUE(w.MovableModel.unset());
    EXPECT_FLOAT_EQ(w.disperse, 0.f);
    EXPECT_FLOAT_EQ(w.errorLimit, 0.5f);
    EXPECT_EQ(w.Damage, 50);
    EXPECT_EQ(w.Force, 10);
    EXPECT_EQ(w.launchForce, 50);
    EXPECT_EQ(w.reloadOffset, Vec3(0.f));
    EXPECT_EQ(w.reloadOffsetWorld, Vec3(0.f));
    EXPECT_EQ(w.newDirCam, Vec3(0.f));
    EXPECT_EQ(w.newPosMovable, Vec3(0.f));
    EXPECT_FLOAT_EQ(w.recoilSpeed, 1.f);
    EXPECT_FLOAT_EQ(w.initRecoilSpeed, 0.2f);
    EXPECT_FLOAT_EQ(w.recoilVertical, 0.1f);
    EXPECT_FLOAT_EQ(w.sliderDis, 0.2f);
    EXPECT_FLOAT_EQ(w.sliderSpeed, 1.f);
    EXPECT_FLOAT_EQ(w.sliderTorque, 0.f);
    EXPECT_FLOAT_EQ(w.initSliderSpeed, 0.49f);
    EXPECT_FLOAT_EQ(w.currentTorque, 0.f);
    EXPECT_FLOAT_EQ(w.refVel, 0.f);
    EXPECT_TRUE(w.hit.empty());
    EXPECT_EQ(w.bulletsIn1Shot, 1);
    EXPECT_TRUE(w.audioSource.unset());
    EXPECT_TRUE(w.ShootingSounds.empty());
    EXPECT_FLOAT_EQ(w.FireTimeStamp, 0.f);
    EXPECT_FALSE(w.automatic);
    EXPECT_FLOAT_EQ(w.FireRate, 0.05f);
    EXPECT_TRUE(w.recoil);
    EXPECT_FALSE(w.zoomable);
    EXPECT_FLOAT_EQ(w.initFOV, 60.f);
    EXPECT_FALSE(w.lockTarget);
    EXPECT_FLOAT_EQ(w.lockDistance, 400.f);
    EXPECT_TRUE(w.enemyTags.empty());
    EXPECT_TRUE(w.target.unset());
    EXPECT_EQ(w.bulletcounter, 0);
    EXPECT_TRUE(w.croshairs.empty());
    EXPECT_TRUE(w.gameplay_btn.unset());
}

// ---- start-up ------------------------------------------------------------------------------

struct StartCase {
    WeaponType type;
    // Expected value of bulletsIn1Shot once the weapon has started.
    int32_t rays;
    bool automatic;
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the type. Without it a failing case would be printed as raw bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << static_cast<int>(c.type); }

// WeaponTest is already a fixture, so the parameter comes in through WithParamInterface; deriving
// from TestWithParam as well would bring in a second ::testing::Test base.
class WeaponStartTest : public test::WeaponTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(WeaponStartTest, SetsRaysSoundAndFieldOfViewByType) {
    const StartCase c = GetParam();
    // Must be set before the first frame, when start-up reads it. The value differs from both the
    // default initFOV of 60 and from zero, so finding 70 in the weapon later shows that it was
    // copied from the camera.
    camera_->field_of_view = 70.f;
    Weapon& w = gun(c.type);
    // Still false for the rifle and gatling gun at this point: the type is stored by gun(), but
    // what follows from it is worked out in the first frame.
    EXPECT_FALSE(w.automatic);
    // A frame of zero length starts the components without running the clock forward, so the
    // checks see start-up alone.
    rt().step_frame(0.0);
    ASSERT_TRUE(w.started());
    EXPECT_EQ(w.bulletsIn1Shot, c.rays);
    EXPECT_EQ(w.automatic, c.automatic);
    EXPECT_FLOAT_EQ(w.initFOV, 70.f);
    ASSERT_TRUE(w.audioSource);
    // gun() adds no AudioSource of its own, so the one found on the object must have come with the
    // weapon or its start-up, and the weapon must point at that same component.
    EXPECT_EQ(w.audioSource.get(), gun_->get_component<AudioSource>());
}

INSTANTIATE_TEST_SUITE_P(Types, WeaponStartTest,
                         ::testing::Values(StartCase{WeaponType::Pistol, 1, false},
                                           StartCase{WeaponType::Rifle, 1, true},
                                           StartCase{WeaponType::Shotgun, 10, false},
                                           StartCase{WeaponType::GatlingGun, 1, true},
                                           StartCase{WeaponType::GrenadeLauncher, 1, false},
                                           StartCase{WeaponType::MissileLauncher, 1, false}));

// ---- fire rate and sounds ------------------------------------------------------------------

TEST_F(WeaponTest, FirstShotWaitsUntilTheClockHasAdvanced) {
    // The gate lets a shot through when the clock is past FireTimeStamp, not when the two are
    // equal. Both are 0 after the empty frame, so the call is dropped. One step later the clock
    // reads 0.02, the shot goes out and the stamp moves to 0.07.
    Weapon& w = gun();
    rt().step_frame(0.0);  // starts the weapon; the clock stays at 0
    ASSERT_TRUE(w.started());
    w.Fire();
    EXPECT_EQ(w.bulletcounter, 100) << "a shot held back spends nothing";
    EXPECT_EQ(shots(), 0);
    EXPECT_FLOAT_EQ(w.FireTimeStamp, 0.f);

    steps(1);
    w.Fire();
    EXPECT_EQ(w.bulletcounter, 99);
    EXPECT_EQ(shots(), 1);
    EXPECT_FLOAT_EQ(w.FireTimeStamp, rt().time().time() + 0.05f);
}

// Held and automatic fire call every step: only the calls that shoot spend a bullet.
TEST_F(WeaponTest, TwoCallsWithinTheFireRateShootOnceAndSpendOneBullet) {
    // With steps of 0.02 s the first call shoots at 0.02 and sets the stamp to 0.07. The second
    // call comes at the same time and is dropped, the one at 0.06 is still too early, and the one
    // at 0.08 shoots again.
    Weapon& w = gun();
    steps(1);
    w.Fire();
    w.Fire();
    EXPECT_EQ(w.bulletcounter, 99);
    EXPECT_EQ(shots(), 1);

    steps(2);  // 0.04 s later: still within the 0.05 s rate
    w.Fire();
    EXPECT_EQ(w.bulletcounter, 99);
    EXPECT_EQ(shots(), 1);

    steps(1);
    w.Fire();
    EXPECT_EQ(w.bulletcounter, 98);
    EXPECT_EQ(shots(), 2);
}

TEST_F(WeaponTest, EachShotPlaysOneRandomClipDrawnAfterTheSpread) {
    Weapon& w = gun();
    w.ShootingSounds = {ClipRef{"bang a"}, ClipRef{"bang b"}, ClipRef{"bang c"}};
    w.disperse = 0.3f;
    steps(1);
    // Reseeded after the first step, so numbers drawn during start-up cannot shift the sequence.
    // From here the test's own generator has to make the same draws in the same order as the
    // weapon, or the predicted clips drift apart from the played ones.
    rt().random().reseed(77);
    Random predict(77);
    std::vector<std::string> expected, played;
    for (int shot = 0; shot < 8; ++shot) {
        // The results are thrown away: these three draws only move the predictor past the x, y and
        // z spread that the shot takes before choosing its clip. A ray that hits nothing still
        // makes them.
        for (int axis = 0; axis < 3; ++axis) predict.range(-0.3f, 0.3f);
        // The upper bound of the integer range is exclusive, so range(0, 3) gives 0, 1 or 2, the
        // valid indices of the three clips.
        expected.push_back(w.ShootingSounds[static_cast<size_t>(predict.range(0, 3))].name);
        w.Fire();
        // Three steps are 0.06 s, just over the fire rate of 0.05 s. With two, the next call would
        // be dropped and would leave the predictor one shot ahead.
        steps(3);
    }
    for (const PlayRecord& p : audio_->plays()) {
        played.push_back(p.clip);
        EXPECT_TRUE(p.one_shot);
        EXPECT_EQ(p.object, "gun");
    }
    EXPECT_EQ(played, expected);
}

TEST_F(WeaponTest, NoSoundsPlaysNothing) {
    Weapon& w = gun();
    // With an empty list there is no index to draw, so the clip choice has to be skipped. The
    // bullet is still spent, which means that shots() cannot count the shots of a gun without
    // sounds.
    w.ShootingSounds.clear();
    steps(1);
    w.Fire();
    EXPECT_EQ(w.bulletcounter, 99);
    EXPECT_TRUE(audio_->plays().empty());
}

// ---- magazine and reload -------------------------------------------------------------------

struct ReloadCase {
    WeaponType type;
    int32_t refilled;  // from a gun that started the mission with 12
};
void PrintTo(const ReloadCase& c, std::ostream* os) { *os << static_cast<int>(c.type); }
// Every type with its magazine after the reload.
const ReloadCase kReloadCases[] = {{WeaponType::Rifle, 100},     {WeaponType::MissileLauncher, 2},
                                   {WeaponType::Pistol, 12},     {WeaponType::Shotgun, 12},
                                   {WeaponType::GatlingGun, 12}, {WeaponType::GrenadeLauncher, 12}};

TEST_F(WeaponTest, TheHeavyGunsKickInTheHandsTheOthersDoNot) {
    for (const auto& [type, kicks] :
         {std::pair{WeaponType::Pistol, false}, std::pair{WeaponType::Rifle, false},
          std::pair{WeaponType::GatlingGun, false}, std::pair{WeaponType::Shotgun, true},
          std::pair{WeaponType::GrenadeLauncher, true},
          std::pair{WeaponType::MissileLauncher, true}}) {
        SCOPED_TRACE(static_cast<int>(type));
        Weapon& w = gun(type);
        w.bulletcounter = 12;
        steps(1);
        const uint32_t before = input().last_rumble().count;
        w.Fire();
        EXPECT_EQ(input().last_rumble().count, before + (kicks ? 1u : 0u));
        rt().destroy(w.object());
        steps(1);
    }
}

class WeaponReloadTest : public test::WeaponTest,
                         public ::testing::WithParamInterface<ReloadCase> {};

TEST_P(WeaponReloadTest, LastBulletStartsAFourSecondReload) {
    const ReloadCase c = GetParam();
    Weapon& w = gun(c.type);
    // Set before the first step because start-up remembers this count as the full magazine. The
    // later change to 1 comes after start-up, so a refill to 12 can only come from the remembered
    // value. The rifle and missile launcher ignore it and refill to 100 and 2.
    w.bulletcounter = 12;
    steps(1);
    w.bulletcounter = 1;
    w.Fire();
    // The shot itself still goes out.
    EXPECT_EQ(shots(), 1);
    EXPECT_EQ(w.bulletcounter, 0);
    EXPECT_TRUE(animation_->is_playing("Reload"));
    EXPECT_FALSE(controls_->active_self());
    EXPECT_TRUE(reloading_->active_self());

    // The two waits close in on the 4 s mark from both sides: after 199 steps, at 3.98 s, the
    // reload must still be running, and after 201 steps, at 4.02 s, it must be over.
    steps(199);  // 3.98 s after the shot
    EXPECT_FALSE(controls_->active_self());
    EXPECT_TRUE(reloading_->active_self());
    EXPECT_EQ(w.bulletcounter, 0);

    steps(2);
    EXPECT_TRUE(controls_->active_self());
    EXPECT_FALSE(reloading_->active_self());
    EXPECT_EQ(w.bulletcounter, c.refilled);

    // The refilled gun fires on without a further reload.
    w.Fire();
    // This matters most for the missile launcher, whose full magazine is 2: the shot leaves 1,
    // which must not count as empty. The reload starts when the count reaches 0 or less.
    EXPECT_EQ(w.bulletcounter, c.refilled - 1);
    EXPECT_TRUE(controls_->active_self());
    EXPECT_FALSE(reloading_->active_self());
}

// A gun that starts empty has nothing to get back: it reloads at every shot.
TEST_F(WeaponTest, AGunThatStartedEmptyStaysEmpty) {
    Weapon& w = gun(WeaponType::Pistol);
    // A start count of 0 is also the remembered magazine of a pistol. Fire does not refuse an
    // empty gun: it takes the count to -1 and begins a reload, and the refill sets the count back
    // to 0 instead of adding to it.
    w.bulletcounter = 0;
    steps(1);
    w.Fire();
    EXPECT_EQ(w.bulletcounter, -1);
    steps(201);
    EXPECT_EQ(w.bulletcounter, 0) << "refilled to the 0 it started with";
    EXPECT_TRUE(controls_->active_self());
    w.Fire();
    EXPECT_FALSE(controls_->active_self()) << "and its next shot reloads again";
}

INSTANTIATE_TEST_SUITE_P(Types, WeaponReloadTest, ::testing::ValuesIn(kReloadCases));

TEST_F(WeaponTest, EveryCallAtAnEmptyMagazineStartsItsOwnReload) {
    Weapon& w = gun(WeaponType::Rifle);
    // The first call takes the count to -1 and the second, a second later, to -2. Both start their
    // own 4 s wait, and neither cancels or extends the other, so two refills arrive one second
    // apart.
    w.bulletcounter = 0;
    steps(1);
    w.Fire();
    steps(50);  // 1 s later
    w.Fire();
    EXPECT_EQ(w.bulletcounter, -2);
    steps(151);  // the first wait is over
    EXPECT_EQ(w.bulletcounter, 100);
    EXPECT_TRUE(controls_->active_self());
    // The count is already 100 from the first refill, so a second one would go unnoticed. Lowering
    // it to 7 makes it visible: 50 more steps bring the total to 201 since the second call, and
    // the count jumps back to 100.
    w.bulletcounter = 7;
    steps(50);  // the second one refills again
    EXPECT_EQ(w.bulletcounter, 100);
}

TEST_F(WeaponTest, AutomaticFireWaitsForTheReload) {
    Weapon& w = gun(WeaponType::Rifle);
    w.bulletcounter = 1;
    MatchRecord::AutoFire = true;
    GameObject& enemy = target(10.f, "Finish");
    // Far more health than two shots of 50 can take, so the enemy stays in front of the gun and a
    // missing shot can only be due to the magazine.
    enemy.add_component<Health>().HP = 1000000;
    steps(1);  // aims, fires the last bullet
    EXPECT_EQ(shots(), 1);
    EXPECT_EQ(w.bulletcounter, 0);
    // The refill comes in the routine phase of the frame 4 s after the shot, after that
    // frame's step has found the magazine still empty.
    steps(200);
    EXPECT_EQ(shots(), 1);
    EXPECT_EQ(w.bulletcounter, 100);
    steps(1);
    // The fixed step runs before the routines of the same frame, so the refill is first seen by
    // the step of the following frame. That step fires at once and brings the count from 100 to
    // 99.
    EXPECT_EQ(shots(), 2);
    EXPECT_EQ(w.bulletcounter, 99);
}

// ---- ray shots -----------------------------------------------------------------------------

TEST_F(WeaponTest, ShotgunCastsTenRaysEachWithItsOwnSpread) {
    Weapon& w = gun(WeaponType::Shotgun);
    GameObject& tracer = rt().create_template("Tracer");
    tracer.add_component<GenericBullet>();
    w.BulletTemplate = TemplateRef{tracer.ref()};
    // Wide enough to catch all ten rays. The spread moves a direction by at most 0.005 per axis,
    // which is about a quarter of a unit at the wall's distance. The wall carries no body zone, so
    // the hits still spawn tracers.
    box(Vec3(0.f, 0.f, 50.f), Vec3(200.f, 200.f, 1.f), "wall");
    steps(1);
    ASSERT_FLOAT_EQ(w.disperse, 0.f);

    rt().random().reseed(4242);
    Random predict(4242);
    // Rays leave from the head, not from the gun or a spawn point. Its pose is taken before the
    // shot so that the prediction uses what the weapon saw.
    const Vec3 origin = head_->position(), forward = head_->forward();
    w.Fire();
    // The shotgun opens its spread to the limit before it casts: disperse was 0 a moment ago, yet
    // the first ray is already predicted below with the full range of 0.5.
    EXPECT_FLOAT_EQ(w.disperse, w.errorLimit);
    EXPECT_EQ(shots(), 1);
    EXPECT_EQ(w.bulletcounter, 99);

    const std::vector<GenericBullet*> tracers = under_gun<GenericBullet>();
    ASSERT_EQ(tracers.size(), 10u);
    for (size_t i = 0; i < tracers.size(); ++i) {
        // Filled one axis per statement because the draws must happen in the order x, y, z. As
        // constructor arguments the three calls would run in an unspecified order and could give a
        // different vector on another compiler.
        Vec3 spread;
        spread.x = predict.range(-0.5f, 0.5f) / 100.f;
        spread.y = predict.range(-0.5f, 0.5f) / 100.f;
        spread.z = predict.range(-0.5f, 0.5f) / 100.f;
        for (int axis = 0; axis < 3; ++axis) EXPECT_LE(std::abs(spread[axis]), 0.005f);
        ASSERT_FALSE(tracers[i]->target.empty()) << i;
        // Directions are compared because the distance to the wall differs from ray to ray. The
        // tracers come in spawn order, which has to match the order of the draws for ray i to meet
        // its own prediction.
        const Vec3 ray = glm::normalize(tracers[i]->target.point - origin);
        EXPECT_TRUE(near_vec(ray, glm::normalize(forward + spread), 1e-5f)) << "ray " << i;
    }
    // The record holds the last ray's hit.
    EXPECT_EQ(w.hit.point, tracers.back()->target.point);
}

// Which components the hit object carries, and what the shot should do.
struct HitCase {
    const char* name;
    bool health, soldier, explosive, exp, head, body;
    int bloods;
    // Read only when the case has a body zone; the 0 in the other rows is a filler.
    int32_t health_hp;  // after the shot
    bool tracer;
    // Subtracted from the 5 enemies that the fixture puts on the counter.
    int kills;
};
void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class WeaponHitTest : public test::WeaponTest, public ::testing::WithParamInterface<HitCase> {
protected:
    WeaponHitTest() {
        gun();
        // The weapon faces +x while its head looks along +z: the push follows the weapon.
        gun_->set_rotation(euler(0.f, 90.f, 0.f));
        // Set after the gun's rotation, since the head is a child of the gun and turns with it. In
        // the other order the head would end up looking along +x and the ray would miss the
        // target.
        head_->set_rotation(identity_rotation());
        GameObject& tracer = rt().create_template("Tracer");
        tracer.add_component<GenericBullet>();
        weapon_->BulletTemplate = TemplateRef{tracer.ref()};
    }
};

TEST_P(WeaponHitTest, AppliesEveryTestThatTheHitObjectMeets) {
    const HitCase c = GetParam();
    Weapon& w = *weapon_;
    GameObject& obj = target(10.f);
    // The pointers stay null for components that the case leaves out, and the checks further down
    // use them as switches.
    Health* health = c.health ? &obj.add_component<Health>() : nullptr;
    SoldierHealth* soldier = c.soldier ? &obj.add_component<SoldierHealth>() : nullptr;
    if (c.explosive) obj.add_component<Explosive>();
    Exp* exp = c.exp ? &obj.add_component<Exp>() : nullptr;
    HeadShot* head = c.head ? &obj.add_component<HeadShot>() : nullptr;
    Rigidbody* body = nullptr;
    if (c.body) {
        body = &obj.add_component<Rigidbody>();
        // Without gravity the velocity measured after the step comes from the shot alone.
        body->set_use_gravity(false);
    }
    steps(1);
    w.Fire();

    ASSERT_EQ(w.hit.hit_object(), &obj);
    EXPECT_NEAR(w.hit.point.z, 9.f, 1e-4f);
    EXPECT_EQ(bloods(), c.bloods);
    // Blood takes its position from the hit point and its rotation from the object that was hit.
    // The fixture's template has the same tag but is not found here, as the cases that expect 0
    // show.
    for (GameObject* blood : rt().find_all_with_tag(test::kBloodTag)) {
        EXPECT_TRUE(near_vec(blood->position(), w.hit.point));
        EXPECT_EQ(blood->rotation(), obj.rotation());
    }
    if (health) {
        EXPECT_EQ(health->HP, c.health_hp);
    }
    // A body-zone hit lowers the bar by a fixed 0.3, from 1 to 0.7, whatever the damage. The
    // target is untagged, so the aim display does not overwrite the bar with the health, as it
    // does for an enemy.
    EXPECT_FLOAT_EQ(bar_->fill_amount(), c.health ? 0.7f : 1.f);
    if (soldier) {
        EXPECT_FLOAT_EQ(soldier->health, 0.f);
        EXPECT_EQ(soldier->hits_taken(), 1);
    }
    if (exp) {
        EXPECT_EQ(exp->HP, 50);
    }
    if (head) {
        EXPECT_EQ(head->HP, -900);
        EXPECT_TRUE(head->dead);
    }
    EXPECT_EQ(MatchRecord::enemycounter, 5 - c.kills);
    // An explosive or a head zone takes its object out of the scene. Removal waits for the end of
    // the frame, which is why the component pointers can still be read here, after the shot and
    // before another step.
    EXPECT_EQ(obj.removal_pending(), c.explosive || c.head);

    const std::vector<GenericBullet*> tracers = under_gun<GenericBullet>();
    ASSERT_EQ(tracers.size(), c.tracer ? 1u : 0u);
    if (c.tracer) {
        EXPECT_EQ(tracers[0]->target.hit_object(), &obj);
        EXPECT_EQ(tracers[0]->target.point, w.hit.point);
        EXPECT_EQ(tracers[0]->target.normal, w.hit.normal);
        // No BulletSpawnPoint is assigned in this fixture, so the tracer starts from the weapon's
        // own position.
        EXPECT_TRUE(near_vec(tracers[0]->object().position(), gun_->position()));
    }

    if (body) {
        steps(1);
        // Ten units of force along the weapon's axis for one step, at the hit point in front of
        // the centre, which also turns the body.
        EXPECT_TRUE(near_vec(body->velocity(), Vec3(10.f * kStep, 0.f, 0.f), 1e-4f));
        // The ray hits the near face at z = 9 while the centre is at z = 10, so the lever arm is
        // (0, 0, -1). Crossed with a force of (10, 0, 0) it gives a torque of (0, -10, 0), hence
        // the negative turn about y.
        EXPECT_LT(body->angular_velocity().y, -1e-3f);
    }
}

// Effects add up when an object carries several zones. Body, soldier and head zones leave one
// blood each, which makes 3 for AllZones, while explosives and destructibles leave none. A body
// zone suppresses the tracer even when other zones are present. The names become test names, so
// they must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    HitObjects, WeaponHitTest,
    ::testing::Values(
        //      name            hlth   sold   expl   exp    head   body  blood  HP  tracer kills
        HitCase{"BodyZone", true, false, false, false, false, false, 1, 50, false, 0},
        HitCase{"SoldierHealth", false, true, false, false, false, false, 1, 0, true, 0},
        HitCase{"Explosive", false, false, true, false, false, false, 0, 0, true, 0},
        HitCase{"Destructible", false, false, false, true, false, false, 0, 0, true, 0},
        HitCase{"HeadZone", false, false, false, false, true, false, 1, 0, true, 1},
        HitCase{"RigidBody", false, false, false, false, false, true, 0, 0, true, 0},
        HitCase{"Plain", false, false, false, false, false, false, 0, 0, true, 0},
        // All at once, in order: the body zone loses 50 to the ray, then the explosive it
        // carries goes off around it and kills it.
        HitCase{"AllZones", true, true, true, true, true, false, 3, 50 - 10000, false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The player's shots throw up what they strike by its surface, as the soldiers' bullets do.
class WeaponImpactTest : public test::WeaponTest {
protected:
    WeaponImpactTest() {
        register_render_components();
        Weapon& w = gun();
        w.impactEffect = strike("Dust");
        w.sparksEffect = strike("Sparks");
        w.splintersEffect = strike("Splinters");
        w.mistEffect = strike("Mist");
    }

    // An effect template named for what it shows, its burst drawn from the effects' own
    // generator unless said otherwise.
    TemplateRef strike(const char* name, bool own_random = true) {
        GameObject& t = rt().create_template(name);
        auto& burst = t.add_component<ParticleBurst>();
        burst.count = 8;
        burst.own_random = own_random;
        return TemplateRef{t.ref()};
    }

    // A wall ahead whose face shows `texture`.
    GameObject& wall(const char* texture, const char* tag = "Untagged") {
        GameObject& w = target(10.f, tag, "wall");
        w.add_component<MeshRenderer>().texture.name = texture;
        return w;
    }
};

TEST_F(WeaponImpactTest, AShotThrowsUpWhatTheSurfaceItStrikesIsMadeOf) {
    struct Case {
        const char* texture;
        const char* tag;  // an enemy's body zone is a soldier, whatever it shows
        const char* effect;
    };
    const Case cases[] = {{"steel", "Untagged", "Sparks"},
                          {"crate", "Untagged", "Splinters"},
                          {"concrete", "Untagged", "Dust"},
                          {"camo", "HitBox", "Mist"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        GameObject& struck = wall(c.texture, c.tag);
        if (std::string(c.tag) == "HitBox") struck.add_component<Health>();
        steps(30);
        weapon_->Fire();
        ASSERT_EQ(weapon_->hit.hit_object(), &struck);
        for (const char* other : {"Dust", "Sparks", "Splinters", "Mist"})
            if (std::string(other) != c.effect) {
                EXPECT_EQ(rt().find_by_name(other), nullptr);
            }
        GameObject* fx = rt().find_by_name(c.effect);
        ASSERT_NE(fx, nullptr);
        EXPECT_TRUE(near_vec(fx->position(), weapon_->hit.point));
        // Thrown back off the face the shot struck.
        EXPECT_TRUE(near_vec(fx->forward(), Vec3(0.f, 0.f, -1.f)));
        const ParticleBurst* shown = fx->get_component<ParticleBurst>();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->particles().size(), 8u);
        rt().destroy(*fx);
        rt().destroy(struck);
        steps(1);
    }
}

TEST_F(WeaponImpactTest, ShowingTheImpactsDrawsNoneOfTheGamesRandomNumbers) {
    wall("steel");
    Weapon& w = *weapon_;
    // The game's next number after a run of shots, from the same seed.
    const auto next_after_shots = [&] {
        rt().random().reseed(77);
        for (int i = 0; i < 6; ++i) {
            steps(15);
            w.Fire();
        }
        return rt().random().value();
    };
    const float shown = next_after_shots();
    EXPECT_NE(rt().find_by_name("Sparks"), nullptr);
    w.impactEffect = w.sparksEffect = w.splintersEffect = w.mistEffect = TemplateRef{};
    const float none = next_after_shots();
    EXPECT_EQ(shown, none);
    // A burst drawn from the game's generator would have moved it: the check would tell.
    w.sparksEffect = strike("Sparks", false);
    EXPECT_NE(next_after_shots(), none);
}

TEST_F(WeaponTest, MissWithATracerSpawnsOneWithAnEmptyTarget) {
    Weapon& w = gun();
    GameObject& tracer = rt().create_template("Tracer");
    tracer.add_component<GenericBullet>();
    GameObject& point = rt().create_object("BulletSpawnPoint", gun_);
    // The offset and the small tilt set this pose apart from the gun's, so a tracer placed at the
    // weapon instead of the spawn point would fail both pose checks below.
    point.set_local_position(Vec3(0.f, 0.1f, 0.5f));
    point.set_local_rotation(euler(-5.f, 0.f, 0.f));
    w.BulletSpawnPoint = &point;
    steps(1);

    w.Fire();  // no tracer template yet
    EXPECT_TRUE(w.hit.empty());
    EXPECT_TRUE(under_gun<GenericBullet>().empty());

    // Assigned after a shot has already been fired: the template is looked up when a shot is made,
    // not remembered at start-up. The 0.06 s that follow let the next call through the rate gate.
    w.BulletTemplate = TemplateRef{tracer.ref()};
    steps(3);
    w.Fire();
    EXPECT_TRUE(w.hit.empty());
    const std::vector<GenericBullet*> tracers = under_gun<GenericBullet>();
    ASSERT_EQ(tracers.size(), 1u);
    EXPECT_TRUE(tracers[0]->target.empty());
    EXPECT_TRUE(near_vec(tracers[0]->object().position(), point.position()));
    // A quaternion and its negative describe the same rotation, so the absolute dot product is
    // compared with 1 instead of the components with each other.
    EXPECT_GT(std::abs(glm::dot(tracers[0]->object().rotation(), point.rotation())), 1.f - 1e-5f);
}

// ---- projectiles ---------------------------------------------------------------------------

class WeaponProjectileTest : public test::WeaponTest,
                             public ::testing::WithParamInterface<WeaponType> {};

TEST_P(WeaponProjectileTest, LaunchesOneProjectileAndHandsOverTheWeaponsValues) {
    Weapon& w = gun(GetParam());
    gun_->set_position(Vec3(1.f, 2.f, 3.f));
    gun_->set_rotation(euler(0.f, 90.f, 0.f));
    GameObject& point = rt().create_object("BulletSpawnPoint", gun_);
    point.set_local_position(Vec3(0.f, 0.2f, 1.f));
    point.set_local_rotation(euler(-10.f, 0.f, 0.f));
    GameObject& missile = rt().create_template("Missile");
    missile.set_tag("Missile");
    missile.add_component<SphereCollider>().radius = 0.1f;
    Rigidbody& rb = missile.add_component<Rigidbody>();
    // Launching works as an impulse, so the mass divides it: a launchForce of 50 on a mass of 2
    // gives the 25 units per second expected below, along the missile's own tilted forward axis.
    rb.mass = 2.f;
    rb.use_gravity = false;
    missile.add_component<Explosive>();
    missile.add_component<MissileGuidance>();
    GameObject& flash = rt().create_template("Flash");
    flash.set_tag("Flash");
    GameObject& tank = rt().create_object("tank");

    w.ammoType = AmmoType::Projectile;
    w.BulletTemplate = TemplateRef{missile.ref()};
    w.MuzzleFlashTemplate = TemplateRef{flash.ref()};
    w.BulletSpawnPoint = &point;
    // Damage, Force, lockTarget and lockDistance all differ from the weapon's defaults, so a value
    // that was not handed over cannot pass by chance.
    w.Damage = 70;
    w.Force = 30;
    w.launchForce = 50;
    w.lockTarget = true;
    w.lockDistance = 250.f;
    w.enemyTags = {"Enemy", "Tank"};
    w.target = &tank;
    steps(1);
    w.Fire();

    // Checked directly after Fire, with no step in between. The missile has not moved or steered
    // yet, so pose, speed and guidance are still exactly what the weapon gave it.
    const std::vector<GameObject*> launched = rt().find_all_with_tag("Missile");
    ASSERT_EQ(launched.size(), 1u);
    GameObject& m = *launched[0];
    EXPECT_EQ(m.parent(), nullptr);
    EXPECT_TRUE(near_vec(m.position(), point.position()));
    EXPECT_GT(std::abs(glm::dot(m.rotation(), point.rotation())), 1.f - 1e-5f);
    EXPECT_TRUE(near_vec(m.get_component<Rigidbody>()->velocity(), m.forward() * 25.f, 1e-3f));
    const Explosive& explosive = *m.get_component<Explosive>();
    EXPECT_EQ(explosive.damage, 70);
    EXPECT_EQ(explosive.force, 30);
    const MissileGuidance& guidance = *m.get_component<MissileGuidance>();
    EXPECT_EQ(guidance.target.get(), &tank);
    EXPECT_EQ(guidance.owner.get(), gun_);
    EXPECT_EQ(guidance.enemyTags, w.enemyTags);
    EXPECT_TRUE(guidance.lockTarget);
    EXPECT_FLOAT_EQ(guidance.lockDistance, 250.f);

    // The muzzle flash goes under the weapon at the same pose; no ray was cast.
    const std::vector<GameObject*> flashes = rt().find_all_with_tag("Flash");
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_EQ(flashes[0]->parent(), gun_);
    EXPECT_TRUE(near_vec(flashes[0]->position(), point.position()));
    EXPECT_TRUE(w.hit.empty());
    EXPECT_EQ(shots(), 1);
    EXPECT_EQ(w.target.get(), &tank);
}

// The ammo type decides between ray and projectile, not the weapon type. The shotgun case shows
// it: start-up gives it ten rays per shot, yet it launches a single projectile and draws no hit.
INSTANTIATE_TEST_SUITE_P(Types, WeaponProjectileTest,
                         ::testing::Values(WeaponType::MissileLauncher, WeaponType::Shotgun));

TEST_F(WeaponTest, ProjectileWithoutATemplateStillFlashesKicksAndSounds) {
    Weapon& w = gun(WeaponType::GrenadeLauncher);
    w.ammoType = AmmoType::Projectile;
    w.recoil = true;
    GameObject& flash = rt().create_template("Flash");
    flash.set_tag("Flash");
    w.MuzzleFlashTemplate = TemplateRef{flash.ref()};
    GameObject& slide = rt().create_object("slide", gun_);
    w.MovableModel = &rt().create_object("slide part", &slide);
    steps(1);
    // Both are moved off their usual values after start-up, so the 0.2 that each holds after the
    // call must have been written by the shot itself. The slide offset of -0.2 along z has the
    // size of the default sliderDis.
    w.initRecoilSpeed = 1.f;
    w.initSliderSpeed = 1.f;
    const size_t objects = rt().object_count();

    w.Fire();
    // The missing projectile template is skipped without leaving an empty object behind, and the
    // rest of the shot carries on.
    EXPECT_EQ(rt().object_count(), objects + 1);  // the flash only
    EXPECT_EQ(rt().find_all_with_tag("Flash").size(), 1u);
    EXPECT_FLOAT_EQ(w.initSliderSpeed, 0.2f);
    EXPECT_EQ(w.reloadOffset, Vec3(0.f, 0.f, -0.2f));
    EXPECT_FLOAT_EQ(w.initRecoilSpeed, 0.2f);
    EXPECT_EQ(shots(), 1);
    EXPECT_EQ(w.bulletcounter, 99);
}

// ---- aim display ---------------------------------------------------------------------------

struct DisplayCase {
    const char* name;
    bool has_health;
    int32_t hp;
    const char* text;
    float fill;
};
void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

class WeaponDisplayTest : public test::WeaponTest,
                          public ::testing::WithParamInterface<DisplayCase> {};

// The enemy is in front of the gun before the first step, so one step both starts the weapon and
// runs the aim ray. The label and the bar are then read without a shot having been fired.
TEST_P(WeaponDisplayTest, AimedEnemyShowsTheTargetCrosshairAndItsHealth) {
    const DisplayCase c = GetParam();
    gun();
    GameObject& enemy = target(10.f, "Finish");
    if (c.has_health) enemy.add_component<Health>().HP = c.hp;
    steps(1);
    EXPECT_FALSE(crosshair_->active_self());
    EXPECT_TRUE(target_crosshair_->active_self());
    EXPECT_TRUE(health_bg_->active_self());
    EXPECT_EQ(label_->text, c.text);
    EXPECT_FLOAT_EQ(bar_->fill_amount(), c.fill);
    // The buttons are left as they were.
    EXPECT_TRUE(fire_button_->active_self());
    EXPECT_FALSE(final_button_->active_self());
    EXPECT_EQ(shots(), 0) << "automatic fire is off";
}

INSTANTIATE_TEST_SUITE_P(Health, WeaponDisplayTest,
                         ::testing::Values(DisplayCase{"ThreeQuarters", true, 75, "75 %", 0.75f},
                                           DisplayCase{"AboveFull", true, 150, "150 %", 1.f},
                                           DisplayCase{"Zero", true, 0, "0 %", 0.f},
                                           DisplayCase{"Negative", true, -20, "0 %", 0.f},
                                           DisplayCase{"NoBodyZone", false, 0, "", 1.f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WeaponTest, AimingAwayFromEnemiesReturnsToIdle) {
    gun();
    GameObject& enemy = target(10.f, "HitBox");
    steps(1);
    ASSERT_TRUE(health_bg_->active_self());
    // The buttons are swapped by hand, as the final target would leave them. Aiming at an enemy
    // does not touch them, so putting them right again has to be the work of the idle state.
    fire_button_->set_active(false);
    final_button_->set_active(true);

    // The box stays where it is and the ray still hits it; the tag alone decides whether it counts
    // as an enemy. Hitting something else resets the display, unlike hitting nothing.
    enemy.set_tag("Untagged");
    steps(1);
    EXPECT_TRUE(crosshair_->active_self());
    EXPECT_FALSE(target_crosshair_->active_self());
    EXPECT_TRUE(fire_button_->active_self());
    EXPECT_FALSE(final_button_->active_self());
    EXPECT_FALSE(health_bg_->active_self());
}

// What the crosshair is told of a shot: a hit on an enemy zone that leaves it alive, a kill,
// or nothing for what is no enemy zone.
struct ReportCase {
    const char* name;
    bool body, head, barrel;
    int32_t body_hp;
    uint32_t hits, kills;
};

class WeaponReportTest : public WeaponTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(WeaponReportTest, ReportsEachEnemyHitAndWhetherItKilled) {
    const ReportCase c = GetParam();
    Weapon& w = gun();
    w.Damage = 50;
    GameObject& obj = target(10.f);
    if (c.body) obj.add_component<Health>().HP = c.body_hp;
    if (c.head) obj.add_component<HeadShot>();
    if (c.barrel) obj.add_component<Exp>();
    steps(1);
    const hit_feedback::Reports before = hit_feedback::reports();
    w.Fire();
    ASSERT_EQ(w.hit.hit_object(), &obj);
    EXPECT_EQ(hit_feedback::reports().enemy_hits - before.enemy_hits, c.hits);
    EXPECT_EQ(hit_feedback::reports().kills - before.kills, c.kills);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, WeaponReportTest,
    ::testing::Values(ReportCase{"body_left_alive", true, false, false, 100, 1, 0},
                      ReportCase{"body_killed", true, false, false, 50, 1, 1},
                      ReportCase{"head", false, true, false, 100, 1, 1},
                      ReportCase{"barrel", false, false, true, 100, 0, 0},
                      ReportCase{"plain_box", false, false, false, 100, 0, 0}),
    [](const ::testing::TestParamInfo<ReportCase>& i) { return std::string(i.param.name); });

TEST_F(WeaponTest, AMissKeepsTheDisplayAsItWas) {
    Weapon& w = gun();
    GameObject& enemy = target(10.f, "Finish");
    enemy.add_component<Health>().HP = 60;
    steps(1);
    // An inactive object takes its collider out of the scene, so the ray finds nothing. None of
    // the three display states applies then, and the last one stays on the screen.
    enemy.set_active(false);
    steps(1);
    EXPECT_TRUE(w.hit.empty());
    EXPECT_FALSE(crosshair_->active_self());
    EXPECT_TRUE(target_crosshair_->active_self());
    EXPECT_TRUE(health_bg_->active_self());
    EXPECT_EQ(label_->text, "60 %");
}

TEST_F(WeaponTest, LastEnemyIsFrozenForTheFinalShot) {
    // Added before the soldier gets its NavAgent, so the navigation service is there when the
    // agent is created and run.
    rt().add_service(std::make_unique<NavigationWorld>());
    Weapon& w = gun();
    // Bullets left and automatic fire switched on would normally give a shot. The counter at 0 is
    // what holds it back, so the check for no shots tests that condition and not an empty gun.
    w.bulletcounter = 5;
    MatchRecord::AutoFire = true;
    MatchRecord::enemycounter = 0;
    // Moved to the side so that aiming it requires a real turn. From (3, 0, 0) to the hit point at
    // (0, 0, 9) the direction is (-3, 0, 9) before normalising, clearly different from the +z it
    // starts with.
    bullet_pos_->set_position(Vec3(3.f, 0.f, 0.f));
    GameObject& enemy = target(10.f, "HitBox", "soldier");
    SoldierBehaviour& behaviour = enemy.add_component<SoldierBehaviour>();
    CoverFinder& finder = enemy.add_component<CoverFinder>();
    SoldierGun& soldier_gun = enemy.add_component<SoldierGun>();
    NavAgent& agent = enemy.add_component<NavAgent>();
    // The animator sits on a child of the soldier, so the freeze has to search below the object
    // for it as well as on the object itself.
    Animator& animator = rt().create_object("rig", &enemy).add_component<Animator>();
    // Guards the checks after the step: a component that began switched off would make them pass
    // without the weapon doing anything.
    ASSERT_TRUE(behaviour.enabled() && finder.enabled() && soldier_gun.enabled() &&
                agent.enabled() && animator.enabled());

    steps(1);
    EXPECT_FALSE(behaviour.enabled());
    EXPECT_FALSE(finder.enabled());
    EXPECT_FALSE(soldier_gun.enabled());
    EXPECT_FALSE(agent.enabled());
    EXPECT_FALSE(animator.enabled());
    EXPECT_FALSE(fire_button_->active_self());
    EXPECT_TRUE(final_button_->active_self());
    EXPECT_TRUE(crosshair_->active_self());
    EXPECT_FALSE(target_crosshair_->active_self());
    EXPECT_FALSE(health_bg_->active_self());
    EXPECT_TRUE(near_vec(bullet_pos_->forward(),
                         glm::normalize(w.hit.point - bullet_pos_->position()), 1e-5f));
    EXPECT_EQ(w.bulletcounter, 5) << "no automatic fire at the last enemy";
    EXPECT_EQ(shots(), 0);

    // Nothing here switches it back on.
    enemy.set_tag("Untagged");
    steps(2);
    EXPECT_FALSE(behaviour.enabled());
    EXPECT_FALSE(animator.enabled());
}

// Aimed at by the head, the whole soldier stands still for the final shot, not the head alone.
TEST_F(WeaponTest, LastEnemyAimedAtByTheHeadIsFrozenWhole) {
    rt().add_service(std::make_unique<NavigationWorld>());
    Weapon& w = gun();
    w.bulletcounter = 5;
    MatchRecord::enemycounter = 0;
    GameObject& soldier = rt().create_object("soldier");
    // The soldier has no collider of its own, so the ray can only meet the head. The behaviour and
    // the agent are on the parent, and the weapon must climb from the hit object to reach them.
    soldier.set_position(Vec3(0.f, -1.f, 10.f));
    SoldierBehaviour& behaviour = soldier.add_component<SoldierBehaviour>();
    NavAgent& agent = soldier.add_component<NavAgent>();
    GameObject& head = target(10.f, "Finish", "head");
    // The head keeps its place in the world when it is attached. If its position were taken as
    // local to the soldier, it would land at z = 20 and one unit lower.
    head.set_parent(&soldier, true);
    steps(1);
    ASSERT_EQ(w.hit.hit_object(), &head);
    EXPECT_FALSE(behaviour.enabled());
    EXPECT_FALSE(agent.enabled());
}

TEST_F(WeaponTest, KillThatLeavesOneToGoShowsTheFinalTargetInTheSameStep) {
    Weapon& w = gun();
    w.bulletcounter = 5;
    MatchRecord::AutoFire = true;
    // With the counter at 1 automatic fire is still allowed, and the head shot takes it to 0. The
    // final-target test later in the same step reads the new value, so the final button appears
    // without waiting for another step.
    MatchRecord::enemycounter = 1;
    GameObject& enemy = target(10.f, "Finish", "head");
    enemy.add_component<HeadShot>();
    steps(1);
    EXPECT_EQ(MatchRecord::enemycounter, 0);
    EXPECT_EQ(w.hit.hit_object(), nullptr) << "the head was removed at the end of the frame";
    // The on-enemy part of the step ran before the shot, the final-target part after it.
    EXPECT_TRUE(target_crosshair_->active_self());
    EXPECT_TRUE(health_bg_->active_self());
    EXPECT_FALSE(fire_button_->active_self());
    EXPECT_TRUE(final_button_->active_self());
}

// ---- automatic fire ------------------------------------------------------------------------

struct AutoCase {
    const char* name;
    bool auto_fire;
    int32_t bullets;
    int32_t enemies;
    const char* tag;
    bool fires;
};
void PrintTo(const AutoCase& c, std::ostream* os) { *os << c.name; }

class WeaponAutoFireTest : public test::WeaponTest,
                           public ::testing::WithParamInterface<AutoCase> {};

// One step covers the whole chain: start-up, the aim ray, the automatic shot and the display. The
// clock is already at 0.02 in that step, so the rate gate does not hold the shot back.
TEST_P(WeaponAutoFireTest, FiresAtAnAimedEnemyOnlyWhenAllowed) {
    const AutoCase c = GetParam();
    Weapon& w = gun();
    w.bulletcounter = c.bullets;
    MatchRecord::AutoFire = c.auto_fire;
    MatchRecord::enemycounter = c.enemies;
    Health& health = target(10.f, c.tag).add_component<Health>();
    health.HP = 1000;
    steps(1);
    EXPECT_EQ(shots(), c.fires ? 1 : 0);
    EXPECT_EQ(w.bulletcounter, c.bullets - (c.fires ? 1 : 0));
    EXPECT_EQ(health.HP, c.fires ? 950 : 1000);
    if (c.fires) {
        // The display shows the health after the shot: the shot lowered the bar by 0.3, the
        // display then set it from HP.
        EXPECT_EQ(label_->text, "950 %");
        EXPECT_FLOAT_EQ(bar_->fill_amount(), 1.f);
    }
}

// The rows that must not fire each change a single condition of the first row, so a failure names
// the gate that broke. With an empty magazine automatic fire does not call Fire at all, which is
// why the count stays at 0 instead of going to -1.
INSTANTIATE_TEST_SUITE_P(Gates, WeaponAutoFireTest,
                         ::testing::Values(AutoCase{"FinishZone", true, 5, 5, "Finish", true},
                                           AutoCase{"HitBoxZone", true, 5, 5, "HitBox", true},
                                           AutoCase{"LastBullet", true, 1, 5, "Finish", true},
                                           AutoCase{"AutoFireOff", false, 5, 5, "Finish", false},
                                           AutoCase{"EmptyMagazine", true, 0, 5, "Finish", false},
                                           AutoCase{"FinalTarget", true, 5, 0, "Finish", false},
                                           AutoCase{"NotAnEnemy", true, 5, 5, "Untagged", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WeaponTest, HealthShownIsThatOfWhatTheShotHit) {
    Weapon& w = gun();
    MatchRecord::AutoFire = true;
    Health& health = target(10.f, "Finish").add_component<Health>();
    // The shot takes 50 of the 80 before the display is written, so the label has to read 30 %.
    // Written before the shot it would still show 80 %, and the bar would be left at the wrong
    // level.
    health.HP = 80;
    steps(1);
    EXPECT_EQ(health.HP, 30);
    EXPECT_EQ(label_->text, "30 %");
    EXPECT_FLOAT_EQ(bar_->fill_amount(), 0.3f);
    EXPECT_EQ(w.hit.hit_object(), &health.object());
}

// ---- fire and zoom controls ----------------------------------------------------------------

struct ControlCase {
    WeaponType type;
    int shots_while_held;  // over 4 steps of holding button 0; each spends a bullet
};
void PrintTo(const ControlCase& c, std::ostream* os) { *os << static_cast<int>(c.type); }

class WeaponControlTest : public test::WeaponTest,
                          public ::testing::WithParamInterface<ControlCase> {};

TEST_P(WeaponControlTest, AutomaticGunsFireWhileHeldOthersOnPress) {
    const ControlCase c = GetParam();
    Weapon& w = gun(c.type);
    steps(1);
    script().set_mouse_button(0, true);
    // For an automatic gun the shots fall in the first and the fourth of these steps: 0.06 s lie
    // between them, while the second and third come 0.02 and 0.04 s after the first. The other
    // guns react to the press and ignore the hold.
    steps(4);
    EXPECT_EQ(w.bulletcounter, 100 - c.shots_while_held);
    EXPECT_EQ(shots(), c.shots_while_held);

    script().set_mouse_button(0, false);
    // The pause shows that a released control fires nothing, and it carries the clock well past
    // the rate gate, so the next press gets its shot in its first step.
    steps(3);
    EXPECT_EQ(w.bulletcounter, 100 - c.shots_while_held);
    script().set_mouse_button(0, true);
    steps(1);
    EXPECT_EQ(w.bulletcounter, 99 - c.shots_while_held);
    EXPECT_EQ(shots(), c.shots_while_held + 1);
}

INSTANTIATE_TEST_SUITE_P(Types, WeaponControlTest,
                         // Held for 0.08 s with the 0.05 s rate: every step calls, two shoot.
                         ::testing::Values(ControlCase{WeaponType::Rifle, 2},
                                           ControlCase{WeaponType::GatlingGun, 2},
                                           ControlCase{WeaponType::Pistol, 1},
                                           ControlCase{WeaponType::Shotgun, 1},
                                           ControlCase{WeaponType::GrenadeLauncher, 1},
                                           ControlCase{WeaponType::MissileLauncher, 1}));

TEST_F(WeaponTest, ReleasingTheFireControlResetsTheShotgunSpread) {
    Weapon& w = gun(WeaponType::Shotgun);
    // Different from the default limit of 0.5, so the spread is seen to follow the field. A
    // shotgun jumps straight to the limit with its first shot, where automatic guns climb to it,
    // and it stays there until the control is let go.
    w.errorLimit = 0.8f;
    steps(1);
    script().set_mouse_button(0, true);
    steps(1);
    EXPECT_FLOAT_EQ(w.disperse, 0.8f);
    steps(2);
    EXPECT_FLOAT_EQ(w.disperse, 0.8f);
    script().set_mouse_button(0, false);
    steps(1);
    EXPECT_FLOAT_EQ(w.disperse, 0.f);
    script().set_mouse_button(0, true);
    steps(1);
    EXPECT_FLOAT_EQ(w.disperse, 0.8f);
}

TEST_F(WeaponTest, AutomaticShotsWidenTheSpreadUpToItsLimit) {
    Weapon& w = gun(WeaponType::Rifle);
    w.errorLimit = 2.f;
    w.FireRate = 0.03f;  // every other step shoots
    steps(1);
    script().set_mouse_button(0, true);
    // Shots fall in steps 1, 3, 5, 7 and 9, each adding 0.5. The fourth reaches the limit of 2 and
    // the fifth leaves it there, which is why nine steps give five shots but four different
    // values.
    const float expected[] = {0.5f, 0.5f, 1.f, 1.f, 1.5f, 1.5f, 2.f, 2.f, 2.f};
    for (float e : expected) {
        steps(1);
        EXPECT_NEAR(w.disperse, e, 1e-5f) << "after " << w.bulletcounter;
    }
    EXPECT_EQ(shots(), 5);
    script().set_mouse_button(0, false);
    steps(1);
    EXPECT_FLOAT_EQ(w.disperse, 0.f);
}

// The fire control follows the fire buttons on the screen. Held through a reload (tapped for
// a gun that fires on each press), it spends nothing and shoots nothing until the reload gives
// the buttons back.
class WeaponFireDuringReloadTest : public test::WeaponTest,
                                   public ::testing::WithParamInterface<ReloadCase> {
protected:
    // One step of a player working the fire control: held, or pressed every other step.
    void work_fire(const Weapon& w) {
        // An automatic gun is held down without a break. For the others pressed_ flips with every
        // call, starting with a press, so every second step is a fresh press. Start-up decides
        // automatic, so the weapon must have started before this is called.
        script().set_mouse_button(0, w.automatic || !pressed_);
        pressed_ = !pressed_;
        steps(1);
    }
    bool pressed_ = false;
};

TEST_P(WeaponFireDuringReloadTest, SpendsNothingUntilTheButtonsAreBack) {
    const ReloadCase c = GetParam();
    Weapon& w = gun(c.type);
    w.bulletcounter = 12;
    steps(1);
    w.bulletcounter = 1;
    work_fire(w);  // the last bullet: the shot goes out and the reload hides the buttons
    ASSERT_EQ(shots(), 1);
    ASSERT_EQ(w.bulletcounter, 0);
    // The reload switches off the parent group, not the button, whose own flag stays on. Asking
    // for active_self here would miss that it is hidden, and so would a fire control that looked
    // at nothing else.
    ASSERT_FALSE(fire_button_->active_in_hierarchy());
    EXPECT_FALSE(input().primary_available());
    int waited = 0;
    // The limit of 250 keeps a reload that never ends from hanging the test; the count is then
    // reported as a mismatch with 200.
    for (; !controls_->active_self() && waited < 250; ++waited) {
        work_fire(w);
        ASSERT_EQ(shots(), 1) << "after " << waited << " steps of the reload";
        // The step that ends the reload also refills the magazine, so the empty count is checked
        // just while the buttons are hidden. The shot count holds for that last step too, because
        // the refill comes after its fire check.
        if (!controls_->active_self()) {
            ASSERT_EQ(w.bulletcounter, 0) << "after " << waited;
        }
    }
    EXPECT_EQ(waited, 200) << "4 s of fixed steps";
    EXPECT_EQ(w.bulletcounter, c.refilled);
    // A step with the control up makes the next call a new press, which guns that are not
    // automatic need. Clearing pressed_ keeps the helper in line with the real button state;
    // otherwise its next call might release instead of press.
    script().set_mouse_button(0, false);
    pressed_ = false;
    steps(1);
    EXPECT_TRUE(input().primary_available());
    work_fire(w);
    EXPECT_EQ(shots(), 2) << "firing again once the buttons are back";
    EXPECT_LT(w.bulletcounter, c.refilled);
}

INSTANTIATE_TEST_SUITE_P(Types, WeaponFireDuringReloadTest, ::testing::ValuesIn(kReloadCases));

// Kept outside the component so the test can read it without holding on to the instance. It
// outlives a test, so the test resets it before use.
int g_final_shots = 0;

// What the final-shot button is bound to, counted.
struct FinalShotCount final : Component {
    void Fire2() { ++g_final_shots; }
    static void describe(TypeBuilder<FinalShotCount>& t) {
        // The button binding names its handler by this string, so it must match the one used in
        // the ButtonBinding below.
        t.handler("Fire2", &FinalShotCount::Fire2);
    }
};

// At the last enemy the fire control presses the final-shot button in the gun's place: once
// per press, even when one frame runs two steps, and no bullet goes.
TEST_F(WeaponTest, FireAtTheFinalTargetPressesTheFinalShotButtonOncePerPress) {
    // The type must be registered before the binding can find Fire2 by name. The registry outlives
    // the test, hence a name that no scene component uses.
    TypeRegistry::global().add<FinalShotCount>("WeaponTestFinalShot");
    g_final_shots = 0;
    auto& handler = rt().create_object("final shot handler").add_component<FinalShotCount>();
    final_button_->add_component<Button>().on_click.push_back(
        ButtonBinding{ComponentRefBase(&handler), "Fire2", HandlerArg{}});
    // A rifle fires in every allowed step while held, so it would shoot and press repeatedly if
    // the control still reached the gun. The counts below then show that a hold is treated as one
    // press.
    Weapon& w = gun(WeaponType::Rifle);
    w.bulletcounter = 5;
    MatchRecord::enemycounter = 0;
    target(10.f, "HitBox");
    // The final button starts hidden; this step aims at the last enemy and brings it up. The
    // control has to be pressed after that, or the press would meet the ordinary fire button.
    steps(1);
    ASSERT_TRUE(final_button_->active_in_hierarchy());
    EXPECT_TRUE(input().primary_available());

    script().set_mouse_button(0, true);
    rt().step_frame(2 * kStep);  // one frame, two steps: one press
    EXPECT_EQ(g_final_shots, 1);
    steps(5);  // held
    EXPECT_EQ(g_final_shots, 1);
    script().set_mouse_button(0, false);
    steps(1);
    script().set_mouse_button(0, true);
    steps(1);
    EXPECT_EQ(g_final_shots, 2);
    EXPECT_EQ(w.bulletcounter, 5);
    EXPECT_EQ(shots(), 0);

    // The component is switched off while its object stays visible. The release and new press that
    // follow are needed, because a control that was merely still held would add nothing anyway.
    final_button_->get_component<Button>()->set_enabled(false);
    script().set_mouse_button(0, false);
    steps(1);
    script().set_mouse_button(0, true);
    steps(1);
    EXPECT_EQ(g_final_shots, 2) << "a switched-off button takes no press";
}

// A pickup swaps the gun mid-reload: its reload ends with it, so the controls every gun shares
// come back rather than staying hidden with no gun able to fire.
TEST_F(WeaponTest, AGunPutAwayMidReloadGivesTheControlsBack) {
    Weapon& w = gun(WeaponType::Rifle);
    w.bulletcounter = 1;
    steps(1);
    w.Fire();
    ASSERT_FALSE(controls_->active_self());
    ASSERT_TRUE(reloading_->active_self());
    // The controls are back as soon as the object goes inactive, without a step in between: the
    // weapon undoes the hiding itself instead of leaving it to the reload, which stops with the
    // object.
    gun_->set_active(false);
    EXPECT_TRUE(controls_->active_self());
    EXPECT_FALSE(reloading_->active_self());
    steps(210);
    EXPECT_EQ(w.bulletcounter, 0) << "the reload did not finish";

    // Switched off but still out, the gun keeps reloading and its buttons stay hidden.
    gun_->set_active(true);
    // The magazine is still at 0, so this call starts a new reload from the beginning; nothing is
    // left of the one that was cut short.
    w.Fire();
    ASSERT_FALSE(controls_->active_self());
    // Disabling the component is not the same as deactivating its object: the running reload goes
    // on, gives back the buttons after its 4 s and refills the rifle to 100.
    w.set_enabled(false);
    EXPECT_FALSE(controls_->active_self());
    steps(201);
    EXPECT_TRUE(controls_->active_self());
    EXPECT_EQ(w.bulletcounter, 100);
}

struct ZoomCase {
    bool zoomable;
    // Field of view in degrees while the secondary control is down and after it is let go.
    float held, released;
};
void PrintTo(const ZoomCase& c, std::ostream* os) { *os << (c.zoomable ? "zoomable" : "fixed"); }

class WeaponZoomTest : public test::WeaponTest, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(WeaponZoomTest, SecondaryControlNarrowsTheViewByTwentyDegrees) {
    const ZoomCase c = GetParam();
    // Set before the first step, since start-up keeps this angle as the one that the zoom works
    // from and returns to.
    camera_->field_of_view = 70.f;
    Weapon& w = gun();
    w.zoomable = c.zoomable;
    steps(1);
    script().set_mouse_button(1, true);
    // Held for several steps to show that the 20 degrees are taken from the starting angle and not
    // from the current one: 70 gives 50 after three steps, where repeated subtraction would give
    // 10.
    steps(3);
    EXPECT_FLOAT_EQ(camera_->field_of_view, c.held);
    script().set_mouse_button(1, false);
    steps(1);
    EXPECT_FLOAT_EQ(camera_->field_of_view, c.released);
}

// The second row is the control case: with zoomable off, the same input must leave the camera at
// 70 throughout.
INSTANTIATE_TEST_SUITE_P(Weapons, WeaponZoomTest,
                         ::testing::Values(ZoomCase{true, 50.f, 70.f},
                                           ZoomCase{false, 70.f, 70.f}));

}  // namespace
}  // namespace sp
