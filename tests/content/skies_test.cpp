// Each map's sky: both cameras that look at the mission paint the same one, its horizon is the
// cameras' flat background (so a frame before the sky pass shows no seam), it rises to a
// different zenith, and no two maps share a horizon.

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <vector>

#include "content_fixture.h"
#include "platform/camera.h"
#include "platform/sky.h"

namespace sp::test {
namespace {

TEST(ShippedSkies, EachMapHasItsOwnSkyOnBothMissionCameras) {
    std::vector<Vec3> horizons;
    for (int mode = 0; mode < kModeCount; ++mode) {
        SCOPED_TRACE(testing::Message() << "mode " << mode + 1);
        ShippedContent game;
        game.start_mission(mode, 0);
        const Sky* first = nullptr;
        for (const char* name : {"Main camera", "Action camera"}) {
            SCOPED_TRACE(name);
            const GameObject* cam = game.rt().find_by_name(name, true);
            ASSERT_NE(cam, nullptr);
            const Sky* sky = cam->get_component<Sky>();
            ASSERT_NE(sky, nullptr);
            EXPECT_EQ(sky->horizon, cam->get_component<Camera>()->background);
            EXPECT_GT(glm::length(sky->zenith - sky->horizon), 0.2f);
            if (first) {
                EXPECT_EQ(sky->zenith, first->zenith);
                EXPECT_EQ(sky->sun_direction, first->sun_direction);
            }
            first = sky;
        }
        for (Vec3 other : horizons) EXPECT_GT(glm::length(first->horizon - other), 0.05f);
        horizons.push_back(first->horizon);
    }
}

}  // namespace
}  // namespace sp::test
