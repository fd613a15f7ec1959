// A blast's shake of the view: how far and how long it reaches, which cameras take it, and
// that it turns the picture alone, never the camera's rays.

#include "platform/render/view_shake.h"

#include <gtest/gtest.h>

#include <cmath>

#include "expect_vec.h"
#include "platform/camera.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

class ViewShakeTest : public test::RuntimeTest {
protected:
    ViewShakeTest() {
        GameObject& eye = rt().create_object("eye");
        eye.set_tag("MainCamera");
        camera_ = &eye.add_component<Camera>();
        camera_->takes_shakes = true;
    }

    // A blast's shake `distance` metres ahead of the camera, starting now.
    ViewShake& blast(float distance) {
        GameObject& g = rt().create_object("blast");
        g.set_position(Vec3(0.f, 0.f, distance));
        return g.add_component<ViewShake>();
    }

    // Degrees the picture is turned now, at the largest over the next few frames (the shake
    // swings through zero).
    float turn_over_frames(int frames) {
        float most = 0.f;
        for (int i = 0; i < frames; ++i) {
            const Quat q = view_shake_turn(rt(), *camera_);
            most = std::max(most, glm::degrees(glm::angle(q)));
            rt().step_frame(1.0 / 60.0);
        }
        return most;
    }

    Camera* camera_;
};

TEST_F(ViewShakeTest, StrongestCloseByItDiesAwayWithTheDistanceAndIsGoneFromItsReach) {
    const ViewShake& shake = blast(0.f);
    struct Case {
        float distance;
        float share;  // of the strength
    };
    for (const Case c : {Case{0.f, 1.f}, Case{7.5f, 0.25f}, Case{15.f, 0.f}, Case{40.f, 0.f}})
        EXPECT_NEAR(shake.amount_at(Vec3(0.f, 0.f, c.distance)), shake.strength * c.share, 1e-4f)
            << c.distance << " m";
}

TEST_F(ViewShakeTest, ABlastNearTheCameraShakesItsPictureForItsDurationAlone) {
    ViewShake& shake = blast(5.f);
    EXPECT_GT(turn_over_frames(6), 0.3f);
    // Still a little before its duration, nothing after it.
    rt().run_seconds(shake.duration - 0.25);
    EXPECT_GT(turn_over_frames(3), 0.f);
    rt().run_seconds(0.3);
    EXPECT_EQ(turn_over_frames(6), 0.f);
}

TEST_F(ViewShakeTest, NoShakeFarAwayNorForACameraThatTakesNoneNorInAPausedGame) {
    blast(20.f);
    EXPECT_EQ(turn_over_frames(6), 0.f);
    blast(3.f);
    camera_->takes_shakes = false;  // as the final shot's camera
    EXPECT_EQ(turn_over_frames(6), 0.f);
    camera_->takes_shakes = true;
    rt().time().set_time_scale(0.f);
    EXPECT_EQ(turn_over_frames(6), 0.f);
    rt().time().set_time_scale(1.f);
    EXPECT_GT(turn_over_frames(6), 0.f);
}

TEST_F(ViewShakeTest, TheTurnMovesThePictureButNotTheCamerasRays) {
    GameObject& eye = camera_->object();
    eye.set_position(Vec3(1.f, 2.f, 3.f));
    eye.set_rotation(look_rotation(Vec3(1.f, 0.f, 1.f)));
    const Ray centre = camera_->viewport_point_to_ray(Vec2(0.5f, 0.5f));
    const Ray corner = camera_->viewport_point_to_ray(Vec2(0.1f, 0.8f));
    const Mat4 still = camera_->view_matrix();
    camera_->view_turn = glm::angleAxis(glm::radians(2.f), glm::normalize(Vec3(1.f, 1.f, 0.f)));
    // The aim is the centre ray: it stays on the camera's own axis.
    test::expect_vec(camera_->viewport_point_to_ray(Vec2(0.5f, 0.5f)).direction,
                     centre.direction);
    test::expect_vec(camera_->viewport_point_to_ray(Vec2(0.1f, 0.8f)).direction,
                     corner.direction);
    test::expect_vec(centre.direction, eye.forward());
    // The picture turns: a point ahead lands off the centre of the view.
    const Vec3 ahead = eye.position() + 10.f * eye.forward();
    const Vec4 seen_still = still * Vec4(ahead, 1.f);
    const Vec4 seen_turned = camera_->view_matrix() * Vec4(ahead, 1.f);
    EXPECT_NEAR(seen_still.x, 0.f, 1e-4f);
    EXPECT_NEAR(seen_still.y, 0.f, 1e-4f);
    EXPECT_GT(std::hypot(seen_turned.x, seen_turned.y), 0.2f);
}

}  // namespace
}  // namespace sp
