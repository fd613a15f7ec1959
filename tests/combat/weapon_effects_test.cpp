// Weapon: the recoil recovery of the aiming head, the kick, slide return and spin of the
// gun's moving part, and the target lock with its release.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "combat/projectiles.h"
#include "combat/weapon.h"
#include "weapon_fixture.h"

namespace sp {
namespace {

using test::kStep;
using test::near_vec;
using test::WeaponTest;

// Degrees of heading of `v` about the vertical, from +z toward +x.
float heading(Vec3 v) { return glm::degrees(std::atan2(v.x, v.z)); }

// Counts lines whose whole text equals `text`, so a line that merely contains it is not counted.
// The lock tests use the count to tell a single acquisition from repeated ones.
int log_lines_with(const LogCapture& log, const std::string& text) {
    int n = 0;
    for (const LogLine& l : log.lines()) n += l.text == text ? 1 : 0;
    return n;
}

// ---- recoil recovery -----------------------------------------------------------------------

// The gun in the hands of a player turned 30 degrees to the right; the head looks along the
// player's axis.
class WeaponRecoilTest : public WeaponTest {
protected:
    // Recoil is switched on before the first step, so the recovery that starts with the weapon is
    // still pending when a test begins. Tests that want an idle weapon run one step and then
    // recover().
    WeaponRecoilTest() {
        player_ = &rt().create_object("player");
        player_->set_rotation(euler(0.f, 30.f, 0.f));
        gun(WeaponType::Pistol, player_).recoil = true;
    }

    // Runs steps until the recovery is idle; the number of steps it took.
    int recover() {
        int n = 0;
        // The same strict comparison decides whether a recovery is running: progress equal to the
        // end value counts as idle. The cap of 1000 turns a recovery that never advances into a
        // failed expectation instead of a hang.
        while (weapon_->initRecoilSpeed < weapon_->recoilSpeed && n < 1000) {
            steps(1);
            ++n;
        }
        return n;
    }

