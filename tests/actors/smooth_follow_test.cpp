// SmoothFollow: the chase camera's heading and height easing, its exact distance behind the
// target, the routine that ends slow motion, and a scene without a "Bot"; the framing of a
// shot that will strike something, kept clear of walls, and the slow circle after it.

#include "actors/smooth_follow.h"

#include <gtest/gtest.h>

#include <cmath>

#include "actor_fixture.h"
#include "ai/soldier_behaviour.h"
#include "platform/physics/physics.h"

namespace sp {
namespace {

using test::flat_distance;
using test::near_vec;
using test::same_rotation;

struct AngleCase {
    float from, to, t, expected;
};

// The result keeps the starting turn and is not wrapped into 0..360: from 350 to 10 by 0.5 gives
// 350 + 20 x 0.5 = 360, and from 0 to 270 goes back 90, giving -45. The factor is held to 0..1, so
// 1.5 lands on the target and -1 stays at the start. A gap of exactly 180 degrees goes upward, as
// 180 to 0 by 0.5 shows with 270.
TEST(LerpAngle, TakesTheShorterWayAcrossTheWrap) {
    const AngleCase cases[] = {
        {0, 90, 0.3f, 27},   {350, 10, 0.5f, 360}, {10, 350, 0.5f, 0},  {350, 10, 0.3f, 356},
        {10, 350, 0.3f, 4},  {0, 270, 0.5f, -45},  {0, 90, 1.5f, 90},   {0, 90, -1.f, 0},
        {720, 30, 1.f, 750}, {0, 180, 0.5f, 90},   {180, 0, 0.5f, 270}, {-90, 90, 0.25f, -45},
    };
    for (const AngleCase& c : cases)
        EXPECT_NEAR(lerp_angle(c.from, c.to, c.t), c.expected, 1e-3f)
            << c.from << " to " << c.to << " by " << c.t;
}

// Gives each test one active object tagged "Bot". camera() reads its position at the time of the
// call, so it has to be placed first where the two should match, and heading() needs camera()
// before it, since cam_ is null until then.
class SmoothFollowTest : public test::ActorTest {
protected:
    SmoothFollowTest() {
        bot_ = &rt().create_object("bullet");
        bot_->set_tag("Bot");
    }

    // The camera `distance` behind the target at heading `yaw`, at `y`, looking at it.
    SmoothFollow& camera(float yaw, float y, float distance = 10.f) {
        cam_ = &rt().create_object("action camera");
        const Vec3 back = angle_axis(yaw, kUp) * kForward * distance;
        cam_->set_position(Vec3(bot_->position().x, y, bot_->position().z) - back);
        cam_->look_at(bot_->position());
        auto& f = cam_->add_component<SmoothFollow>();
        f.distance = distance;
        return f;
    }

    float heading() const { return cam_->euler_angles().y; }

