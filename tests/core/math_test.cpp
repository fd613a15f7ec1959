// Rotation conventions shared by every system: Euler order, angle wrap, look rotation.

#include <gtest/gtest.h>

#include "core/math.h"
#include "expect_vec.h"

namespace sp {
namespace {

using test::expect_vec;

// Checks rotations by where they send the forward, right and up axes, and by the dot product of
// two quaternions. A quaternion and its negative stand for the same rotation, so the absolute dot
// product is compared with 1 instead of the components. The tests share no state.
TEST(MathTest, EulerAppliesZThenXThenY) {
    Quat q = euler(30, 40, 50);
    Quat expected = angle_axis(40, kUp) * angle_axis(30, kRight) * angle_axis(50, kForward);
    EXPECT_NEAR(std::abs(glm::dot(q, expected)), 1.f, 1e-6f);
    expect_vec(euler(0, 90, 0) * kForward, kRight);
    expect_vec(euler(-90, 0, 0) * kForward, kUp);
}

TEST(MathTest, EulerRoundTripsIncludingWrapAndGimbal) {
    struct Case {
        Vec3 in, out;
    };
    for (Case c : {Case{{10, 20, 30}, {10, 20, 30}}, Case{{-10, -20, -30}, {350, 340, 330}},
                   Case{{0, 370, 0}, {0, 10, 0}}, Case{{45, 0, 0}, {45, 0, 0}},
                   Case{{90, 30, 0}, {90, 30, 0}}}) {
        // Angles come back from 0 up to 360: -10 returns as 350, 370 as 10. At pitch 90, yaw and
        // roll turn about the same axis, and the expected answer puts the whole turn into yaw.
        Vec3 e = to_euler(euler(c.in));
        expect_vec(e, c.out, 2e-2f);
        // Whatever angles come back, they give the same rotation.
        EXPECT_NEAR(std::abs(glm::dot(euler(e), euler(c.in))), 1.f, 1e-5f);
    }
}

TEST(MathTest, LookRotationPointsForwardKeepsUpAndSurvivesDegenerateInput) {
    Vec3 dir = glm::normalize(Vec3(1, 2, 3));
    Quat q = look_rotation(dir);
    expect_vec(q * kForward, dir);
    EXPECT_NEAR((q * kRight).y, 0.f, 1e-5f) << "no roll about the view direction";
    EXPECT_EQ(look_rotation(Vec3(0.f)), identity_rotation());
    expect_vec(look_rotation(kUp) * kForward, kUp);  // straight up still looks up
}

TEST(MathTest, SlerpClampsItsFraction) {
    Quat a = identity_rotation(), b = euler(0, 90, 0);
    EXPECT_NEAR(std::abs(glm::dot(slerp_clamped(a, b, 2.f), b)), 1.f, 1e-6f);
    EXPECT_NEAR(std::abs(glm::dot(slerp_clamped(a, b, -1.f), a)), 1.f, 1e-6f);
    // Half of a 90 degree yaw points midway between +z and +x.
    expect_vec(slerp_clamped(a, b, 0.5f) * kForward, glm::normalize(Vec3(1, 0, 1)));
}

}  // namespace
}  // namespace sp
