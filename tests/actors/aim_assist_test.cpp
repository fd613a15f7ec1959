// Aim assist: a thumb's look slows over an enemy and is pulled gently toward one near the
// crosshair; a mouse's never is, nor a thumb's once the player switched it off.

#include "actors/aim_assist.h"

#include <gtest/gtest.h>

#include <cmath>

#include "actor_fixture.h"
#include "actors/look_control.h"
#include "platform/camera.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"

namespace sp {
namespace {

float degrees_between(Vec3 a, Vec3 b) {
    return std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.f, 1.f)) *
           180.f / 3.14159265f;
}

class AimAssistTest : public test::ActorTest {
protected:
    AimAssistTest() {
        player_ = &rt().create_object("Player");
        camera_ = &rt().create_object("Main Camera", player_);
        camera_->set_local_position(Vec3(0, 0.8f, 0));
        camera_->add_component<Camera>();
        look_ = &player_->add_component<LookControl>();
        look_->camera = camera_;
    }

    // A soldier's hit zone `degrees` to the side of the crosshair, 10 m away.
    GameObject& enemy(float degrees, const char* tag = "HitBox") {
        const float a = degrees * 3.14159265f / 180.f;
        GameObject& g = rt().create_object("Zone");
        g.set_tag(tag);
        g.set_position(Vec3(0, 0.8f, 0) + Vec3(std::sin(a), 0.f, std::cos(a)) * 10.f);
        g.add_component<BoxCollider>().refresh();
        return g;
    }
    void thumb(Vec2 d) {
        script().add_thumb_look(d);
        rt().step_frame(1.0 / 60.0);
    }
    void mouse(Vec2 d) {
        script().add_look(d);
        rt().step_frame(1.0 / 60.0);
    }
    float heading() const { return degrees_between(player_->forward(), kForward); }
    float off_aim(const GameObject& g) const {
        return degrees_between(camera_->forward(), g.position() - camera_->position());
    }

    GameObject* player_;
    GameObject* camera_;
    LookControl* look_;
};

TEST_F(AimAssistTest, AThumbSlowsOverAnEnemyAMouseDoesNot) {
    enemy(0.f);
    rt().step_frame(1.0 / 60.0);  // started
    thumb(Vec2(40, 0));
    EXPECT_NEAR(heading(), 40 * 0.15f * AimAssist::kSlowdown, 1e-3f);
    // Back on the enemy, the same movement from a mouse.
    player_->set_rotation(identity_rotation());
    mouse(Vec2(40, 0));
    EXPECT_NEAR(heading(), 40 * 0.15f, 1e-3f);
}

TEST_F(AimAssistTest, AThumbIsPulledTowardAnEnemyNearTheCrosshairAMouseIsNot) {
    GameObject& near = enemy(4.f);
    rt().step_frame(1.0 / 60.0);
    for (int i = 0; i < 60; ++i) mouse(Vec2(0.01f, 0));
    EXPECT_NEAR(off_aim(near), 4.f, 0.1f) << "a mouse aims on its own";
    // A second of turning with the thumb: at most 12 degrees, never past the enemy.
    for (int i = 0; i < 60; ++i) thumb(Vec2(0.01f, 0));
    EXPECT_LT(off_aim(near), 0.3f);
}

struct NoPullCase {
    const char* what;
    float degrees;
    const char* tag;
    bool wall, switched_off;
};
void PrintTo(const NoPullCase& c, std::ostream* os) { *os << c.what; }

class AimAssistNoPullTest : public AimAssistTest, public ::testing::WithParamInterface<NoPullCase> {};

TEST_P(AimAssistNoPullTest, TheAimStaysWhereTheThumbPutsIt) {
    const NoPullCase c = GetParam();
    GameObject& g = enemy(c.degrees, c.tag);
    if (c.wall) {
        GameObject& wall = rt().create_object("Wall");
        wall.set_position(Vec3(0.35f, 0.8f, 5.f));
        auto& box = wall.add_component<BoxCollider>();
        box.size = Vec3(2.f, 3.f, 0.2f);
        box.refresh();
    }
    AimAssist::set_enabled(rt().store(), !c.switched_off);  // read as the look starts
    rt().step_frame(1.0 / 60.0);
    for (int i = 0; i < 60; ++i) thumb(Vec2(0.01f, 0));
    EXPECT_NEAR(off_aim(g), c.degrees, 0.2f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AimAssistNoPullTest,
    ::testing::Values(NoPullCase{"far off the crosshair", 10.f, "HitBox", false, false},
                      NoPullCase{"behind a wall", 4.f, "HitBox", true, false},
                      NoPullCase{"not an enemy", 4.f, "Untagged", false, false},
                      NoPullCase{"switched off", 4.f, "HitBox", false, true}));

}  // namespace
}  // namespace sp