    GameObject* bot_;
    GameObject* cam_ = nullptr;
};

struct HeadingCase {
    const char* name;
    float camera_heading, target_heading, damping, frame, expected;
};
void PrintTo(const HeadingCase& c, std::ostream* os) { *os << c.name; }

class SmoothFollowHeadingTest : public SmoothFollowTest,
                                public ::testing::WithParamInterface<HeadingCase> {};

TEST_P(SmoothFollowHeadingTest, TurnsTowardTheTargetHeadingByDampingTimesFrame) {
    const HeadingCase c = GetParam();
    bot_->set_position(Vec3(4, 2, 7));
    bot_->set_euler_angles(Vec3(0, c.target_heading, 0));
    // The camera starts at the wanted height, 5 above the target at y 2, so the height easing has
    // nothing to close and only the heading moves.
    SmoothFollow& f = camera(c.camera_heading, 2 + 5);
    f.rotationDamping = c.damping;
    rt().step_frame(c.frame);

    EXPECT_NEAR(heading(), c.expected, 1e-3f);
    // Built from the eased heading, not the target's own: the camera circles towards its place and
    // keeps the full 10 units on the way.
    const Vec3 behind =
        bot_->position() - angle_axis(c.expected, kUp) * kForward * 10.f + Vec3(0, 5, 0);
    EXPECT_TRUE(near_vec(cam_->position(), behind, 1e-3f));
    EXPECT_TRUE(
        near_vec(cam_->forward(), glm::normalize(bot_->position() - cam_->position()), 1e-5f));
}

// The expected heading is start + shorter difference x damping x frame: 0 + 90 x 0.3 = 27, 350 +
// 20 x 0.3 = 356, and 0 - 90 x 0.3 = -27, read back as 333.
INSTANTIATE_TEST_SUITE_P(
    Frames, SmoothFollowHeadingTest,
    ::testing::Values(HeadingCase{"QuarterTurnTenthOfASecond", 0, 90, 3, 0.1f, 27},
                      // A long frame: the factor passes 1 and the camera is there at once.
                      HeadingCase{"FactorAboveOneJumps", 0, 90, 5, 0.3f, 90},
                      HeadingCase{"AcrossZeroUpward", 350, 10, 3, 0.1f, 356},
                      HeadingCase{"AcrossZeroDownward", 10, 350, 3, 0.1f, 4},
                      HeadingCase{"ShorterWayBack", 0, 270, 3, 0.1f, 333}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SmoothFollowTest, HeightEasesByItsOwnDamping) {
    bot_->set_position(Vec3(0, 3, 0));
    camera(0, 1);  // wants 3 + 5 = 8
    rt().step_frame(0.1);
    EXPECT_NEAR(cam_->position().y, 1 + 0.2f * (8 - 1), 1e-4f);  // damping 2 x 0.1 s
    EXPECT_NEAR(heading(), 0.f, 1e-3f);
}

TEST_F(SmoothFollowTest, AHeightFactorAboveOneLandsOnTheWantedHeight) {
    bot_->set_position(Vec3(0, 3, 0));
    camera(0, 1).heightDamping = 5.f;
    rt().step_frame(0.3);  // a long frame: 5 x 0.25 s (the longest frame) is past 1
    // The factor 1.25 is held to 1; used as it is, it would overshoot to 1 + 1.25 x 7 = 9.75.
    EXPECT_NEAR(cam_->position().y, 8.f, 1e-4f);
}

TEST_F(SmoothFollowTest, StaysExactlyItsDistanceBehindWhileTheHeightLags) {
    SmoothFollow& f = camera(0, 0);
    f.distance = 6.f;
    float lag = 0.f;
    for (int i = 0; i < 40; ++i) {
        bot_->set_position(Vec3(0.7f * i, 0.5f * i, 0.3f * i * i / 10.f));
        bot_->set_euler_angles(Vec3(5, 9.f * i, 0));
        rt().step_frame(1.0 / 30.0);
        EXPECT_NEAR(flat_distance(cam_->position(), bot_->position()), 6.f, 1e-3f) << i;
        // Behind along its own heading, looking at the target.
        const Vec3 back = angle_axis(heading(), kUp) * kForward * 6.f;
        EXPECT_NEAR(cam_->position().x, bot_->position().x - back.x, 1e-3f) << i;
        EXPECT_NEAR(cam_->position().z, bot_->position().z - back.z, 1e-3f) << i;
        EXPECT_TRUE(
            near_vec(cam_->forward(), glm::normalize(bot_->position() - cam_->position()), 1e-4f));
        // The height closes 2/30 of its gap per frame while the target climbs 0.5, so the gap
        // heads for about 7 units instead of closing. The flat distance must hold all the same.
        lag = std::max(lag, bot_->position().y + 5 - cam_->position().y);
    }
    EXPECT_GT(lag, 1.f) << "the target climbs faster than the height follows";
}

TEST_F(SmoothFollowTest, DetachesFromItsParentWhenCreated) {
    GameObject& rig = rt().create_object("rig");
    rig.set_position(Vec3(10, 0, 0));
    rig.set_euler_angles(Vec3(0, 45, 0));
    rig.set_local_scale(Vec3(2));
    GameObject& cam = rt().create_object("camera", &rig);
    cam.set_local_position(Vec3(0, 1, -3));
    bot_->set_active(false);  // nothing to follow: only the detach shows
    const Vec3 at = cam.position();
    const Quat turn = cam.rotation();
    // No frame is stepped, so the detach must happen as the component is added, and it must carry
    // the rig's turn and its scale of 2 over to the camera.
    cam.add_component<SmoothFollow>();
    EXPECT_EQ(cam.parent(), nullptr);
    EXPECT_TRUE(near_vec(cam.position(), at));
    EXPECT_TRUE(same_rotation(cam.rotation(), turn));
    EXPECT_TRUE(near_vec(cam.lossy_scale(), Vec3(2)));
}

TEST_F(SmoothFollowTest, FindsTheFirstActiveBotAtStart) {
    GameObject& other = rt().create_object("other");
    other.set_tag("Bot");
    // The fixture's object was created first, so finding the other one shows that inactive objects
    // are passed over.
    bot_->set_active(false);
    SmoothFollow& f = camera(0, 5);
    EXPECT_TRUE(f.target.unset()) << "found at start, not at creation";
    rt().step_frame(0.02);
    EXPECT_EQ(f.target.get(), &other);
}

TEST_F(SmoothFollowTest, RestoresTheTimeScale022SecondsAfterStartAndStiffens) {
    rt().time().set_time_scale(0.2f);  // the final shot's slow motion
    SmoothFollow& f = camera(0, 5);
    // Frames of 0.1 s real are 0.02 s of game time; the wait counts game time.
    rt().run_frames(11, 0.1);
    EXPECT_FLOAT_EQ(rt().time().time_scale(), 0.2f);
    EXPECT_FLOAT_EQ(f.heightDamping, 2.f);
    EXPECT_FLOAT_EQ(f.rotationDamping, 3.f);
    rt().run_frames(2, 0.1);
    EXPECT_FLOAT_EQ(rt().time().time_scale(), 1.f);
    EXPECT_FLOAT_EQ(f.heightDamping, 5.f);
    EXPECT_FLOAT_EQ(f.rotationDamping, 5.f);
}

TEST_F(SmoothFollowTest, WithoutABotWarnsStaysStillAndStillEndsSlowMotion) {
    bot_->set_active(false);
    rt().time().set_time_scale(0.2f);
    SmoothFollow& f = camera(30, 4);
    const Vec3 at = cam_->position();
    const Quat turn = cam_->rotation();
    // Twenty frames give at least 0.4 s of game time even at the slow scale, well past 0.22 s: the
    // routine that restores the scale and stiffens the damping does not depend on having a target.
    rt().run_frames(20, 0.1);
    EXPECT_TRUE(log_.contains("no active object is tagged \"Bot\"", LogLevel::warn));
    EXPECT_TRUE(f.target.unset());
    EXPECT_TRUE(near_vec(cam_->position(), at, 1e-6f));
    EXPECT_TRUE(same_rotation(cam_->rotation(), turn));
    EXPECT_FLOAT_EQ(rt().time().time_scale(), 1.f);
    EXPECT_FLOAT_EQ(f.rotationDamping, 5.f);
}

// The action camera is switched off after a final shot that missed and on again for the next
// one: that shot's projectile is followed and its slow motion ends like the first one's.
TEST_F(SmoothFollowTest, EachEnableFollowsTheBotOfThatMomentAndEndsSlowMotionAgain) {
    SmoothFollow& f = camera(0, 5);
    rt().run_frames(20, 0.1);
    ASSERT_FLOAT_EQ(rt().time().time_scale(), 1.f);
    cam_->set_active(false);
    rt().destroy(*bot_);
    rt().step_frame(0.1);

    GameObject& second = rt().create_object("second bullet");
    second.set_tag("Bot");
    second.set_position(Vec3(30, 2, -12));
    second.set_euler_angles(Vec3(0, 90, 0));
    rt().time().set_time_scale(0.2f);
    cam_->set_active(true);
    // A later enable looks for the target inside set_active, with no frame between, unlike the
    // first time, when the search waits for the start.
    EXPECT_EQ(f.target.get(), &second);
    rt().run_frames(10, 0.1);  // 0.2 s of game time
    EXPECT_FLOAT_EQ(rt().time().time_scale(), 0.2f) << "the wait counts from the enable";
    EXPECT_NEAR(flat_distance(cam_->position(), second.position()), 10.f, 1e-3f);
    EXPECT_TRUE(
        near_vec(cam_->forward(), glm::normalize(second.position() - cam_->position()), 1e-4f));
    // Three more frames make 0.26 s since the enable. The first run's wait ended before the camera
    // went off, so only a new one can restore the scale here.
    rt().run_frames(3, 0.1);
    EXPECT_FLOAT_EQ(rt().time().time_scale(), 1.f);
}

TEST_F(SmoothFollowTest, StopsWhenTheTargetIsRemoved) {
    camera(0, 5);
    rt().run_frames(3);
    // From here bot_ points to a removed object, so the test reads the camera alone. The frame
    // below lets the removal take hold before the resting place is noted.
    rt().destroy(*bot_);
    rt().step_frame(1.0 / 60.0);
    const Vec3 at = cam_->position();
    rt().run_frames(10);
    EXPECT_TRUE(near_vec(cam_->position(), at, 1e-6f));
}

// A shot along +z at chest height toward a box 20 m off: the struck point is its near face.
class FramedShotTest : public SmoothFollowTest {
protected:
    FramedShotTest() {
        bot_->set_position(Vec3(0, 1.2f, 0));
        target_ = &box("target", Vec3(0, 1, 20), Vec3(1, 2, 1));
    }

    GameObject& box(const char* name, Vec3 at, Vec3 size) {
        GameObject& g = rt().create_object(name);
        g.set_position(at);
        auto& c = g.add_component<BoxCollider>();
        c.size = size;
        c.refresh();
        return g;
    }

    // The camera starts far off; the shot moves `step` metres a frame toward the box.
    SmoothFollow& fly(int frames, float step) {
        SmoothFollow& f = camera(0, 9, 30);
        for (int i = 0; i < frames; ++i) {
            bot_->set_position(bot_->position() + kForward * step);
            rt().step_frame(1.0 / 60.0);
        }
        return f;
    }

    bool looks_at(Vec3 p, float cos_limit = 0.99999f) const {
        return glm::dot(cam_->forward(), glm::normalize(p - cam_->position())) > cos_limit;
    }

    GameObject* target_;
};

TEST_F(FramedShotTest, RidesBesideAndBehindTheShotLookingAtTheStruckPoint) {
    SmoothFollow& f = camera(0, 9, 30);
    EXPECT_FALSE(f.focus().has_value()) << "looked for at start";
    rt().step_frame(1.0 / 60.0);
    ASSERT_TRUE(f.focus().has_value());
    EXPECT_TRUE(near_vec(*f.focus(), Vec3(0, 1.2f, 19.5f), 1e-3f));
    for (int i = 0; i < 30; ++i) {
        bot_->set_position(bot_->position() + kForward * 0.5f);
        rt().step_frame(1.0 / 60.0);
        const Vec3 wanted =
            bot_->position() - kForward * f.frameBack + kRight * f.frameSide + kUp * f.frameRise;
        EXPECT_TRUE(near_vec(cam_->position(), wanted, 1e-3f)) << i;
        EXPECT_TRUE(looks_at(*f.focus())) << i;
        EXPECT_GT(glm::dot(cam_->forward(), bot_->position() - cam_->position()), 0.f)
            << "the shot is in front of the camera";
    }
}

TEST_F(FramedShotTest, AWallBetweenTheStruckPointAndTheCameraPullsItIn) {
    // A wall along the shot's right, between its path and where the camera would ride.
    box("wall", Vec3(0.8f, 1.5f, 10), Vec3(0.1f, 3, 30));
    SmoothFollow& f = fly(20, 0.5f);
    const Vec3 at = cam_->position();
    EXPECT_LT(at.x, 0.75f) << "on the path's side of the wall";
    EXPECT_TRUE(looks_at(*f.focus()));
    // Pulled in along the line from the shot, which stays in view, not pushed elsewhere.
    const Vec3 shot = bot_->position();
    const Vec3 wanted = shot - kForward * f.frameBack + kRight * f.frameSide + kUp * f.frameRise;
    EXPECT_GT(glm::dot(glm::normalize(at - shot), glm::normalize(wanted - shot)), 0.9999f);
}

TEST_F(FramedShotTest, ASoldierBesideThePathDoesNotHoldTheCameraBack) {
    // A soldier (a capsule under an object with a SoldierBehaviour) between the shot and
    // where the camera rides, when the shot is 10 m out.
    GameObject& soldier = rt().create_object("soldier");
    soldier.add_component<SoldierBehaviour>().set_enabled(false);
    GameObject& body = rt().create_object("body", &soldier);
    auto& capsule = body.add_component<CapsuleCollider>();
    capsule.radius = 0.3f;
    capsule.height = 1.8f;
    capsule.refresh();
    soldier.set_position(Vec3(0.6f, 0.9f, 8.75f));
    SmoothFollow& f = fly(20, 0.5f);
    const Vec3 wanted =
        bot_->position() - kForward * f.frameBack + kRight * f.frameSide + kUp * f.frameRise;
    EXPECT_TRUE(near_vec(cam_->position(), wanted, 1e-3f)) << "not pulled in by the soldier";
    EXPECT_TRUE(looks_at(*f.focus()));
}

TEST_F(FramedShotTest, AfterTheShotCirclesTheStruckPointLevelAndSlowly) {
    SmoothFollow& f = fly(10, 0.5f);
    rt().destroy(*bot_);
    rt().step_frame(1.0 / 60.0);
    rt().time().set_time_scale(0.3f);  // the clear's slow motion: the circle keeps real time
    const Vec3 focus = *f.focus();
    const auto angle = [&] {
        const Vec3 off = cam_->position() - focus;
        return glm::degrees(std::atan2(off.x, off.z));
    };
    const float start = angle();
    float travelled = 0.f, previous = start;
    for (int i = 0; i < 5 * 60; ++i) {
        rt().step_frame(1.0 / 60.0);
        EXPECT_TRUE(looks_at(focus)) << i;
        const float pitch = glm::degrees(std::asin(cam_->forward().y));
        EXPECT_LT(pitch, 0.f) << i;
        EXPECT_GT(pitch, -25.f) << i;
        travelled += lerp_angle(previous, angle(), 1.f) - previous;
        previous = angle();
    }
    EXPECT_NEAR(travelled, f.orbitSpeed * 5.f, 1.f) << "degrees in 5 real seconds";
    EXPECT_NEAR(flat_distance(cam_->position(), focus), f.orbitDistance, 0.1f);
    EXPECT_NEAR(cam_->position().y - focus.y, f.orbitHeight, 0.05f);

    // Paused, the view holds still.
    rt().time().set_time_scale(0.f);
    const Vec3 held = cam_->position();
    rt().run_frames(30, 1.0 / 60.0);
    EXPECT_TRUE(near_vec(cam_->position(), held, 1e-6f));
}

TEST_F(FramedShotTest, TheCircleIsKeptClearOfWallsToo) {
    SmoothFollow& f = fly(10, 0.5f);
    rt().destroy(*bot_);
    rt().step_frame(1.0 / 60.0);  // the shot is gone at the end of this frame
    // A wall all round the struck point, 2 m off: the 6 m circle would be outside it.
    const Vec3 focus = *f.focus();
    for (int k = 0; k < 4; ++k) {
        const Vec3 out = angle_axis(90.f * k, kUp) * kForward;
        const Vec3 along = angle_axis(90.f * k + 90.f, kUp) * kForward;
        box("ring", focus + out * 2.f, glm::abs(along) * 5.f + glm::abs(out) * 0.1f + kUp * 6.f);
    }
    for (int i = 0; i < 4 * 60; ++i) {
        rt().step_frame(1.0 / 60.0);
        const Vec3 off = cam_->position() - focus;
        ASSERT_LT(std::max(std::abs(off.x), std::abs(off.z)), 2.f - 0.05f)
            << "inside the ring " << i;
        EXPECT_TRUE(looks_at(focus)) << i;
    }
}

}  // namespace
}  // namespace sp
