// The fighter's final shot check reads the crosshair afresh every frame: a steady view whose
// enemy steps in front, out of the shot's reach or away is told so on the next frame.

#include "app/fighter.h"

#include <gtest/gtest.h>

#include "physics_fixture.h"
#include "platform/camera.h"

namespace sp::app {
namespace {

class FighterTest : public test::PhysicsTest {
protected:
    FighterTest() {
        GameObject& eye = rt().create_object("Eye");
        eye.set_tag("MainCamera");
        eye.set_position(Vec3(0, 1.6f, 0));
        eye.add_component<Camera>();
        zone_ = &box(Vec3(20, 1.6f, 0), Vec3(1, 1, 1), "Zone");
        zone_->set_tag("HitBox");
    }
    void move_zone(Vec3 to) {
        zone_->set_position(to);
        rt().step_frame(1.0 / 60);
    }

    Fighter fighter_{rt()};
    GameObject* zone_;
};

TEST_F(FighterTest, FinalShotIsReadyOnlyWhileAnEnemyWithinReachIsUnderTheCrosshair) {
    struct Case {
        const char* where;
        Vec3 zone;
        bool ready;
    };
    const Case cases[] = {
        {"off to the side", Vec3(20, 1.6f, 0), false},
        {"ahead, 10 m", Vec3(0, 1.6f, 10), true},
        {"ahead, beyond the shot's reach", Vec3(0, 1.6f, 45), false},
        {"ahead, 25 m", Vec3(0, 1.6f, 25), true},
        {"off to the other side", Vec3(-20, 1.6f, 0), false},
        {"ahead again", Vec3(0, 1.6f, 5), true},
    };
    rt().step_frame(1.0 / 60);
    for (const Case& c : cases) {
        move_zone(c.zone);
        // Asked twice in a frame, as the autopilot and the trigger do.
        EXPECT_EQ(fighter_.final_shot_ready(), c.ready) << c.where;
        EXPECT_EQ(fighter_.final_shot_ready(), c.ready) << c.where << ", asked again";
    }
}

}  // namespace
}  // namespace sp::app
