// Every gun a player can take into a mission reaches an enemy at fighting range: holding fire
// at a shipped soldier 30 m ahead hurts it within 2 s, whether the gun shoots rays or
// launches a projectile that has to fly there.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "actors/look_control.h"
#include "ai/soldier_ai.h"
#include "combat/projectiles.h"
#include "combat/weapon.h"
#include "combat/zones.h"
#include "content_fixture.h"
#include "platform/camera.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"

namespace sp::test {
namespace {

// Frames of one fixed step each, so a press of the fire control always meets a weapon step.
constexpr double kFrame = GameTime::kFixedStep;
constexpr float kRange = 30.f;       // metres from the player to the soldier
constexpr double kReachTime = 2.0;   // seconds of held fire
constexpr double kSettleTime = 1.0;  // the gun's recoil recovery runs 0.8 s after it comes up
const Vec3 kChest(0.f, 1.f, 0.f);    // above the soldier's feet

// A soldier standing still, as the gun leaves the last enemy for the final shot: its fighting
// and walking are switched off, its hit zones stay as shipped.
void stand_still(GameObject& soldier) {
    soldier.get_component<SoldierBehaviour>()->set_enabled(false);
    soldier.get_component<CoverFinder>()->set_enabled(false);
    soldier.get_component<SoldierGun>()->set_enabled(false);
    soldier.get_component<NavAgent>()->set_enabled(false);
}

// What the soldier has lost: a kill (which removes it), or health off either zone.
class Wounds {
public:
    explicit Wounds(GameObject& soldier)
        : soldier_(soldier.ref()),
          body_(soldier.get_component<Health>()),
          head_(soldier.get_component_in_children<HeadShot>()),
          body_hp_(body_->HP),
          head_hp_(head_->HP),
          kills_(MatchRecord::kill) {}

    bool any() const {
        if (MatchRecord::kill > kills_) return true;
        return soldier_.get() && (body_->HP < body_hp_ || head_->HP < head_hp_);
    }

private:
    ObjRef soldier_;
    const Health* body_;  // read only while the soldier is there
    const HeadShot* head_;
    int32_t body_hp_, head_hp_, kills_;
};

// Mission 1 of mode 1 as an open range: its cover, crates and soldiers put away so the line
// is clear, automatic fire off so only the fire control shoots.
class OpenRange : public ::testing::Test {
protected:
    Runtime& rt() { return game_.rt(); }

    void open(int gun) {
        gm_ = &game_.start_mission(0, 0, gun);
        EXPECT_TRUE(rt().press_button("Auto fire on"));  // it switches automatic fire off
        gm_->levels[0]->set_active(false);
        // The soldiers and crates leave their mission for the top of the scene as they start.
        for (GameObject* g : rt().roots())
            if (!g->is_template() && (g->get_component<Health>() || g->get_component<Exp>()))
                g->set_active(false);
        rt().run_seconds(kSettleTime, kFrame);
    }

    GameObject& player() { return *gm_->player; }
    Weapon& weapon() { return *gm_->guns[SelectionRecord::GunCount]->get_component<Weapon>(); }

    // One of the mode's own enemy templates, standing `distance` ahead of the player.
    GameObject& soldier_ahead(float distance) {
        const Vec3 at = player().position() + player().forward() * distance;
        GameObject& soldier =
            rt().spawn(*gm_->enemy_sp[0].get(), at, player().rotation() * angle_axis(180.f, kUp));
        stand_still(soldier);
        return soldier;
    }

    // Pitches the camera through the look input until the screen centre is on `point`.
    void aim_at(Vec3 point) {
        const LookControl& look = *player().get_component<LookControl>();
        const Vec3 d = point - Camera::main()->object().position();
        const float down = glm::degrees(std::atan2(-d.y, std::hypot(d.x, d.z)));
        game_.script().add_look(Vec2(0.f, -(down - look.pitch()) / look.sensitivity));
        rt().step_frame(kFrame);
    }

