// LookControl: heading on the player, pitch on its camera within the limit, from the look
// movement of the input layer.

#include "actors/look_control.h"

#include <gtest/gtest.h>

#include <optional>

#include "actor_fixture.h"
#include "platform/camera.h"
#include "platform/view_setting.h"
#include "platform/input/input.h"

namespace sp {
namespace {

using test::near_vec;
using test::same_rotation;

// Feeds scripted look movement to a player with a child camera, one frame per look(), and compares
// the resulting rotations with worked-out angles. Sideways movement ends up on the player and
// vertical movement on the camera, so the two are checked separately. Pixels times sensitivity
// give degrees, and a positive pitch looks down. Component fields and stored settings are set
// before the first look(), because the stored settings have taken effect by the end of that frame.
class LookControlTest : public test::ActorTest {
protected:
    // The camera is a child of the player, so its world rotation combines the heading with its own
    // pitch. No frame runs here, which leaves each test room to change fields or the store first.
    LookControlTest() {
        player_ = &rt().create_object("Player");
        player_->set_position(Vec3(3, 1, -2));
        camera_ = &rt().create_object("Main Camera", player_);
        camera_->set_local_position(Vec3(0, 0.8f, 0));
        look_ = &player_->add_component<LookControl>();
        look_->camera = camera_;
    }

    // One frame with this much look movement.
    void look(Vec2 delta) {
        // Queued before the step because that frame uses it up; the next call turns by its own
        // delta alone.
        script().add_look(delta);
        rt().step_frame(1.0 / 60.0);
    }