    // Its forward axis is the direction the recovery pulls the head back to. The 30 degree turn
    // keeps that axis apart from world +z, so a recovery toward the world axis would fail.
    GameObject* player_;
};

TEST_F(WeaponRecoilTest, RunsOnceAfterTheWeaponBecomesActive) {
    steps(1);
    // One step at progress 0.2: the kick of half of recoilVertical, blended a fifth back.
    const Vec3 d = (player_->forward() + Vec3(0.f, 0.05f, 0.f)) * 0.8f + player_->forward() * 0.2f;
    EXPECT_TRUE(near_vec(head_->forward(), glm::normalize(d), 1e-5f));
    // Progress is used first and advanced by one step time afterwards: the blend ran at 0.2, and
    // 0.2 + 0.02 is left for the next step.
    EXPECT_NEAR(weapon_->initRecoilSpeed, 0.22f, 1e-6f);
    const int more = recover();
    // Progress climbs from 0.2 by 0.02 a step, so reaching 1.0 takes 40 steps or 0.8 s. The
    // tolerance admits one extra step from float rounding.
    EXPECT_NEAR((1 + more) * kStep, 0.8f, kStep + 1e-4f);
    EXPECT_TRUE(near_vec(head_->forward(), player_->forward(), 1e-4f));
}

TEST_F(WeaponRecoilTest, ShotKicksTheAimUpAndRecoversOntoTheRootAxis) {
    steps(1);
    recover();
    ASSERT_TRUE(near_vec(head_->forward(), player_->forward(), 1e-4f));
    weapon_->Fire();
    EXPECT_FLOAT_EQ(weapon_->initRecoilSpeed, 0.2f);
    // Fire() only rewinds the progress; the head moves in the steps that follow.
    EXPECT_TRUE(near_vec(head_->forward(), player_->forward(), 1e-4f)) << "the kick itself";

    float highest = 0.f;
    int highest_at = 0;
    for (int i = 1; i <= 10; ++i) {
        steps(1);
        const float pitch = pitch_up(head_->forward());
        if (pitch > highest) highest = pitch, highest_at = i;
        // Straight up: the heading stays the player's.
        EXPECT_NEAR(heading(head_->forward()), 30.f, 1e-3f);
    }
    // Each step adds 0.05 of upward kick and then removes the current progress as a fraction. The
    // upward part runs 0.04, 0.070, 0.091, 0.105, 0.111, 0.113, 0.111, so it peaks at the sixth
    // step, and atan(0.113) is about 6.4 degrees.
    EXPECT_NEAR(highest, 6.4f, 0.1f);
    EXPECT_EQ(highest_at, 6);

    const int more = recover();
    EXPECT_NEAR((10 + more) * kStep, 0.8f, kStep + 1e-4f);
    EXPECT_TRUE(near_vec(head_->forward(), player_->forward(), 1e-4f));
    // The last step's kicked direction: the head, nearly home by then, plus the kick.
    EXPECT_TRUE(near_vec(weapon_->newDirCam, Vec3(0.f, 0.05f, 0.f) + player_->forward(), 2e-3f));
}

TEST_F(WeaponRecoilTest, UpwardLookAtTheShotIsPulledBackOntoTheRootAxis) {
    steps(1);
    recover();
    // An upward part of 0.36 on a unit forward gives atan(0.36), about 19.8 degrees of pitch. The
    // recovery blends toward the player's axis and not toward the look held at the shot, so this
    // pitch is lost as well.
    head_->set_rotation(look_rotation(player_->forward() + Vec3(0.f, 0.36f, 0.f)));
    ASSERT_NEAR(pitch_up(head_->forward()), 20.f, 0.3f);
    weapon_->Fire();
    recover();
    EXPECT_TRUE(near_vec(head_->forward(), player_->forward(), 1e-4f));
    // Idle again: the head is left wherever the player looks.
    head_->set_rotation(euler(-15.f, 10.f, 0.f));
    const Quat looking = head_->rotation();
    steps(5);
    // Exact equality is intended: an idle recovery must not write the head's rotation at all, not
    // even a nearly identical one.
    EXPECT_EQ(head_->rotation(), looking);
}

TEST_F(WeaponRecoilTest, EndValueAtTheShotProgressStartsNoRecovery) {
    // One end value equals the shot's starting progress of 0.2 and one lies below it, which covers
    // both sides of the strict comparison. The end value is set before the first step, so the
    // starting recovery does not run either.
    for (float end : {0.2f, 0.1f}) {
        weapon_->recoilSpeed = end;
        head_->set_rotation(euler(-10.f, 30.f, 0.f));
        const Quat looking = head_->rotation();
        steps(1);
        weapon_->Fire();
        steps(5);
        EXPECT_EQ(head_->rotation(), looking) << end;
        EXPECT_FLOAT_EQ(weapon_->initRecoilSpeed, 0.2f) << end;
        steps(3);  // past the fire rate
    }
}

TEST_F(WeaponRecoilTest, SwitchedOffNeitherKicksNorRecovers) {
    weapon_->recoil = false;
    head_->set_rotation(euler(-10.f, 30.f, 0.f));
    const Quat looking = head_->rotation();
    steps(1);
    // 0.7 is a marker that differs from both possible mistakes: a shot that rewound the progress
    // would leave 0.2, and a recovery step would move it on to 0.72.
    weapon_->initRecoilSpeed = 0.7f;
    weapon_->Fire();
    EXPECT_FLOAT_EQ(weapon_->initRecoilSpeed, 0.7f);
    steps(5);
    EXPECT_EQ(head_->rotation(), looking);
    EXPECT_FLOAT_EQ(weapon_->initRecoilSpeed, 0.7f);
}

// ---- model kick, slide return and spin -----------------------------------------------------

// The gun turned to face +x, with a slide part whose rest is its parent's position.
class WeaponSlideTest : public WeaponTest {
protected:
    WeaponSlideTest() {
        gun();
        // With the gun facing +x, its local -z is world -x. An offset applied without converting
        // it to world space would show up on the wrong axis.
        gun_->set_rotation(euler(0.f, 90.f, 0.f));
        rest_ = &rt().create_object("slide rest", gun_);
        rest_->set_local_position(Vec3(0.f, 0.1f, 0.3f));
        part_ = &rt().create_object("slide", rest_);
        weapon_->MovableModel = part_;
    }

