// Which motion a soldier's body plays for what the soldier is doing.

#include "ai/soldier_motion.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace sp {
namespace {

constexpr MotionPaces kPaces{1.2f, 3.f};

struct Case {
    const char* name;
    MotionCues cues;
    Motion motion;
    float rate;
    Motion now = Motion::idle;  // the motion playing before
};

MotionCues cues(SoldierState state, float speed, CoverPhase phase = CoverPhase::hide,
                double since_shot = 1e9, double since_hit = 1e9) {
    return {state, phase, speed, 0.f, since_shot, since_hit};
}

// On the move toward `heading` degrees from where it faces.
MotionCues going(float speed, float heading) {
    return {SoldierState::take_cover, CoverPhase::hide, speed, heading, 1e9, 1e9};
}

const Case kCases[] = {
    {"standing at ease", cues(SoldierState::idle, 0.f), Motion::idle, 1.f},
    {"shuffling on the spot", cues(SoldierState::idle, 0.2f), Motion::idle, 1.f},
    {"walking at the walk's pace", cues(SoldierState::idle, 1.2f), Motion::walk, 1.f},
    {"walking slowly plays the walk slower", cues(SoldierState::search, 0.9f), Motion::walk, 0.75f},
    {"a cycle is never played slower than half", cues(SoldierState::idle, 0.4f), Motion::walk,
     0.5f},
    {"running to cover", cues(SoldierState::take_cover, 3.f), Motion::run, 1.f},
    {"running fast plays the run faster", cues(SoldierState::take_cover, 4.5f), Motion::run, 1.5f},
    {"nor faster than 1.8 times", cues(SoldierState::open_fight, 9.f), Motion::run, 1.8f},
    {"hiding in cover", cues(SoldierState::in_cover, 0.f, CoverPhase::hide), Motion::crouch, 1.f},
    {"moving along the cover walks", cues(SoldierState::in_cover, 1.f, CoverPhase::hide),
     Motion::walk, 0.833f},
    {"peeking aims", cues(SoldierState::in_cover, 0.f, CoverPhase::peek), Motion::aim, 1.f},
    {"shooting from cover kicks", cues(SoldierState::in_cover, 0.f, CoverPhase::shoot, 0.05),
     Motion::fire, 1.f},
    {"between shots of a burst it still kicks",
     cues(SoldierState::in_cover, 0.f, CoverPhase::shoot, 0.15), Motion::fire, 1.f},
    {"after the burst it aims", cues(SoldierState::in_cover, 0.f, CoverPhase::shoot, 0.5),
     Motion::aim, 1.f},
    {"a shot just fired in hiding does not stand it up",
     cues(SoldierState::in_cover, 0.f, CoverPhase::hide, 0.05), Motion::crouch, 1.f},
    {"fighting in the open aims", cues(SoldierState::open_fight, 0.f), Motion::aim, 1.f},
    {"alerted aims", cues(SoldierState::alert, 0.f), Motion::aim, 1.f},
    {"looking about where the target was aims", cues(SoldierState::search, 0.f), Motion::aim, 1.f},
    {"strafing while firing keeps the legs going",
     cues(SoldierState::open_fight, 2.f, CoverPhase::hide, 0.05), Motion::walk, 1.667f},
    {"a fresh hit flinches", cues(SoldierState::open_fight, 0.f, CoverPhase::hide, 0.05, 0.1),
     Motion::hit, 1.f},
    {"even on the run", cues(SoldierState::take_cover, 3.f, CoverPhase::hide, 1e9, 0.3),
     Motion::hit, 1.f},
    {"the flinch is over in under half a second",
     cues(SoldierState::in_cover, 0.f, CoverPhase::hide, 1e9, 0.45), Motion::crouch, 1.f},
    // Which way it goes, from where it faces.
    {"running back from its target", going(3.f, 180.f), Motion::run_back, 1.f},
    {"running back a little to one side", going(3.f, -150.f), Motion::run_back, 1.f},
    {"stepping to its right", going(1.2f, 80.f), Motion::walk_right, 1.f},
    {"running to its left", going(3.f, -100.f), Motion::run_left, 1.f},
    {"mostly ahead", going(3.f, 40.f), Motion::run, 1.f},
    {"just past the diagonal, from standing", going(3.f, 50.f), Motion::run_right, 1.f},
    {"just past the diagonal, already going ahead", going(3.f, 50.f), Motion::run, 1.f,
     Motion::run},
    {"the heading walked is kept running", going(3.f, 55.f), Motion::run, 1.f, Motion::walk},
    {"clearly another way, it changes", going(3.f, 65.f), Motion::run_right, 1.f, Motion::run},
    {"kept across the back", going(1.2f, 170.f), Motion::walk_back, 1.f, Motion::walk_back},
    {"from the back round to its left", going(1.2f, -120.f), Motion::walk_left, 1.f,
     Motion::walk_back},
    {"a heading is kept only while moving", cues(SoldierState::in_cover, 0.f, CoverPhase::hide),
     Motion::crouch, 1.f, Motion::run_left},
};

class ChooseMotion : public ::testing::TestWithParam<Case> {};

TEST_P(ChooseMotion, PicksTheClipAndItsRate) {
    const Case& c = GetParam();
    const MotionChoice m = choose_motion(c.cues, kPaces, c.now);
    EXPECT_STREQ(to_string(m.motion), to_string(c.motion));
    EXPECT_NEAR(m.rate, c.rate, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Soldiers, ChooseMotion, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             std::string n;
                             for (const char* p = i.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) n += *p;
                             return n;
                         });

}  // namespace
}  // namespace sp
