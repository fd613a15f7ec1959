#pragma once
// Component-wise comparison of vectors with a tolerance, reporting the axis that differs.

#include <gtest/gtest.h>

#include "platform/math.h"

namespace sp::test {

inline void expect_vec(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace sp::test
