// What the mission screen tells the player of the match: the card at the start (which
// mission, how many soldiers, the final shot) and the soldiers still to kill.

#include <gtest/gtest.h>

#include <string>

#include "match/enemies_readout.h"
#include "match/mission_card.h"
#include "match/records.h"
#include "match_fixture.h"
#include "platform/input/input.h"

namespace sp {
namespace {

using S = SelectionRecord;

class MissionHudTest : public test::MatchTest {
protected:
    // Mission 3 of the first mode: 5 enemies, so 6 soldiers with the final shot's.
    void start() {
        S::ModeCounter = 0;
        S::lvl_counter = 2;
        build();
        GameObject& hud = rt().create_object("hud");
        card_ = &rt().create_object("card", &hud);
        card_->set_active(false);
        title_ = &rt().create_object("title", card_).add_component<Text>();
        goal_ = &rt().create_object("goal", card_).add_component<Text>();
        enemies_ = &rt().create_object("enemies", &hud).add_component<Text>();
        MissionCard& c = hud.add_component<MissionCard>();
        c.card = card_;
        c.title = title_;
        c.goal = goal_;
        hud.add_component<EnemiesReadout>().count = enemies_;
        start_match();
    }

    GameObject* card_ = nullptr;
    Text* title_ = nullptr;
    Text* goal_ = nullptr;
    Text* enemies_ = nullptr;
};

TEST_F(MissionHudTest, TheCardNamesTheMissionAndItsSoldiersAndGoesAfterThreeSeconds) {
    start();
    EXPECT_TRUE(card_->active_self());
    EXPECT_EQ(title_->text, "MISSION 3");
    EXPECT_EQ(goal_->text, "Eliminate 6 soldiers.");
    run_to_game_time(MissionCard::kShowSeconds - 0.1);
    EXPECT_TRUE(card_->active_self());
    run_to_game_time(MissionCard::kShowSeconds + 0.05);
    EXPECT_FALSE(card_->active_self());
}

TEST_F(MissionHudTest, APauseHoldsTheCardOutOfTheWayOfThePausePanel) {
    start();
    scene().gm->Btn("pause");
    for (int i = 0; i < 500; ++i) rt().step_frame(0.02);  // 10 s of real time, paused
    EXPECT_FALSE(card_->active_self()) << "hidden under the pause panel";
    scene().gm->Btn("resume");
    rt().step_frame(0.01);
    EXPECT_TRUE(card_->active_self()) << "back for the rest of its time";
    run_to_game_time(MissionCard::kShowSeconds + 0.05);
    EXPECT_FALSE(card_->active_self());
}

TEST_F(MissionHudTest, TheFirstTapHidesTheCard) {
    start();
    tick();
    ASSERT_TRUE(card_->active_self());
    script().add_pointer_press(Vec2(10.f, 10.f));
    rt().step_frame(0.01);
    EXPECT_FALSE(card_->active_self());
}

TEST_F(MissionHudTest, TheFirstKillHidesTheCardForItsShotMarker) {
    start();
    tick();
    ASSERT_TRUE(card_->active_self());
    head_kill();
    tick();
    EXPECT_FALSE(card_->active_self());
}

TEST_F(MissionHudTest, TheEnemiesLeftDropWithEachKillDownToTheFinalShot) {
    start();
    EXPECT_EQ(enemies_->text, "ENEMIES 6");
    for (int left = 5; left >= 2; --left) {
        body_kill();
        tick();
        EXPECT_EQ(enemies_->text, "ENEMIES " + std::to_string(left));
    }
    head_kill();
    tick();
    EXPECT_EQ(enemies_->text, "ENEMIES 1 - FINAL SHOT") << "the frozen one is left";
    body_kill();  // the final shot's
    tick();
    EXPECT_EQ(enemies_->text, "ENEMIES 0");
}

TEST(MissionHudTexts, SayWhatIsLeftInPlainWords) {
    EXPECT_EQ(MissionCard::goal_text(1), "Eliminate 1 soldier.");
    EXPECT_EQ(MissionCard::goal_text(17), "Eliminate 17 soldiers.");
    EXPECT_EQ(MissionCard::title_text(15), "MISSION 15");
    EXPECT_EQ(EnemiesReadout::text_for(2), "ENEMIES 2");
    EXPECT_EQ(EnemiesReadout::text_for(0), "ENEMIES 0");
}

}  // namespace
}  // namespace sp
