// The sky's sun direction: any length is taken as a direction, and none falls back to the default.

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "expect_vec.h"
#include "platform/sky.h"

namespace sp {
namespace {

TEST(SkyTest, TheSunDirectionComesOutUnitLength) {
    const struct {
        Vec3 given, expected;
    } cases[] = {
        {{0.f, 2.f, 0.f}, {0.f, 1.f, 0.f}},
        {{3.f, 0.f, -4.f}, {0.6f, 0.f, -0.8f}},
        {{0.f, 0.f, 0.f}, glm::normalize(Sky().sun_direction)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.given.x << "," << c.given.y << "," << c.given.z);
        Sky sky;
        sky.sun_direction = c.given;
        test::expect_vec(sky.to_sun(), c.expected, 1e-5f);
    }
}

}  // namespace
}  // namespace sp
