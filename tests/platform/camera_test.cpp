// Cameras: the main camera, viewport rays and screen projection.

#include <gtest/gtest.h>

#include "expect_vec.h"
#include "platform/camera.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

void expect_close(Vec3 a, Vec3 b, float eps = 1e-3f) { test::expect_vec(a, b, eps); }

class CameraTest : public test::RuntimeTest {
protected:
    // The camera is moved off the origin and turned on two axes, so a projection that ignored its
    // position or rotation would not pass by chance.
    CameraTest() {
        GameObject& o = rt().create_object("cam");
        o.set_tag("MainCamera");
        o.set_position(Vec3(1, 2, 3));
        o.set_rotation(euler(-20, 35, 0));
        cam = &o.add_component<Camera>();
    }
    // Points to a component on an object made through the runtime; the fixture does not delete it.
    Camera* cam;
};

TEST_F(CameraTest, MainCameraIsTheActiveTaggedOne) {
    EXPECT_EQ(Camera::main(), cam);
    rt().create_object("other").add_component<Camera>();  // untagged: not main
    EXPECT_EQ(Camera::main(), cam);
    cam->object().set_active(false);
    // The untagged camera is still active here, yet it is not used as a substitute.
    EXPECT_EQ(Camera::main(), nullptr);
}

// Tagged objects in the order they took the tag, and on each its cameras in order: the
// first enabled camera wins, whatever stands before it.
TEST_F(CameraTest, MainCameraIsTheFirstEnabledCameraOnTheTaggedObjects) {
    GameObject& second = rt().create_object("second");
    second.set_tag("MainCamera");
    Camera& second_a = second.add_component<Camera>();
    Camera& second_b = second.add_component<Camera>();
    GameObject& bare = rt().create_object("bare");  // tagged, with no camera on it
    bare.set_tag("MainCamera");

    Camera& cam_b = cam->object().add_component<Camera>();
    EXPECT_EQ(Camera::main(), cam);
    cam->set_enabled(false);
    EXPECT_EQ(Camera::main(), &cam_b);  // the next camera on the same object
    cam_b.set_enabled(false);
    EXPECT_EQ(Camera::main(), &second_a);  // then the next tagged object
    second_a.set_enabled(false);
    EXPECT_EQ(Camera::main(), &second_b);
    cam->set_enabled(true);
    EXPECT_EQ(Camera::main(), cam);
    cam->object().set_active(false);  // an inactive object's cameras do not count
    EXPECT_EQ(Camera::main(), &second_b);
    second_b.set_enabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, CentreRayIsTheForwardAxisFromTheNearPlane) {
    Ray r = cam->viewport_point_to_ray(Vec2(0.5f, 0.5f));
    expect_close(r.direction, cam->object().forward());
    // The ray starts near_clip ahead of the camera, not at its position.
    expect_close(r.origin, cam->object().position() + cam->object().forward() * cam->near_clip);
}

TEST_F(CameraTest, PointStraightAheadIsTheScreenCentre) {
    Vec3 ahead = cam->object().position() + cam->object().forward() * 25.f;
    Vec3 s = cam->world_to_screen_point(ahead);
    EXPECT_NEAR(s.x, rt().screen_width() / 2.f, 1e-2f);
    EXPECT_NEAR(s.y, rt().screen_height() / 2.f, 1e-2f);
    // z is the distance along the view axis in world units, not a normalised depth, and turns
    // negative behind the camera.
    EXPECT_NEAR(s.z, 25.f, 1e-3f);
    Vec3 behind = cam->object().position() - cam->object().forward() * 5.f;
    EXPECT_LT(cam->world_to_screen_point(behind).z, 0.f);
}

TEST_F(CameraTest, ViewportRaysAndScreenProjectionAgree) {
    rt().set_screen_size(800, 400);
    // Each viewport point becomes a ray, and a point 40 units along it must project back to the
    // same share of the screen: (0.25, 0.9) lands at (200, 360) on 800 x 400.
    for (Vec2 vp : {Vec2(0, 0), Vec2(1, 1), Vec2(0.25f, 0.9f), Vec2(1, 0)}) {
        Ray r = cam->viewport_point_to_ray(vp);
        Vec3 s = cam->world_to_screen_point(r.origin + r.direction * 40.f);
        EXPECT_NEAR(s.x, vp.x * 800.f, 0.05f);
        EXPECT_NEAR(s.y, vp.y * 400.f, 0.05f) << "origin at the bottom left";
    }
    // The top edge of the view is half the field of view above the axis.
    cam->object().set_rotation(identity_rotation());
    // Half of 90 degrees is 45, whose tangent is 1, so the top ray rises one unit for each unit
    // forward along +z.
    cam->field_of_view = 90.f;
    Ray top = cam->viewport_point_to_ray(Vec2(0.5f, 1.f));
    expect_close(top.direction, glm::normalize(Vec3(0, 1, 1)));
}

}  // namespace
}  // namespace sp