    GameObject* player_;
    GameObject* camera_;
    LookControl* look_;
};

TEST_F(LookControlTest, SidewaysMovementTurnsThePlayerAboutTheVertical) {
    look(Vec2(100, 0));
    EXPECT_TRUE(same_rotation(player_->rotation(), euler(0, 15, 0)));  // 0.15 degrees a pixel
    EXPECT_TRUE(same_rotation(camera_->local_rotation(), identity_rotation()));
    look(Vec2(-300, 0));
    // The turn adds to the current heading: 15 - 300 * 0.15 = -30.
    EXPECT_TRUE(same_rotation(player_->rotation(), euler(0, -30, 0)));
}

TEST_F(LookControlTest, AZoomedViewTurnsSlowerInProportion) {
    Camera& view = camera_->add_component<Camera>();
    view.field_of_view = 60.f;
    look(Vec2(0, 0));  // started with the unzoomed view
    view.field_of_view = 40.f;  // a gun's zoom narrows it by 20 degrees
    EXPECT_NEAR(look_->zoomed_sensitivity(), 0.1f, 1e-6f);
    look(Vec2(150, 0));
    EXPECT_TRUE(same_rotation(player_->rotation(), euler(0, 15, 0)));
    look(Vec2(0, 150));
    EXPECT_NEAR(look_->pitch(), -15.f, 1e-4f);
    view.field_of_view = 60.f;  // zoom let go: the full sensitivity again
    look(Vec2(100, 0));
    EXPECT_TRUE(same_rotation(player_->rotation(), euler(0, 30, 0)));
}

TEST_F(LookControlTest, UpAndDownMovementPitchesOnlyTheCamera) {
    look(Vec2(0, 100));
    EXPECT_NEAR(look_->pitch(), -15.f, 1e-4f) << "moving up looks up";
    EXPECT_GT(camera_->forward().y, 0.f);
    EXPECT_TRUE(same_rotation(player_->rotation(), identity_rotation()));
    look(Vec2(0, -300));
    EXPECT_NEAR(look_->pitch(), 30.f, 1e-4f);
    EXPECT_LT(camera_->forward().y, 0.f);
}

TEST_F(LookControlTest, TheHeadingStaysAboutTheWorldVerticalWhileLookingDown) {
    look(Vec2(0, -400));  // 60 degrees down
    look(Vec2(600, 0));   // then 90 to the right
    EXPECT_TRUE(near_vec(player_->up(), kUp, 1e-5f)) << "the player never tilts";
    EXPECT_TRUE(same_rotation(player_->rotation(), euler(0, 90, 0)));
    // The pitch is applied inside the heading. Turning about the camera's own tilted axis instead
    // would roll the view and miss this value.
    EXPECT_TRUE(same_rotation(camera_->rotation(), euler(60, 90, 0)));
}

struct LimitCase {
    const char* name;
    float dy_per_frame;
    int frames;
    float pitch;
};
// gtest finds this by argument-dependent lookup, so it must stay in the namespace of LimitCase;
// without it a failure would print the struct as raw bytes.
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class LookLimitTest : public LookControlTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LookLimitTest, PitchStopsAtTheLimit) {
    const LimitCase c = GetParam();
    // At 40 pixels a frame the pitch moves 6 degrees each time, so the 14th frame would reach 84
    // and is held at 80; the remaining frames must not push past it.
    for (int i = 0; i < c.frames; ++i) look(Vec2(0, c.dy_per_frame));
    EXPECT_NEAR(look_->pitch(), c.pitch, 1e-3f);
}

// JustInside shows that the limit does not bite early: 530 * 0.15 = 79.5, half a degree short of
// 80.
INSTANTIATE_TEST_SUITE_P(Moves, LookLimitTest,
                         ::testing::Values(LimitCase{"OneLongMoveUp", 10000.f, 1, -80.f},
                                           LimitCase{"OneLongMoveDown", -10000.f, 1, 80.f},
                                           LimitCase{"ManySmallMovesUp", 40.f, 100, -80.f},
                                           LimitCase{"ManySmallMovesDown", -40.f, 100, 80.f},
                                           LimitCase{"JustInside", 530.f, 1, -79.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LookControlTest, LeavesTheLimitAtOnceWhenTurningBack) {
    look(Vec2(0, 10000));
    // Starts from -80, not from the -1500 that was asked for: -80 + 15 = -65.
    look(Vec2(0, -100));
    EXPECT_NEAR(look_->pitch(), -65.f, 1e-3f) << "no overshoot is stored beyond the limit";
}

TEST_F(LookControlTest, KeepsPitchSetByOthersAndLimitsIt) {
    camera_->set_local_rotation(euler(-70, 0, 0));  // a kick from elsewhere
    // The pitch is taken from the camera's rotation, not from a remembered value: -70 - 15 = -85,
    // held at -80.
    look(Vec2(0, 100));
    EXPECT_NEAR(look_->pitch(), -80.f, 1e-3f);
    camera_->set_local_rotation(euler(10, 0, 0));
    // Again from the new rotation: 10 - 20 * 0.15 = 7.
    look(Vec2(0, 20));
    EXPECT_NEAR(look_->pitch(), 7.f, 1e-3f);
}

TEST_F(LookControlTest, SensitivityAndLimitAreSceneValues) {
    look_->sensitivity = 0.5f;
    look_->pitchLimit = 30.f;
    look(Vec2(20, 0));
    EXPECT_TRUE(same_rotation(player_->rotation(), euler(0, 10, 0)));
    look(Vec2(0, -1000));
    EXPECT_NEAR(look_->pitch(), 30.f, 1e-3f);
}

TEST_F(LookControlTest, NoMovementNoTurn) {
    player_->set_euler_angles(Vec3(0, 40, 0));
    camera_->set_local_rotation(euler(12, 0, 0));
    rt().run_frames(10);
    EXPECT_TRUE(same_rotation(player_->rotation(), euler(0, 40, 0)));
    EXPECT_NEAR(look_->pitch(), 12.f, 1e-4f);
}

TEST_F(LookControlTest, DoesNotTurnWhilePaused) {
    rt().time().set_time_scale(0.f);
    look(Vec2(200, 200));
    EXPECT_TRUE(same_rotation(player_->rotation(), identity_rotation()));
    EXPECT_NEAR(look_->pitch(), 0.f, 1e-5f);
    rt().time().set_time_scale(0.2f);  // slow motion turns at the full rate
    // 200 pixels give 30 degrees; 60 would mean that the movement made during the pause had been
    // kept for later.
    look(Vec2(200, 0));
    EXPECT_TRUE(same_rotation(player_->rotation(), euler(0, 30, 0)));
}

TEST_F(LookControlTest, WithoutACameraOnlyTheHeadingTurns) {
    // Vertical movement then has nowhere to go and is dropped. The camera object itself still
    // exists, so its rotation can be checked.
    look_->camera = nullptr;
    look(Vec2(100, 100));
    EXPECT_TRUE(same_rotation(player_->rotation(), euler(0, 15, 0)));
    EXPECT_TRUE(same_rotation(camera_->local_rotation(), identity_rotation()));
}

}  // namespace
}  // namespace sp

namespace sp {
namespace {

// LookControl with the player's look settings in the store before the first frame.
class LookControlSettingsTest : public LookControlTest {};

TEST_F(LookControlSettingsTest, WithoutStoredSettingsTheSceneSensitivityIsKept) {
    look_->sensitivity = 0.3f;
    look(Vec2(100, 0));
    EXPECT_FLOAT_EQ(look_->sensitivity, 0.3f);
    EXPECT_TRUE(same_rotation(player_->rotation(), euler(0, 30, 0)));
    EXPECT_FALSE(look_->invertY);
}

TEST_F(LookControlSettingsTest, AStoredSensitivityReplacesTheSceneOne) {
    look_->sensitivity = 0.3f;
    // Thousandths of a degree per pixel: 100 becomes 0.1, so 100 pixels turn 10 degrees where the
    // scene's 0.3 would give 30.
    rt().store().write("look_sensitivity_milli", 100);
    look(Vec2(100, 0));
    EXPECT_FLOAT_EQ(look_->sensitivity, 0.1f);
    EXPECT_TRUE(same_rotation(player_->rotation(), euler(0, 10, 0)));
}

TEST_F(LookControlSettingsTest, InvertedYFlipsOnlyThePitch) {
    rt().store().write("look_invert_y", 1);
    look(Vec2(0, 100));
    EXPECT_NEAR(look_->pitch(), 15.f, 1e-4f) << "moving up looks down when inverted";
    look(Vec2(100, 0));
    EXPECT_TRUE(same_rotation(player_->rotation(), euler(0, 15, 0))) << "heading unchanged";
}

TEST_F(LookControlSettingsTest, InvertedYStillKeepsThePitchLimit) {
    rt().store().write("look_invert_y", 1);
    look(Vec2(0, 1000));
    EXPECT_NEAR(look_->pitch(), 80.f, 1e-3f);
}

// Settings changed while the mission runs (from the pause panel) apply on the next frame.
TEST_F(LookControlSettingsTest, AChangedSettingAppliesAtOnceMidMission) {
    look(Vec2(100, 0));
    EXPECT_TRUE(same_rotation(player_->rotation(), euler(0, 15, 0)));
    rt().store().write("look_sensitivity_milli", 300);
    rt().store().write("look_invert_y", 1);
    look(Vec2(100, 100));
    EXPECT_TRUE(same_rotation(player_->rotation(), euler(0, 45, 0))) << "0.3 degrees a pixel";
    EXPECT_NEAR(look_->pitch(), 30.f, 1e-3f) << "inverted at once";
    rt().store().erase("look_sensitivity_milli");
    look(Vec2(100, 0));
    EXPECT_FLOAT_EQ(look_->sensitivity, 0.15f) << "erased: the scene's sensitivity again";
    rt().store().write("look_sensitivity_milli", 5000);
    look(Vec2(0, 0));
    EXPECT_FLOAT_EQ(look_->sensitivity, 0.45f) << "a damaged value is kept within 3x";
}

TEST_F(LookControlSettingsTest, TheZoomedLookPercentSetsHowFastAZoomedViewTurns) {
    Camera& view = camera_->add_component<Camera>();
    view.field_of_view = 60.f;
    look(Vec2(0, 0));
    struct Case {
        std::optional<int32_t> percent;
        float zoomed, unzoomed;
    };
    // Absent: in proportion to the narrowing (40 of 60 degrees); a damaged 5 counts as 20.
    for (Case c : {Case{std::nullopt, .1f, .15f}, Case{50, .075f, .15f}, Case{100, .15f, .15f},
                   Case{5, .03f, .15f}}) {
        SCOPED_TRACE(c.percent.value_or(-1));
        if (c.percent)
            rt().store().write("zoomed_look_percent", *c.percent);
        else
            rt().store().erase("zoomed_look_percent");
        view.field_of_view = 60.f;
        look(Vec2(0, 0));
        EXPECT_NEAR(look_->zoomed_sensitivity(), c.unzoomed, 1e-6f);
        view.field_of_view = 40.f;
        EXPECT_NEAR(look_->zoomed_sensitivity(), c.zoomed, 1e-6f);
    }
}

// The player's field of view replaces the camera's at once; a zoom narrows from it, and the
// look counts as zoomed only when narrower than it.
TEST_F(LookControlSettingsTest, TheFieldOfViewSettingAppliesAtOnceAndAZoomNarrowsFromIt) {
    Camera& view = camera_->add_component<Camera>();
    view.field_of_view = 60.f;
    auto& setting = camera_->add_component<FieldOfViewSetting>();
    look(Vec2(0, 0));
    EXPECT_FLOAT_EQ(view.field_of_view, 60.f) << "nothing stored: the scene's";
    rt().store().write(FieldOfViewSetting::kKey, 80);
    look(Vec2(0, 0));
    EXPECT_FLOAT_EQ(view.field_of_view, 80.f);
    EXPECT_FLOAT_EQ(setting.unzoomed(), 80.f);
    EXPECT_NEAR(look_->zoomed_sensitivity(), .15f, 1e-6f) << "80 degrees is not zoomed";
    view.field_of_view = 60.f;  // a gun's zoom
    EXPECT_NEAR(look_->zoomed_sensitivity(), .15f * 60.f / 80.f, 1e-6f);
    rt().store().write(FieldOfViewSetting::kKey, 70);
    look(Vec2(0, 0));
    EXPECT_FLOAT_EQ(view.field_of_view, 50.f) << "still zoomed 20 degrees in";
    for (auto [stored, degrees] : {std::pair{200, 90.f}, std::pair{-3, 50.f}}) {
        rt().store().write(FieldOfViewSetting::kKey, stored);
        look(Vec2(0, 0));
        EXPECT_FLOAT_EQ(setting.unzoomed(), degrees) << stored;
    }
    rt().store().erase(FieldOfViewSetting::kKey);
    look(Vec2(0, 0));
    EXPECT_FLOAT_EQ(setting.unzoomed(), 60.f);
}

}  // namespace
}  // namespace sp
