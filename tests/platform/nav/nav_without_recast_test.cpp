// The browser build when its Recast module could not be loaded (a page that could not fetch
// it; here its URL points nowhere): each build says why and leaves no mesh, agents stand still
// and every query answers "nothing", with no crash.

#include <gtest/gtest.h>

#include "core/log.h"
#include "physics_fixture.h"
#include "platform/nav/navigation.h"

namespace sp {
namespace {

using NavWithoutRecastTest = test::PhysicsTest;

TEST_F(NavWithoutRecastTest, BuildsSayWhyAndAgentsStandStill) {
    register_nav_components();
    NavigationWorld& nav = rt().add_service(std::make_unique<NavigationWorld>());
    box(Vec3(0, -0.5f, 0), Vec3(40, 1, 40), "floor");
    LogCapture log;
    EXPECT_FALSE(nav.rebuild(rt()));
    EXPECT_TRUE(log.contains("navigation: Recast/Detour (file://", LogLevel::error))
        << log.joined();
    EXPECT_TRUE(log.contains("missing/index.mjs) did not load", LogLevel::error));
    EXPECT_TRUE(log.contains("Recast could not be loaded; no navigation mesh", LogLevel::error));

    GameObject& o = rt().create_object("soldier");
    o.set_position(Vec3(1, 0, 1));
    NavAgent& a = o.add_component<NavAgent>();
    EXPECT_FALSE(a.set_destination(Vec3(5, 0, 5)));
    rt().run_frames(20, GameTime::kFixedStep);
    EXPECT_FALSE(nav.has_mesh());
    EXPECT_FALSE(a.on_mesh());
    EXPECT_EQ(o.position(), Vec3(1, 0, 1));
    EXPECT_EQ(a.velocity(), Vec3(0.f));
    EXPECT_FALSE(nav.nearest_point(Vec3(0, 0, 0)));
    EXPECT_TRUE(nav.find_path(Vec3(0, 0, 0), Vec3(5, 0, 5)).empty());
}

}  // namespace
}  // namespace sp
