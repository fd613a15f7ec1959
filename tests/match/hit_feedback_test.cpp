// HitFeedback and its rules: which way the damage arrow points, the health bar's colours, the
// edge flash and the arrow after a hit taken, the heartbeat and dark edge only at low health,
// and the hit marker or the kill marker (each with its sound) for a hit given.

#include "match/hit_feedback.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/log.h"
#include "match/records.h"
#include "match/register.h"
#include "platform/audio/audio.h"
#include "platform/camera.h"
#include "platform/ui/ui.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

using hit_feedback::Shot;

// ---- the rules -----------------------------------------------------------------------------

struct DirectionCase {
    const char* name;
    Vec3 shooter, at, forward;
    float degrees;
};

class DamageDirection : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(DamageDirection, IsTheTurnFromAheadToTheShooter) {
    const DirectionCase c = GetParam();
    EXPECT_NEAR(hit_feedback::damage_direction(c.shooter, c.at, c.forward), c.degrees, 0.01f);
}

const Vec3 kNorth(0.f, 0.f, 1.f), kEast(1.f, 0.f, 0.f);

INSTANTIATE_TEST_SUITE_P(
    Shooters, DamageDirection,
    ::testing::Values(
        DirectionCase{"ahead", Vec3(0, 0, 10), Vec3(0), kNorth, 0.f},
        DirectionCase{"right", Vec3(10, 0, 0), Vec3(0), kNorth, 90.f},
        DirectionCase{"left", Vec3(-10, 0, 0), Vec3(0), kNorth, -90.f},
        DirectionCase{"behind", Vec3(0, 0, -10), Vec3(0), kNorth, 180.f},
        DirectionCase{"ahead_right", Vec3(5, 0, 5), Vec3(0), kNorth, 45.f},
        DirectionCase{"behind_left", Vec3(-5, 0, -5), Vec3(0), kNorth, -135.f},
        // Height does not count: a shooter on a roof ahead is ahead.
        DirectionCase{"above_ahead", Vec3(0, 30, 10), Vec3(0), kNorth, 0.f},
        // The player turned to face east: a shooter to the north is on their left.
        DirectionCase{"turned_east", Vec3(0, 0, 10), Vec3(0), kEast, -90.f},
        // Looking down at the ground still faces where the camera's heading is.
        DirectionCase{"looking_down", Vec3(10, 0, 0), Vec3(0), Vec3(0, -1, 0.2f), 90.f},
        DirectionCase{"player_elsewhere", Vec3(20, 0, 20), Vec3(20, 0, 30), kNorth, 180.f}),
    [](const ::testing::TestParamInfo<DirectionCase>& i) { return std::string(i.param.name); });

TEST(HealthColour, GreenWhenFullYellowAtHalfRedWhenLow) {
    const Vec4 full = hit_feedback::health_colour(1.f);
    const Vec4 half = hit_feedback::health_colour(0.5f);
    const Vec4 low = hit_feedback::health_colour(0.25f);
    EXPECT_GT(full.g, 0.7f);
    EXPECT_LT(full.r, 0.3f);
    EXPECT_GT(half.r, 0.8f);
    EXPECT_GT(half.g, 0.8f);
    EXPECT_GT(low.r, 0.8f);
    EXPECT_LT(low.g, 0.2f);
    // On the way down the green fades steadily: no step back toward green.
    float green = 2.f;
    for (float f = 1.f; f >= 0.f; f -= 0.05f) {
        const Vec4 c = hit_feedback::health_colour(f);
        EXPECT_LE(c.g, green + 1e-6f) << "at " << f;
        green = c.g;
    }
}

// ---- the component -------------------------------------------------------------------------

constexpr const char* kHitClip = "hit_tick";
constexpr const char* kKillClip = "kill_confirm";
constexpr const char* kBeatClip = "heartbeat";
constexpr float kRadius = 150.f;

