// The main menu's start: the ordinary path from the splash scene and the path back from a
// mission's weapons button.

#include <algorithm>
#include <string>
#include <vector>

#include "frontend_fixture.h"

namespace sp::test {
namespace {

using MenuStart = FrontendTest;

TEST_F(MenuStart, FreshInstallOffersTheRewardShowsNoCoinsAndOwnsGunZero) {
    MenuScene& s = build();
    // Hidden beforehand so that finding it visible proves the start showed it.
    s.DailyReward->set_active(false);
    // The key must be absent here, or the 1 read afterwards could have been there before the
    // start.
    ASSERT_FALSE(rt().store().contains(progress::kDefaultGun));
    start_menu();
    EXPECT_TRUE(s.DailyReward->active_self());
    EXPECT_EQ(s.CoinsText->text, "0");
    EXPECT_EQ(rt().store().read("gunbuy0"), 1);
    EXPECT_TRUE(rt().store().dirty()) << "gunbuy0 is written without a flush";
}

TEST_F(MenuStart, OrdinaryPathLaysTheMenuOutInItsStartState) {
    MenuScene& s = build();
    // Start every object in the state opposite to the one the start gives it.
    for (GameObject* g : {s.BG, s.Select, s.SounOn, s.MusicON, s.map_mision[0]})
        g->set_active(false);
    s.map_mision[2]->set_active(false);  // entries 2 and 3 keep their scene state
    // Switched off so that the hidden list below can check that the start does not turn it on.
    s.BG_music->set_active(false);
    // Values other than zero make a reset visible. The start must clear ModeCounter and TeamDeath
    // but carry GunCount and Dust over, since these statics outlive the scene.
    SelectionRecord::GunCount = 2;
    SelectionRecord::ModeCounter = 3;
    SelectionRecord::TeamDeath = 1;
    SelectionRecord::Dust = 6;
    start_menu();

    for (GameObject* g : {s.BG, s.Select, s.SounOn, s.MusicON, s.map_mision[0], s.map_mision[3]})
        EXPECT_TRUE(g->active_self()) << g->name();
    for (GameObject* g :
         {s.WeaponsSelection, s.ObjPanel, s.Store, s.lvlSelection, s.Settings, s.Loading, s.Guns[2],
          s.Gunspecfic[2], s.WatchVideo_Panel, s.Unlock, s.SoundOff, s.MusicOff, s.map_mision[1],
          s.map_mision[2], s.Mode, s.BG_music})
        EXPECT_FALSE(g->active_self()) << g->name();
    EXPECT_TRUE(s.Guns[1]->active_self()) << "only the current gun's model is hidden";
    EXPECT_EQ(menu().LastIndex, 2);
    EXPECT_EQ(SelectionRecord::ModeCounter, 0);
    EXPECT_EQ(SelectionRecord::TeamDeath, 0);
    EXPECT_EQ(SelectionRecord::GunCount, 2) << "the chosen gun survives the menu start";
    EXPECT_EQ(SelectionRecord::Dust, 6) << "mission counters survive the menu start";
}

TEST_F(MenuStart, ShowsTheStoredBalance) {
    // The balance is stored before the menu starts, because the start is what reads it into the
    // label.
    set_coins(4321);
    MenuScene& s = started_menu();
    EXPECT_EQ(s.CoinsText->text, "4321");
}

TEST_F(MenuStart, TheRewardPanelIsShownUnlessCollectIsExactlyOne) {
    struct Case {
        int32_t collect;
        bool shown;
    };
    // The test is for equality with 1, so 2 and -1 still offer the reward. Gun ownership is
    // looser: there a stored 2 counts.
    for (Case c : {Case{0, true}, Case{1, false}, Case{2, true}, Case{-1, true}}) {
        relaunch();
        prepare_runtime();
        SCOPED_TRACE("collect " + std::to_string(c.collect));
        // The value has to be in the store after the relaunch and before the menu starts, as the
        // start reads it to decide about the panel.
        rt().store().write(progress::kRewardCollected, c.collect);
        MenuScene& s = build();
        s.DailyReward->set_active(false);
        start_menu();
        EXPECT_EQ(s.DailyReward->active_self(), c.shown);
    }
}

TEST_F(MenuStart, HidesTheLocksOfClearedMissionsOnly) {
    struct Case {
        const char* key;
        int32_t value;
        int mode;
        int mission;
        bool hidden;
    };
    // Mode 0 uses "Unlock" plus the mission number; modes 1 to 3 put the digit 2, 3 or 4 in front
    // of it. "Unlock3" is thus mode 0, mission 3, and "Unlock314" is mode 2, mission 14. A value
    // other than 1, such as 2 or -1, leaves the lock in place.
    const std::vector<Case> cases{
        {"Unlock3", 1, 0, 3, true},    {"Unlock20", 1, 1, 0, true},  {"Unlock314", 1, 2, 14, true},
        {"Unlock414", 1, 3, 14, true}, {"Unlock47", 2, 3, 7, false}, {"Unlock9", -1, 0, 9, false},
    };
    for (const Case& c : cases) rt().store().write(c.key, c.value);
    MenuScene& s = started_menu();
    // Counting the hidden locks over all modes catches one hidden by mistake, which the loop over
    // the listed cases would not notice. Four cases hold the value 1, so four locks may be gone.
    int hidden = 0;
    for (int m = 0; m < kModeCount; ++m)
        for (GameObject* lock : s.locks[m]) hidden += lock->active_self() ? 0 : 1;
    EXPECT_EQ(hidden, 4);
    for (const Case& c : cases)
        EXPECT_EQ(!s.locks[c.mode][static_cast<size_t>(c.mission)]->active_self(), c.hidden)
            << c.key << " = " << c.value;
}

TEST_F(MenuStart, ALockHiddenByTheSceneStaysHidden) {
    MenuScene& s = build();
    // Nothing in the save clears this mission, so a start that set locks both ways would bring the
    // lock back.
    s.locks[1][4]->set_active(false);
    start_menu();
    EXPECT_FALSE(s.locks[1][4]->active_self()) << "the menu never shows a lock";
}

TEST_F(MenuStart, DefaultGunKeyOtherThanOneIsRewritten) {
    // A stored 3 would already count as owned, yet the ordinary start still brings the key back to
    // 1.
    rt().store().write("gunbuy0", 3);
    started_menu();
    EXPECT_EQ(rt().store().read("gunbuy0"), 1);
}

// Back from a mission the menu opens on the gun selection and shows the saved balance, the
// saved unlocks and whether the shown gun is owned; it lays out nothing else.
TEST_F(MenuStart, BackFromAMissionOpensOnTheGunSelectionWithTheSavedProgress) {
    rt().store().write("Unlock0", 1);
    rt().store().write("Unlock25", 1);
    set_coins(900);
    MenuScene& s = build();
    for (GameObject* g : {s.WeaponsSelection, s.Guns[3], s.Gunspecfic[3], s.DailyReward})
        g->set_active(false);
    s.Select->set_active(false);  // gun 3 is not owned: already as it should be
    MatchRecord::IsGun = true;
    SelectionRecord::GunCount = 3;
    SelectionRecord::ModeCounter = 2;
    SelectionRecord::TeamDeath = 1;
    const auto before = snapshot();
    start_menu();

    EXPECT_EQ(SelectionRecord::ModeCounter, 0);
    EXPECT_EQ(SelectionRecord::TeamDeath, 1);
    EXPECT_EQ(menu().LastIndex, 3);
    EXPECT_EQ(s.CoinsText->text, "900");
    EXPECT_EQ(s.PriceTExt->text, "2500");
    EXPECT_FALSE(rt().store().contains("gunbuy0"));
    // The "off" halves of the sound switches hide: nothing in the save switched them off. Gun
    // 3 is not owned, so the OWNED tag hides.
    std::vector<std::string> expected{"BG",       "DailyReward", "MusicOff",         "OwnedTag",
                                      "SoundOff", "WeaponsSelection", "details 3",
                                      "gun 3",    "lock 0-0",    "lock 1-5"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(changed_since(before), expected);
    EXPECT_FALSE(s.BG->active_self());
    EXPECT_TRUE(s.WeaponsSelection->active_self());
    EXPECT_TRUE(s.Guns[3]->active_self());
    EXPECT_TRUE(s.Gunspecfic[3]->active_self());
    EXPECT_TRUE(s.DailyReward->active_self()) << "the reward is still offered on this path";
}

// The buttons under the gun come from the save on this path too, whichever state the scene
// left them in.
TEST_F(MenuStart, BackFromAMissionShowsWhetherTheShownGunIsOwned) {
    struct Case {
        int32_t gun;
        bool owned;
        const char* price;
    };
    // "price" is the text the label has in the scene: an owned gun leaves it alone, while gun 2
    // replaces it with 1200.
    for (Case c : {Case{1, true, "price"}, Case{2, false, "1200"}}) {
        relaunch();
        prepare_runtime();
        SCOPED_TRACE("gun " + std::to_string(c.gun));
        if (c.owned) rt().store().write(progress::indexed_key(progress::kGunPrefix, c.gun), 1);
        MenuScene& s = build();
        // The three objects start in the reverse of the expected state, so one that the start
        // fails to set makes the case fail.
        s.Select->set_active(!c.owned);
        s.Unlock->set_active(c.owned);
        s.PriceTag->set_active(c.owned);
        MatchRecord::IsGun = true;
        SelectionRecord::GunCount = c.gun;
        start_menu();
        EXPECT_EQ(s.Select->active_self(), c.owned);
        EXPECT_EQ(s.Unlock->active_self(), !c.owned);
        EXPECT_EQ(s.PriceTag->active_self(), !c.owned);
        EXPECT_EQ(s.PriceTExt->text, c.price);
    }
}

TEST_F(MenuStart, AGunIndexWithoutAModelIsReportedAndSkipped) {
    // The start takes GunCount as it stands and does not clamp it. Each of the two lookups must
    // log its own warning and skip the object.
    SelectionRecord::GunCount = 9;
    MenuScene& s = started_menu();
    EXPECT_TRUE(log_.contains("Guns has no entry 9", LogLevel::warn));
    EXPECT_TRUE(log_.contains("Gunspecfic has no entry 9", LogLevel::warn));
    EXPECT_TRUE(s.BG->active_self()) << "the rest of the start still runs";
    EXPECT_EQ(rt().store().read("gunbuy0"), 1);
}

}  // namespace
}  // namespace sp::test