    // World-space offset of the part from its home. Measuring against the parent keeps the gun's
    // own position out of the result.
    Vec3 displacement() const { return part_->position() - rest_->position(); }

    GameObject* rest_;
    GameObject* part_;
};

TEST_F(WeaponSlideTest, StartDrawsThePartHomeWithoutAnOffset) {
    part_->set_local_position(Vec3(0.f, 0.f, 0.1f));  // 0.1 along the weapon's axis, +x
    steps(1);
    // The first return starts at progress 0.49 and carries no kick, so one step keeps 0.51 of the
    // distance: 0.1 becomes 0.051.
    EXPECT_TRUE(near_vec(displacement(), Vec3(0.1f * (1.f - 0.49f), 0.f, 0.f), 1e-6f));
    int n = 1;
    while (weapon_->initSliderSpeed < weapon_->sliderSpeed && n < 100) {
        steps(1);
        ++n;
    }
    EXPECT_EQ(n, 26);  // (1 - 0.49) / 0.02 steps
    EXPECT_TRUE(near_vec(displacement(), Vec3(0.f), 1e-6f));
}

TEST_F(WeaponSlideTest, KickPushesThePartBackAlongTheWeaponAndEasesItHome) {
    // The starting return takes 26 steps, so 30 leave the slide idle and at home before the shot.
    steps(30);
    ASSERT_TRUE(near_vec(displacement(), Vec3(0.f), 1e-6f));
    weapon_->Fire();
    EXPECT_FLOAT_EQ(weapon_->initSliderSpeed, 0.2f);
    // The offset is stored in the weapon's own space, backward along z. The next step turns it
    // into reloadOffsetWorld, which is (-0.2, 0, 0) for this gun.
    EXPECT_EQ(weapon_->reloadOffset, Vec3(0.f, 0.f, -0.2f));
    EXPECT_TRUE(near_vec(displacement(), Vec3(0.f), 1e-6f)) << "the kick moves nothing itself";

    steps(1);
    EXPECT_TRUE(near_vec(weapon_->reloadOffsetWorld, Vec3(-0.2f, 0.f, 0.f), 1e-6f));
    EXPECT_TRUE(near_vec(displacement(), Vec3(-0.8f * 0.2f, 0.f, 0.f), 1e-5f));

    float farthest = 0.f;
    int farthest_at = 1;
    int n = 1;
    while (weapon_->initSliderSpeed < weapon_->sliderSpeed && n < 100) {
        steps(1);
        ++n;
        const Vec3 e = displacement();
        EXPECT_NEAR(e.y, 0.f, 1e-6f);
        EXPECT_NEAR(e.z, 0.f, 1e-6f);
        if (-e.x > farthest) farthest = -e.x, farthest_at = n;
    }
    // Same recurrence as the aim: add the kick, then keep 1 minus the progress. In units of the
    // 0.2 kick the displacement goes 0.8, 1.40, 1.83, 2.09, 2.23, 2.26, 2.22, so the part travels
    // about 0.452, more than twice the single offset, and turns back after step 6.
    EXPECT_NEAR(farthest, 2.26f * 0.2f, 0.002f);
    EXPECT_EQ(farthest_at, 6);
    EXPECT_NEAR(n * kStep, 0.8f, kStep + 1e-4f);
    EXPECT_TRUE(near_vec(displacement(), Vec3(0.f), 1e-5f));
}

TEST_F(WeaponSlideTest, EndValueAtTheKickProgressLeavesThePartAtRest) {
    // The shot sets progress to 0.2, which is not below this end value, so the stored kick is
    // never applied to the part.
    weapon_->sliderSpeed = 0.2f;
    steps(1);
    weapon_->Fire();
    steps(10);
    EXPECT_TRUE(near_vec(displacement(), Vec3(0.f), 1e-6f));
    EXPECT_FLOAT_EQ(weapon_->initSliderSpeed, 0.2f);
}

TEST_F(WeaponSlideTest, SpinWithoutSlideDecaysToATenthInASecond) {
    // A zero slide distance switches off the slide kick alone; the torque still starts the spin.
    weapon_->sliderDis = 0.f;
    weapon_->sliderTorque = 30.f;
    steps(1);
    weapon_->Fire();
    EXPECT_FLOAT_EQ(weapon_->currentTorque, 30.f);
    EXPECT_EQ(weapon_->reloadOffset, Vec3(0.f)) << "no slide kick";

    steps(1);
    // One eased step: omega 4, x = 0.08, from rest.
    const float k = 1.f / (1.f + 0.08f + 0.48f * 0.08f * 0.08f + 0.235f * 0.08f * 0.08f * 0.08f);
    // Critically damped easing toward zero. With k about 0.923, the torque becomes (30 + 2.4) *
    // 0.923, about 29.91, and the carried velocity about -8.86. refVel has to survive between
    // steps, since the next step continues from it.
    EXPECT_NEAR(weapon_->currentTorque, (30.f + 4.f * 30.f * kStep) * k, 1e-4f);
    EXPECT_NEAR(weapon_->refVel, -4.f * (4.f * 30.f * kStep) * k, 1e-4f);
    // The part turned by the full 30 degrees, so the rotation uses the torque from before the
    // decay. The absolute dot product accepts a quaternion and its negation, which describe the
    // same rotation.
    EXPECT_GT(std::abs(glm::dot(part_->local_rotation(), angle_axis(30.f, kRight))), 1.f - 1e-6f);

    float turned = 30.f;
    for (int i = 1; i < 50; ++i) {
        // The torque is added before the step because the step turns by the value it finds and
        // decays it afterwards.
        turned += weapon_->currentTorque;
        steps(1);
    }
    // One second after the shot.
    EXPECT_GT(weapon_->currentTorque, 0.08f * 30.f);
    // The continuous curve is (1 + 4t) * exp(-4t), about 0.092 at one second; the bounds leave
    // room for the stepwise approximation.
    EXPECT_LT(weapon_->currentTorque, 0.11f * 30.f);
    const Quat expected = angle_axis(std::fmod(turned, 360.f), kRight);
    EXPECT_GT(std::abs(glm::dot(part_->local_rotation(), expected)), 1.f - 1e-4f);
    EXPECT_TRUE(near_vec(displacement(), Vec3(0.f), 1e-6f));
}

TEST_F(WeaponSlideTest, KickSetsSlideAndSpinTogether) {
    weapon_->sliderTorque = 12.f;
    steps(30);
    weapon_->Fire();
    EXPECT_FLOAT_EQ(weapon_->initSliderSpeed, 0.2f);
    EXPECT_FLOAT_EQ(weapon_->currentTorque, 12.f);
    steps(1);
    // One step after the kick the part sits near -0.16, and the spin of the same step has turned
    // it by 12 degrees.
    EXPECT_LT(displacement().x, -0.1f);
    EXPECT_GT(std::abs(glm::dot(part_->local_rotation(), angle_axis(12.f, kRight))), 1.f - 1e-6f);
}

TEST_F(WeaponTest, WithoutAMovablePartShotsStillKickTheAim) {
    Weapon& w = gun();
    w.recoil = true;
    w.sliderTorque = 30.f;
    // The starting aim recovery needs 40 steps, so 45 leave it idle and the rewind to 0.2 is the
    // shot's doing.
    steps(45);
    ASSERT_GE(w.initRecoilSpeed, w.recoilSpeed);
    w.Fire();
    EXPECT_FLOAT_EQ(w.initRecoilSpeed, 0.2f);
    // 0.49 is the slide's starting progress: without a part it is neither advanced by the steps
    // nor rewound by the shot.
    EXPECT_FLOAT_EQ(w.initSliderSpeed, 0.49f);
    EXPECT_FLOAT_EQ(w.currentTorque, 0.f);
    EXPECT_EQ(w.reloadOffset, Vec3(0.f));
    steps(1);
    EXPECT_GT(pitch_up(head_->forward()), 1.f);
}

// ---- target lock ---------------------------------------------------------------------------

class WeaponLockTest : public WeaponTest {
protected:
    // The lock is switched on before the first step, so a single step is enough to acquire a
    // target placed in front of the gun.
    WeaponLockTest() {
        Weapon& w = gun(WeaponType::MissileLauncher);
        w.lockTarget = true;
        w.enemyTags = {"Enemy", "Tank"};
    }
};

struct LockCase {
    const char* name;
    // Reach is judged at the near face: 400.5 puts it at 399.5, within 400, while 500 puts it at
    // 499, beyond 400 but within 600.
    float z;  // the object's near face is at z - 1
    const char* tag;
    float lock_distance;
    bool locked;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LockCase. Without it a failing case is printed as raw bytes.
void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

class WeaponLockReachTest : public WeaponLockTest,
                            public ::testing::WithParamInterface<LockCase> {};

TEST_P(WeaponLockReachTest, LocksTheFirstListedTagWithinReach) {
    const LockCase c = GetParam();
    weapon_->lockDistance = c.lock_distance;
    GameObject& obj = target(c.z, c.tag, "tank");
    LogCapture log;
    steps(1);
    EXPECT_EQ(weapon_->target.get(), c.locked ? &obj : nullptr);
    EXPECT_EQ(log_lines_with(log, "Target Name: tank"), c.locked ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Reach, WeaponLockReachTest,
                         ::testing::Values(LockCase{"WithinReach", 100.f, "Enemy", 400.f, true},
                                           LockCase{"SecondListedTag", 100.f, "Tank", 400.f, true},
                                           LockCase{"JustWithin", 400.5f, "Enemy", 400.f, true},
                                           LockCase{"BeyondReach", 500.f, "Enemy", 400.f, false},
                                           LockCase{"LongerReach", 500.f, "Enemy", 600.f, true},
                                           LockCase{"UnlistedTag", 100.f, "Friend", 400.f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WeaponLockTest, TagListedTwiceLocksOnceAndLogsOnce) {
    weapon_->enemyTags = {"Enemy", "Enemy"};
    GameObject& obj = target(50.f, "Enemy", "tank");
    LogCapture log;
    steps(5);
    EXPECT_EQ(weapon_->target.get(), &obj);
    // Five steps and a doubled tag still give one line: the message marks an acquisition, and a
    // held target is not acquired again.
    EXPECT_EQ(log_lines_with(log, "Target Name: tank"), 1);
}

TEST_F(WeaponLockTest, EmptyTagListNeverLocks) {
    weapon_->enemyTags.clear();
    target(50.f, "Enemy", "tank");
    steps(3);
    EXPECT_FALSE(weapon_->target);
}

TEST_F(WeaponLockTest, HeldTargetIsNotTestedAgain) {
    GameObject& obj = target(50.f, "Enemy", "tank");
    steps(1);
    ASSERT_EQ(weapon_->target.get(), &obj);
    // The object is now both out of reach and under an unlisted tag, so either check, if repeated,
    // would drop it.
    obj.set_position(Vec3(0.f, 0.f, 2000.f));
    obj.set_tag("Friend");
    steps(3);
    EXPECT_EQ(weapon_->target.get(), &obj);
}

TEST_F(WeaponLockTest, NewPressOfTheSecondaryControlDropsTheTarget) {
    GameObject& obj = target(50.f, "Enemy", "tank");
    LogCapture log;
    steps(1);
    ASSERT_EQ(weapon_->target.get(), &obj);
    script().set_mouse_button(1, true);
    steps(1);
    EXPECT_FALSE(weapon_->target);
    // Still held, no longer a new press: the next step locks it again.
    steps(1);
    EXPECT_EQ(weapon_->target.get(), &obj);
    // One line for the first lock and one for the lock regained after the release.
    EXPECT_EQ(log_lines_with(log, "Target Name: tank"), 2);
}

TEST_F(WeaponLockTest, PressInTheStepThatFindsATargetLeavesNone) {
    GameObject& obj = target(50.f, "Enemy", "tank");
    script().set_mouse_button(1, true);
    steps(1);
    // A press wins over an acquisition in the same step, so the order of search and release
    // matters here.
    EXPECT_FALSE(weapon_->target);
    script().set_mouse_button(1, false);
    steps(1);
    EXPECT_EQ(weapon_->target.get(), &obj);
}

TEST_F(WeaponLockTest, RemovedTargetIsReleasedAndTheNextOneLocked) {
    GameObject& first = target(50.f, "Enemy", "tank");
    GameObject& second = target(80.f, "Tank", "jeep");
    steps(1);
    ASSERT_EQ(weapon_->target.get(), &first);
    rt().destroy(first);
    steps(1);  // the removal takes effect at the end of this frame
    // The first object still exists while this step runs and still holds the lock, so the second
    // is not taken yet. The handle reads empty once the object is gone.
    EXPECT_FALSE(weapon_->target);
    steps(1);
    EXPECT_EQ(weapon_->target.get(), &second);
}

TEST_F(WeaponLockTest, LockRayMissLeavesTheHitRecordEmpty) {
    // The aiming ray reaches the object; the lock ray, cast after it, does not.
    GameObject& far = target(700.f, "Enemy", "tank");
    steps(1);
    // Both rays write the same hit record, so the later miss wipes what the aiming ray found. With
    // the lock off, only the aiming ray writes it and the object appears.
    EXPECT_TRUE(weapon_->hit.empty());
    EXPECT_FALSE(weapon_->target);
    weapon_->lockTarget = false;
    steps(1);
    EXPECT_EQ(weapon_->hit.hit_object(), &far);
}

TEST_F(WeaponLockTest, OnePressZoomsAndDropsTheTarget) {
    weapon_->zoomable = true;
    GameObject& obj = target(50.f, "Enemy", "tank");
    steps(1);
    ASSERT_EQ(weapon_->target.get(), &obj);
    script().set_mouse_button(1, true);
    steps(1);
    // The zoom and the release both react to the same press; neither uses it up for the other.
    EXPECT_FALSE(weapon_->target);
    EXPECT_FLOAT_EQ(camera_->field_of_view, 40.f);
}

TEST_F(WeaponLockTest, LaunchedMissileGetsTheLockedTarget) {
    GameObject& missile = rt().create_template("Missile");
    missile.set_tag("Missile");
    missile.add_component<Rigidbody>().use_gravity = false;
    missile.add_component<MissileGuidance>();
    weapon_->ammoType = AmmoType::Projectile;
    weapon_->BulletTemplate = TemplateRef{missile.ref()};
    GameObject& obj = target(50.f, "Tank", "tank");
    steps(1);
    weapon_->Fire();
    const std::vector<GameObject*> launched = rt().find_all_with_tag("Missile");
    // The template carries the same tag, so a count of one also shows that templates are left out
    // of the tag search.
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0]->get_component<MissileGuidance>()->target.get(), &obj);
    EXPECT_EQ(weapon_->target.get(), &obj) << "firing keeps the lock";
}

}  // namespace
}  // namespace sp
