/*
 * Compares vectors and rotations in two styles: one reports each axis that is off as its own
 * failure, the others return a result whose message shows both values.
 */
#pragma once
// Comparisons of vectors and rotations with a tolerance.

#include <gtest/gtest.h>

#include <cmath>

#include "core/math.h"

namespace sp::test {

// The tolerance applies to each axis apart, whereas near_vec applies it to the length of the
// difference.
inline void expect_vec(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The same as predicates, for EXPECT_TRUE(near_vec(...)) with one readable message.
inline ::testing::AssertionResult near_vec(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
    if (glm::length(actual - expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << actual.x << ", " << actual.y << ", " << actual.z << "), want ("
           << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

inline ::testing::AssertionResult same_rotation(Quat actual, Quat expected,
                                                float tolerance = 1e-5f) {
    // q and -q are the same rotation, hence the absolute value. For unit quaternions the dot is
    // the cosine of half the angle between them, so 1e-5 allows about 0.5 degrees.
    if (std::abs(glm::dot(actual, expected)) > 1.f - tolerance)
        return ::testing::AssertionSuccess();
    const Vec3 a = to_euler(actual), e = to_euler(expected);
    return ::testing::AssertionFailure() << "got Euler (" << a.x << ", " << a.y << ", " << a.z
                                         << "), want (" << e.x << ", " << e.y << ", " << e.z << ")";
}

}  // namespace sp::test
