// CutPos, Parentnull, RotationGuns, AutoFalse and RemoveAfter.

#include "actors/scene_utilities.h"

#include <gtest/gtest.h>

#include "actor_fixture.h"

namespace sp {
namespace {

using test::near_vec;
using test::same_rotation;

using UtilityTest = test::ActorTest;

// ---- CutPos -------------------------------------------------------------------------------

class CutPosTest : public UtilityTest, public ::testing::WithParamInterface<Vec3> {};

// The headings cover no turn, a yaw, a pitch with yaw, and a roll as well, so movement along a
// world axis instead of the helicopter's own forward would fail on some of them.
TEST_P(CutPosTest, FliesTheHelicopterFiveUnitsASecondAlongItsForwardAndFacesIt) {
    GameObject& heli = rt().create_object("helicopter");
    heli.set_position(Vec3(20, 30, 40));
    heli.set_euler_angles(GetParam());
    GameObject& chaser = rt().create_object("chaser");
    chaser.set_position(Vec3(-5, 2, 1));
    chaser.add_component<CutPos>().Helicopter = heli;
    const Vec3 start = heli.position();
    const Vec3 forward = heli.forward();

    run_fixed_steps(50);  // one second of game time
    EXPECT_TRUE(near_vec(heli.position(), start + forward * 5.f, 1e-3f));
    EXPECT_TRUE(same_rotation(heli.rotation(), euler(GetParam())));
    // It faced the helicopter where the last step found it, a step short of where it is now.
    const Vec3 seen = heli.position() - forward * (5.f * test::kFixedStep);
    // One step covers 5 x 0.02 = 0.1 units, so aiming at the helicopter's present position would
    // miss this tight tolerance. It fixes the order inside a step: the chaser turns towards the
    // place the helicopter had before its last move.
    EXPECT_TRUE(near_vec(chaser.forward(), glm::normalize(seen - chaser.position()), 1e-5f));
    EXPECT_TRUE(near_vec(chaser.position(), Vec3(-5, 2, 1)));
}

INSTANTIATE_TEST_SUITE_P(Headings, CutPosTest,
                         ::testing::Values(Vec3(0, 0, 0), Vec3(0, 90, 0), Vec3(-30, 200, 0),
                                           Vec3(15, 45, 60)));

TEST_F(UtilityTest, CutPosCountsScaledTime) {
    GameObject& heli = rt().create_object("helicopter");
    rt().create_object("chaser").add_component<CutPos>().Helicopter = heli;
    rt().time().set_time_scale(0.5f);
    // One real second at half scale is 0.5 s of game time, so the unturned helicopter covers 5 x
    // 0.5 = 2.5 units along +z; counting real time would give 5.
    rt().run_seconds(1.0, 0.02);
    EXPECT_TRUE(near_vec(heli.position(), Vec3(0, 0, 2.5f), 1e-3f));
}

// ---- Parentnull ---------------------------------------------------------------------------

TEST_F(UtilityTest, ParentnullDetachesKeepingTheWorldPlacement) {
    GameObject& parent = rt().create_object("parent");
    parent.set_position(Vec3(1, 2, 3));
    parent.set_euler_angles(Vec3(10, 70, 0));
    parent.set_local_scale(Vec3(3, 3, 3));
    GameObject& child = rt().create_object("child", &parent);
    child.set_local_position(Vec3(0, 1, 2));
    child.set_local_euler_angles(Vec3(0, 20, 0));
    const Vec3 at = child.position();
    const Quat turn = child.rotation();
    // The detach happens inside this call on a live object, so the world placement has to be read
    // before it and no frame is needed afterwards.
    child.add_component<Parentnull>();
    EXPECT_EQ(child.parent(), nullptr);
    EXPECT_TRUE(near_vec(child.position(), at));
    EXPECT_TRUE(same_rotation(child.rotation(), turn));
    EXPECT_TRUE(near_vec(child.lossy_scale(), Vec3(3)));
    EXPECT_EQ(parent.children().size(), 0u);
}

TEST_F(UtilityTest, ParentnullInASpawnedCopyLeavesTheCopy) {
    GameObject& tmpl = rt().create_template("effect");
    GameObject& part = rt().create_object("smoke", &tmpl);
    part.set_local_position(Vec3(0, 2, 0));
    part.add_component<Parentnull>();
    EXPECT_EQ(part.parent(), &tmpl) << "a template is never created";

    // The copy's part does get created, so it leaves its parent before spawn returns: the caller
    // receives a copy without children and cannot reach the smoke through it.
    GameObject& copy = rt().spawn(tmpl, Vec3(5, 0, 0), identity_rotation());
    EXPECT_TRUE(copy.children().empty());
    GameObject* smoke = rt().find_by_name("smoke");
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->parent(), nullptr);
    EXPECT_TRUE(near_vec(smoke->position(), Vec3(5, 2, 0)));
}

// ---- RotationGuns -------------------------------------------------------------------------

TEST_F(UtilityTest, RotationGunsTurnsOneDegreeAboutItsOwnVerticalEachFixedStep) {
    GameObject& gun = rt().create_object("showcase gun");
    gun.set_euler_angles(Vec3(30, 0, 0));  // tilted: its own vertical is not the world's
    gun.add_component<RotationGuns>();
    run_fixed_steps(25);
    // Multiplying the turn on the right applies it in the gun's tilted frame, 25 steps x 1 degree;
    // the reverse order would describe a turn about the world's vertical.
    EXPECT_TRUE(same_rotation(gun.rotation(), euler(30, 0, 0) * euler(0, 25, 0)));
}

TEST_F(UtilityTest, RotationGunsStandsStillAtTimeScaleZero) {
    GameObject& gun = rt().create_object("showcase gun");
    gun.add_component<RotationGuns>();
    run_fixed_steps(10);
    rt().time().set_time_scale(0.f);
    // At scale 0 these frames bring no game time, so the turn stays at 10 degrees and later
    // resumes from there to 15, with nothing to catch up.
    rt().run_frames(60);
    EXPECT_TRUE(same_rotation(gun.rotation(), euler(0, 10, 0)));
    rt().time().set_time_scale(1.f);
    run_fixed_steps(5);
    EXPECT_TRUE(same_rotation(gun.rotation(), euler(0, 15, 0)));
}

// ---- AutoFalse ----------------------------------------------------------------------------

class AutoFalseTest : public UtilityTest {
protected:
    // The delay is set before the object first comes alive, as scene data does.
    GameObject& indicator(float time, bool active = true) {
        GameObject& o = rt().create_object("indicator");
        // While the object is off, adding the component starts no wait. The wait begins at the
        // final set_active, which then sees the given time; with `active` false the caller starts
        // it later.
        o.set_active(false);
        o.add_component<AutoFalse>().time = time;
        o.set_active(active);
        return o;
    }
};

TEST_F(AutoFalseTest, TimeZeroSwitchesOffOneFrameAfterActivation) {
    GameObject& o = indicator(0.f, false);
    rt().run_frames(3);
    o.set_active(true);
    EXPECT_TRUE(o.active_self());
    rt().step_frame(1.0 / 60.0);
    EXPECT_FALSE(o.active_self());
}

TEST_F(AutoFalseTest, SwitchesOffAfterItsTimeOfGameTime) {
    rt().time().set_time_scale(0.5f);
    GameObject& o = indicator(0.5f);
    rt().run_frames(9, 0.1);  // 0.45 s of game time
    EXPECT_TRUE(o.active_self());
    rt().run_frames(2, 0.1);
    EXPECT_FALSE(o.active_self());
}

TEST_F(AutoFalseTest, EachActivationStartsAFreshWait) {
    GameObject& o = indicator(1.f);
    rt().run_frames(6, 0.1);
    o.set_active(false);  // ends the pending wait
    rt().run_frames(10, 0.1);
    o.set_active(true);
    // Had the first wait survived with its 0.4 s left, it would have switched the object off
    // during these frames.
    rt().run_frames(6, 0.1);
    EXPECT_TRUE(o.active_self()) << "0.6 s into the second wait";
    rt().run_frames(5, 0.1);
    EXPECT_FALSE(o.active_self());
}

TEST_F(AutoFalseTest, ActivatingAnActiveObjectDoesNotRestartTheWait) {
    GameObject& o = indicator(1.f);
    rt().run_frames(6, 0.1);
    o.set_active(true);
    // That makes 1.1 s since the first activation but 0.5 s since the repeated call, so the object
    // is off only if the first wait kept running.
    rt().run_frames(5, 0.1);
    EXPECT_FALSE(o.active_self());
}

TEST_F(AutoFalseTest, AnIndicatorUnderAParentGoesOffAgainWhenTheParentComesBack) {
    GameObject& hud = rt().create_object("hud");
    hud.set_active(false);
    GameObject& o = rt().create_object("head shot", &hud);
    o.add_component<AutoFalse>().time = 0.3f;
    // A full second passes, over three times the delay, while the child's own flag is on but its
    // parent keeps it inactive. After the parent returns, 0.2 s is too short and 0.4 s is enough.
    rt().run_frames(10, 0.1);
    EXPECT_TRUE(o.active_self()) << "no wait runs while the parent is off";
    hud.set_active(true);
    rt().run_frames(2, 0.1);
    EXPECT_TRUE(o.active_self());
    rt().run_frames(2, 0.1);
    EXPECT_FALSE(o.active_self());
}

// ---- RemoveAfter --------------------------------------------------------------------------

TEST_F(UtilityTest, RemoveAfterRemovesASpawnedEffectAfterItsGameTime) {
    GameObject& tmpl = rt().create_template("blood");
    tmpl.add_component<RemoveAfter>().seconds = 0.5f;
    rt().time().set_time_scale(0.5f);
    // The effect is held through an ObjRef that can turn empty, as a plain reference would dangle
    // once the effect is removed.
    ObjRef fx = rt().spawn(tmpl, Vec3(0.f), Quat(1, 0, 0, 0)).ref();
    rt().run_frames(9, 0.1);  // 0.45 s of game time
    EXPECT_TRUE(fx.get());
    rt().run_frames(2, 0.1);
    EXPECT_FALSE(fx.get());
}

}  // namespace
}  // namespace sp