class HitFeedbackTest : public test::RuntimeTest {
protected:
    HitFeedbackTest() {
        register_match_components();
        audio_ = &rt().add_service(std::make_unique<Audio>(rt()));
        // The player at the origin, looking north.
        GameObject& eye = rt().create_object("Main Camera");
        eye.set_tag("MainCamera");
        eye.add_component<Camera>();
        eye_ = &eye;
        bar_ = &image("power bar");
        bar_->fill_method = FillMethod::horizontal;
        feedback_ = &feedback("");
        frame();
    }

    // A HitFeedback with its own signs, their names ending in `suffix`, on the power bar.
    HitFeedback& feedback(const std::string& suffix) {
        GameObject& hud = rt().create_object("Hit feedback" + suffix);
        HitFeedback& f = hud.add_component<HitFeedback>();
        f.power_bar = &bar_->object();
        f.damage_flash = &image("flash" + suffix).object();
        f.damage_arrow = &image("arrow" + suffix).object();
        f.low_health_edge = &image("low edge" + suffix).object();
        f.hit_marker = &image("hit marker" + suffix).object();
        f.kill_marker = &image("kill marker" + suffix).object();
        f.hit_sound = ClipRef{kHitClip};
        f.kill_sound = ClipRef{kKillClip};
        f.heartbeat = ClipRef{kBeatClip};
        f.arrow_radius = kRadius;
        return f;
    }

    Image& image(const std::string& name) {
        GameObject& g = rt().create_object(name);
        g.add_component<UiRect>();
        return g.add_component<Image>();
    }

    void frame(double seconds = 1.0 / 60.0) { rt().step_frame(seconds); }
    void frames_for(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60.0) frame();
    }

    GameObject& arrow() { return *feedback_->damage_arrow.get(); }
    bool shown(const ObjRef& r) { return r.get()->active_self(); }
    Vec2 arrow_centre() {
        const UiRect& r = *arrow().get_component<UiRect>();
        return (r.offset_min + r.offset_max) * 0.5f;
    }
    int plays_of(const char* clip) {
        int n = 0;
        for (const PlayRecord& p : audio_->plays()) n += p.clip == clip ? 1 : 0;
        return n;
    }

    Audio* audio_;
    GameObject* eye_;
    Image* bar_;
    HitFeedback* feedback_;
    // The clips are optional files; their missing-file notes are not what these tests check.
    LogCapture log_{true};
};

TEST_F(HitFeedbackTest, NothingShowsBeforeAnyHit) {
    frames_for(0.5);
    for (const ObjRef* r :
         {&feedback_->damage_flash, &feedback_->damage_arrow, &feedback_->low_health_edge,
          &feedback_->hit_marker, &feedback_->kill_marker})
        EXPECT_FALSE(shown(*r)) << r->get()->name();
    EXPECT_TRUE(audio_->plays().empty());
}

TEST_F(HitFeedbackTest, AHitTakenFlashesTheEdgesAndPointsAtTheShooterForAWhile) {
    match::record_player_hit(Vec3(10.f, 0.f, 0.f));  // from the right
    frame();
    EXPECT_TRUE(shown(feedback_->damage_flash));
    const float flash = feedback_->damage_flash.get()->get_component<Image>()->colour.a;
    EXPECT_GT(flash, 0.3f);
    ASSERT_TRUE(shown(feedback_->damage_arrow));
    EXPECT_NEAR(arrow().get_component<Image>()->rotation, 90.f, 0.01f);
    EXPECT_NEAR(arrow_centre().x, kRadius, 0.01f);
    EXPECT_NEAR(arrow_centre().y, 0.f, 0.01f);

    // The flash fades fast; the arrow stays, and follows the player's turn.
    frames_for(0.5);
    EXPECT_FALSE(shown(feedback_->damage_flash));
    eye_->set_rotation(euler(0.f, 90.f, 0.f));  // now facing the shooter
    frame();
    ASSERT_TRUE(shown(feedback_->damage_arrow));
    EXPECT_NEAR(arrow().get_component<Image>()->rotation, 0.f, 0.01f);
    EXPECT_NEAR(arrow_centre().y, -kRadius, 0.01f) << "ahead is up the screen";

    frames_for(hit_feedback::kArrowSeconds);
    EXPECT_FALSE(shown(feedback_->damage_arrow));
}

