// The order cameras draw in: the main camera clears the screen, the others follow by depth.

#include <gtest/gtest.h>

#include "platform/camera.h"
#include "platform/render/renderer.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

// Each test creates cameras in an order unlike the expected one and compares the whole list from
// cameras_in_draw_order, so a missing, extra or misplaced camera fails.
class CameraOrderTest : public test::RuntimeTest {
protected:
    Camera& camera(const char* name, int32_t depth, const char* tag = "Untagged") {
        GameObject& g = rt().create_object(name);
        g.set_tag(tag);
        auto& c = g.add_component<Camera>();
        c.depth = depth;
        return c;
    }
};

TEST_F(CameraOrderTest, MainCameraFirstThenTheOthersByRisingDepth) {
    Camera& gun = camera("gun", 5);
    // Its depth is below the main camera's 0, so sorting by depth alone would wrongly put it
    // first.
    Camera& map = camera("map", -3);
    Camera& main = camera("main", 0, "MainCamera");
    Camera& overlay = camera("overlay", 9);
    EXPECT_EQ(cameras_in_draw_order(rt()), (std::vector<Camera*>{&main, &map, &gun, &overlay}));
}

TEST_F(CameraOrderTest, InactiveAndDisabledCamerasDoNotDraw) {
    Camera& main = camera("main", 0, "MainCamera");
    Camera& off = camera("off", 1);
    // Switches off the whole object, whereas set_enabled below switches off just the camera
    // component; either must be enough to drop it.
    off.object().set_active(false);
    Camera& disabled = camera("disabled", 2);
    disabled.set_enabled(false);
    EXPECT_EQ(cameras_in_draw_order(rt()), (std::vector<Camera*>{&main}));
}

TEST_F(CameraOrderTest, WithoutAMainCameraTheOthersStillDrawByDepth) {
    Camera& b = camera("b", 2);
    Camera& a = camera("a", 1);
    EXPECT_EQ(cameras_in_draw_order(rt()), (std::vector<Camera*>{&a, &b}));
}

}  // namespace
}  // namespace sp