    // Runs frames until the soldier is hurt or `limit` seconds have passed; the time taken.
    double time_to_hurt(const Wounds& wounds, double limit) {
        double t = 0.0;
        while (t < limit && !wounds.any()) {
            rt().step_frame(kFrame);
            t += kFrame;
        }
        return t;
    }

    ShippedContent game_;
    GameManager* gm_ = nullptr;
};

// ---- Every gun ------------------------------------------------------------------------

class GunReach : public OpenRange, public ::testing::WithParamInterface<int> {};

TEST_P(GunReach, HoldingFireHurtsASoldierThirtyMetresAhead) {
    open(GetParam());
    GameObject& soldier = soldier_ahead(kRange);
    aim_at(soldier.position() + kChest);
    const Ray aim = Camera::main()->viewport_point_to_ray(Vec2(0.5f));
    const RayHit seen = physics::raycast(aim.origin, aim.direction, 2 * kRange);
    ASSERT_TRUE(seen && &seen.hit_object()->root() == &soldier) << "the crosshair is on it";

    const Wounds wounds(soldier);
    game_.script().set_mouse_button(0, true);
    time_to_hurt(wounds, kReachTime);
    EXPECT_TRUE(wounds.any()) << "no damage after " << kReachTime << " s of held fire";
}

INSTANTIATE_TEST_SUITE_P(Shipped, GunReach, ::testing::Range(0, 7),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Gun" + std::to_string(info.param);
                         });

// ---- The rocket launcher's missile ----------------------------------------------------

constexpr int kLauncher = 6;  // the last of the guns
constexpr float kMissileRange = 60.f;
constexpr double kMissileTime = 1.5;  // seconds to a soldier at kMissileRange
constexpr double kMissileSlack = 0.25;

// What the missile knows of its target when it leaves: the launcher's lock, a target of its
// own from its tag search, or nothing, so it flies straight where it was pointed.
enum class Lock { handed_over, found_by_tag, none };

struct MissileCase {
    const char* name;
    Lock lock;
};
void PrintTo(const MissileCase& c, std::ostream* os) { *os << c.name; }

class MissileReach : public OpenRange, public ::testing::WithParamInterface<MissileCase> {
protected:
    // The launcher's own missile from its muzzle, pointed at `point`, filled as a shot fills it.
    void launch_at(Vec3 point, GameObject* locked, bool search) {
        Weapon& w = weapon();
        const Vec3 from = w.BulletSpawnPoint->position();
        GameObject& shot =
            rt().spawn(*w.BulletTemplate.get(), from, look_rotation(point - from, kUp));
        auto& guidance = *shot.get_component<MissileGuidance>();
        guidance.target = locked;
        guidance.owner = w.object().ref();
        guidance.enemyTags = w.enemyTags;
        guidance.lockTarget = search;
        guidance.lockDistance = w.lockDistance;
    }
};

TEST_P(MissileReach, HitsASoldierSixtyMetresAwayInAboutASecondAndAHalf) {
    const Lock lock = GetParam().lock;
    open(kLauncher);
    ASSERT_EQ(weapon().weaponType, WeaponType::MissileLauncher);
    GameObject& soldier = soldier_ahead(kMissileRange);
    const Wounds wounds(soldier);
    launch_at(soldier.position() + kChest, lock == Lock::handed_over ? &soldier : nullptr,
              lock == Lock::found_by_tag);
    const double t = time_to_hurt(wounds, 2 * kMissileTime);
    ASSERT_TRUE(wounds.any()) << "the missile never got there";
    EXPECT_NEAR(t, kMissileTime, kMissileSlack);
}

INSTANTIATE_TEST_SUITE_P(Shipped, MissileReach,
                         ::testing::Values(MissileCase{"Locked", Lock::handed_over},
                                           MissileCase{"FoundByTag", Lock::found_by_tag},
                                           MissileCase{"Unlocked", Lock::none}),
                         [](const ::testing::TestParamInfo<MissileCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace sp::test