TEST_F(HitFeedbackTest, TheArrowPointsAtTheLatestShooter) {
    match::record_player_hit(Vec3(10.f, 0.f, 0.f));
    frame();
    match::record_player_hit(Vec3(0.f, 0.f, -10.f));
    frame();
    EXPECT_NEAR(arrow().get_component<Image>()->rotation, 180.f, 0.01f);
    EXPECT_NEAR(arrow_centre().y, kRadius, 0.01f) << "behind is down the screen";
}

TEST_F(HitFeedbackTest, TheHealthBarTakesTheColourOfItsFill) {
    for (float fill : {1.f, 0.5f, 0.2f}) {
        bar_->set_fill_amount(fill);
        frame();
        const Vec4 want = hit_feedback::health_colour(fill);
        EXPECT_FLOAT_EQ(bar_->colour.r, want.r) << fill;
        EXPECT_FLOAT_EQ(bar_->colour.g, want.g) << fill;
        EXPECT_FLOAT_EQ(bar_->colour.b, want.b) << fill;
    }
}

TEST_F(HitFeedbackTest, TheHeartbeatAndDarkEdgeComeOnlyWithLowHealth) {
    struct Step {
        float fill;
        bool low;
    };
    // Full, just above the mark, low, lower, healed, and at zero (the mission is lost).
    for (const Step s : {Step{1.f, false}, Step{0.31f, false}, Step{0.29f, true}, Step{0.1f, true},
                         Step{0.6f, false}, Step{0.f, false}}) {
        bar_->set_fill_amount(s.fill);
        frames_for(0.2);
        EXPECT_EQ(shown(feedback_->low_health_edge), s.low) << s.fill;
        EXPECT_EQ(feedback_->object().get_component<AudioSource>()->is_playing(), s.low) << s.fill;
    }
    // One looping play through both low steps, not one per frame.
    EXPECT_EQ(plays_of(kBeatClip), 1);
}

TEST_F(HitFeedbackTest, AHitRaisesTheHitMarkerWithItsTick) {
    hit_feedback::enemy_hit(Shot::hit);
    frame();
    EXPECT_TRUE(shown(feedback_->hit_marker));
    EXPECT_FALSE(shown(feedback_->kill_marker));
    EXPECT_EQ(plays_of(kHitClip), 1);
    EXPECT_EQ(plays_of(kKillClip), 0);
    frames_for(0.3);
    EXPECT_FALSE(shown(feedback_->hit_marker)) << "a hit marker is brief";
}

TEST_F(HitFeedbackTest, AKillRaisesTheKillMarkerInsteadOfTheHitMarker) {
    hit_feedback::enemy_hit(Shot::hit);
    frame();
    // A shotgun's rays in one step: one hits a body, another kills through the head.
    hit_feedback::enemy_hit(Shot::hit);
    hit_feedback::enemy_hit(Shot::kill);
    frame();
    EXPECT_TRUE(shown(feedback_->kill_marker));
    EXPECT_FALSE(shown(feedback_->hit_marker));
    EXPECT_EQ(plays_of(kKillClip), 1);
    EXPECT_EQ(plays_of(kHitClip), 1) << "only the first step's hit ticked";
    frames_for(0.3);
    EXPECT_TRUE(shown(feedback_->kill_marker)) << "the kill marker stays longer than a hit's";
    frames_for(0.3);
    EXPECT_FALSE(shown(feedback_->kill_marker));
}

TEST_F(HitFeedbackTest, HitsReportedBeforeTheMissionAreNotShown) {
    hit_feedback::enemy_hit(Shot::kill);
    match::record_player_hit(Vec3(0.f, 0.f, 5.f));
    HitFeedback& late = feedback(" 2");
    frame();
    EXPECT_FALSE(shown(late.kill_marker));
    EXPECT_FALSE(shown(late.damage_flash));
    EXPECT_FALSE(shown(late.damage_arrow));
}

}  // namespace
}  // namespace sp
