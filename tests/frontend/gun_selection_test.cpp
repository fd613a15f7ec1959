// The weapons panel (GunSelection_clciks): browsing, buying, the short-of-coins panel; the
// one-time reward (ShopPanl) and the free-coins and cross-promotion buttons (ad).

#include <climits>
#include <string>
#include <vector>

#include "frontend_fixture.h"

namespace sp::test {
namespace {

using GunSelection = FrontendTest;

// Writes one gun's ownership entry into the store, so gun 2 lands under "gunbuy2", the key the
// buying tests read back. The value is a parameter because ownership is decided from the stored
// number, and the display test needs odd ones such as 2 and -1.
void own(Store& store, int32_t gun, int32_t value = 1) {
    store.write(progress::indexed_key(progress::kGunPrefix, gun), value);
}

TEST_F(GunSelection, EveryWeaponsPanelPressPlaysTheClick) {
    started_menu();
    int n = 0;
    for (const char* a :
         {"Missionslct", "next", "Back", "Unlock", "buy", "keep", "cancel", "nothing"}) {
        menu().GunSelection_clciks(a);
        EXPECT_EQ(clicks(), ++n) << a;
    }
}

TEST_F(GunSelection, MissionsltShowsTheCurrentGunOnTheWeaponsPanel) {
    // Set before the start because the start hides the current gun's model and details. Gun 3 is
    // therefore hidden when the press comes, and the press has to show it.
    SelectionRecord::GunCount = 3;
    MenuScene& s = started_menu();
    // The start hides this panel, so it is switched on by hand; otherwise the check that the press
    // hides it would pass by itself.
    s.lvlSelection->set_active(true);
    menu().GunSelection_clciks("Missionslct");
    EXPECT_TRUE(s.Guns[3]->active_self());
    EXPECT_TRUE(s.Gunspecfic[3]->active_self());
    EXPECT_TRUE(s.WeaponsSelection->active_self());
    EXPECT_FALSE(s.lvlSelection->active_self());
}

TEST_F(GunSelection, NextAndBackStepWithinTheGunsWithoutWrapping) {
    struct Case {
        int32_t from;
        const char* arg;
        int32_t to;
    };
    MenuScene& s = started_menu();
    // The cases cover both ends of the list: "next" on gun 3 stays at 3 and "Back" on gun 0 stays
    // at 0.
    for (Case c : {Case{0, "next", 1}, Case{2, "next", 3}, Case{3, "next", 3}, Case{1, "Back", 0},
                   Case{0, "Back", 0}, Case{3, "Back", 2}}) {
        SCOPED_TRACE(std::to_string(c.from) + " " + c.arg);
        // Each case jumps to its own starting gun, so the index, LastIndex and the visible model
        // have to be moved together. The first case ends on gun 1, for example, while the second
        // starts from gun 2.
        SelectionRecord::GunCount = c.from;
        menu().LastIndex = c.from;
        for (GameObject* g : s.Guns) g->set_active(g == s.Guns[static_cast<size_t>(c.from)]);
        menu().GunSelection_clciks(c.arg);
        EXPECT_EQ(SelectionRecord::GunCount, c.to);
        EXPECT_EQ(menu().LastIndex, c.to);
        for (int g = 0; g < kGunCount; ++g)
            EXPECT_EQ(s.Guns[static_cast<size_t>(g)]->active_self(), g == c.to) << "gun " << g;
        EXPECT_TRUE(s.Gunspecfic[static_cast<size_t>(c.to)]->active_self());
        // At an end of the list the old and the new gun are the same, and its details were just
        // required to be visible.
        if (c.from != c.to) {
            EXPECT_FALSE(s.Gunspecfic[static_cast<size_t>(c.from)]->active_self());
        }
    }
}

TEST_F(GunSelection, TheDisplayShowsSelectForOwnedGunsAndThePriceForOthers) {
    struct Case {
        int32_t gun;
        int32_t stored;  // under gunbuy + gun
        bool owned;
    };
    MenuScene& s = started_menu();
    for (Case c : {Case{1, 0, false}, Case{1, 1, true}, Case{2, 2, true}, Case{3, -1, false},
                   Case{2, 0, false}}) {
        SCOPED_TRACE("gun " + std::to_string(c.gun) + " stored " + std::to_string(c.stored));
        own(rt().store(), c.gun, c.stored);
        s.PriceTExt->text = "old";
        SelectionRecord::GunCount = c.gun - 1;
        menu().GunSelection_clciks("next");
        ASSERT_EQ(SelectionRecord::GunCount, c.gun);
        EXPECT_EQ(s.Select->active_self(), c.owned);
        EXPECT_EQ(s.Unlock->active_self(), !c.owned);
        EXPECT_EQ(s.PriceTag->active_self(), !c.owned);
        EXPECT_EQ(s.OwnedTag->active_self(), c.owned);
        EXPECT_EQ(s.PriceTExt->text,
                  c.owned ? "old" : std::to_string(kPrices[static_cast<size_t>(c.gun)]));
    }
}

TEST_F(GunSelection, ThePriceLabelShowsPlainDigits) {
    MenuScene& s = started_menu();
    // Six digits are long enough for grouping to show, so a label such as "125,000" would fail.
    menu().GunsPrices[3] = 125000;
    SelectionRecord::GunCount = 2;
    menu().GunSelection_clciks("next");
    EXPECT_EQ(s.PriceTExt->text, "125000");
}

TEST_F(GunSelection, BuyingWithExactlyThePriceLeavesNoCoinsAndSelectsTheGun) {
    MenuScene& s = started_menu();
    set_coins(1200);
    rt().store().flush();
    SelectionRecord::GunCount = 1;
    menu().GunSelection_clciks("next");  // gun 2, 1200 coins
    ASSERT_TRUE(s.Unlock->active_self());
    menu().GunSelection_clciks("Unlock");
    menu().GunSelection_clciks("buy");
    EXPECT_EQ(rt().store().read("gunbuy2"), 1);
    EXPECT_EQ(coins(), 0);
    EXPECT_EQ(s.CoinsText->text, "0");
    EXPECT_TRUE(s.Select->active_self());
    EXPECT_FALSE(s.Unlock->active_self());
    EXPECT_FALSE(s.PriceTag->active_self());
    EXPECT_TRUE(s.OwnedTag->active_self());
    EXPECT_FALSE(s.BuyConfirm->active_self());
    EXPECT_TRUE(rt().store().dirty()) << "a buy is not flushed";
}

TEST_F(GunSelection, TheCoinLabelShowsTheBalanceReadBackAfterTheBuy) {
    MenuScene& s = started_menu();
    set_coins(5000);
    SelectionRecord::GunCount = 3;
    menu().GunSelection_clciks("Unlock");
    menu().GunSelection_clciks("buy");
    EXPECT_EQ(coins(), 2500);
    EXPECT_EQ(s.CoinsText->text, "2500");
}

TEST_F(GunSelection, TooFewCoinsShowsTheVideoPanelAndStoresNothing) {
    SelectionRecord::GunCount = 1;
    MenuScene& s = started_menu();
    set_coins(299);
    menu().GunSelection_clciks("next");  // gun 2 shown, LastIndex 2
    // LastIndex is now 2 and GunCount 3. With the two apart, the checks below can tell which index
    // each hide and show goes by.
    SelectionRecord::GunCount = 3;       // as if stepped without a redraw
    s.Guns[3]->set_active(true);
    s.Gunspecfic[3]->set_active(false);
    // Comparing the whole contents catches a stray new key as well as a changed balance or
    // ownership entry.
    const auto stored = rt().store().values();
    menu().GunSelection_clciks("Unlock");
    EXPECT_EQ(rt().store().values(), stored);
    EXPECT_FALSE(s.Guns[2]->active_self()) << "the model of LastIndex";
    EXPECT_FALSE(s.Guns[3]->active_self()) << "the model of GunCount";
    EXPECT_TRUE(s.WatchVideo_Panel->active_self());
    EXPECT_FALSE(s.WeaponsSelection->active_self());
    EXPECT_TRUE(s.Gunspecfic[2]->active_self()) << "the details stay as they were";

    // The way back goes by GunCount: model 3 returns, while model 2, which was on show before the
    // refusal, stays hidden.
    menu().GunSelection_clciks("cancel");
    EXPECT_FALSE(s.WatchVideo_Panel->active_self());
    EXPECT_TRUE(s.WeaponsSelection->active_self());
    EXPECT_TRUE(s.Guns[3]->active_self());
    EXPECT_FALSE(s.Guns[2]->active_self());
    EXPECT_FALSE(s.Gunspecfic[3]->active_self()) << "cancel does not show the details";
    EXPECT_TRUE(s.Gunspecfic[2]->active_self());
}

TEST_F(GunSelection, UnlockAsksBeforeTheCoinsGoAndCancelChangesNothing) {
    MenuScene& s = started_menu();
    set_coins(1500);
    rt().store().flush();
    SelectionRecord::GunCount = 1;
    menu().GunSelection_clciks("next");  // gun 2, "M4", 1200 coins
    const auto stored = rt().store().values();
    menu().GunSelection_clciks("Unlock");
    ASSERT_TRUE(s.BuyConfirm->active_self());
    EXPECT_EQ(s.BuyQuestion->text, "Buy M4 for 1200 coins?");
    EXPECT_EQ(rt().store().values(), stored) << "asking spends nothing";
    const auto asking = snapshot();
    menu().GunSelection_clciks("keep");
    EXPECT_EQ(rt().store().values(), stored);
    EXPECT_FALSE(rt().store().dirty());
    EXPECT_EQ(changed_since(asking), std::vector<std::string>{"BuyConfirm"});
    EXPECT_EQ(coins(), 1500);
    menu().GunSelection_clciks("buy");
    EXPECT_EQ(rt().store().values(), stored) << "BUY after CANCEL answers no question";
}

TEST_F(GunSelection, BuyWithoutAQuestionOrWithTheCoinsGoneSellsNothing) {
    MenuScene& s = started_menu();
    set_coins(5000);
    SelectionRecord::GunCount = 3;
    menu().GunSelection_clciks("buy");
    EXPECT_EQ(coins(), 5000);
    menu().GunSelection_clciks("Unlock");
    set_coins(100);  // spent elsewhere while the question showed
    menu().GunSelection_clciks("buy");
    EXPECT_EQ(coins(), 100);
    EXPECT_FALSE(progress::gun_owned(rt().store(), 3));
    EXPECT_FALSE(s.BuyConfirm->active_self());
}

TEST_F(GunSelection, ABoughtGunCanBeTakenIntoTheMissionAtOnce) {
    started_menu();
    set_coins(300);
    menu().GunSelection_clciks("next");
    menu().GunSelection_clciks("Unlock");
    menu().GunSelection_clciks("buy");
    menu().GunSelection_clciks("Select");
    run_to_game_time(1.05);
    EXPECT_TRUE(scene_loaded(2));
    EXPECT_EQ(SelectionRecord::GunCount, 1);
}

TEST_F(GunSelection, AGunWithoutAPriceIsReportedAndNotSold) {
    MenuScene& s = started_menu();
    menu().GunsPrices.resize(2);
    set_coins(10000);
    SelectionRecord::GunCount = 1;
    menu().GunSelection_clciks("next");
    EXPECT_TRUE(log_.contains("GunsPrices has no entry 2", LogLevel::warn));
    EXPECT_TRUE(s.Unlock->active_self());
    menu().GunSelection_clciks("Unlock");
    EXPECT_FALSE(s.BuyConfirm->active_self()) << "no question for a gun not for sale";
    menu().GunSelection_clciks("buy");
    EXPECT_EQ(rt().store().read("gunbuy2"), 0);
    EXPECT_EQ(coins(), 10000);
}

TEST_F(GunSelection, TheRewardPaysOnceShowsAtOnceAndClosesAfterOnePointThreeSeconds) {
    MenuScene& s = started_menu();
    set_coins(40);
    ASSERT_TRUE(s.DailyReward->active_self());
    menu().ShopPanl("day1");
    // The reward adds 500 to the 40 already there. No frame has run since the press, so the save
    // and the label must both be up to date at once.
    EXPECT_EQ(coins(), 540);
    EXPECT_EQ(rt().store().read("collect"), 1);
    EXPECT_FALSE(rt().store().dirty()) << "the reward is flushed";
    EXPECT_EQ(s.CoinsText->text, "540");
    EXPECT_TRUE(s.Collected_txt->active_self());
    EXPECT_EQ(clicks(), 0);
    // The two times bracket the close at 1.3 seconds with 0.02 on either side.
    run_to_game_time(1.28);
    EXPECT_TRUE(s.DailyReward->active_self());
    run_to_game_time(1.32);
    EXPECT_FALSE(s.DailyReward->active_self());
}

// Found in the browser: taps every 0.4 s collected the gift twice before its panel closed.
TEST_F(GunSelection, TheRewardTappedAgainBeforeItsPanelClosesPaysNothingMore) {
    MenuScene& s = started_menu();
    set_coins(40);
    menu().ShopPanl("day1");
    run_to_game_time(0.4);
    menu().ShopPanl("day1");
    run_to_game_time(0.8);
    menu().ShopPanl("day1");
    EXPECT_EQ(coins(), 540);
    EXPECT_EQ(s.CoinsText->text, "540");
    // If a later tap restarted the wait, the panel would stay open until 0.8 + 1.3 = 2.1 seconds,
    // so finding it closed at 1.32 shows that the first wait ran on.
    run_to_game_time(1.32);
    EXPECT_FALSE(s.DailyReward->active_self()) << "the first tap's close still stands";
}

TEST_F(GunSelection, OtherRewardArgumentsDoNothing) {
    started_menu();
    const auto stored = rt().store().values();
    const auto before = snapshot();
    // "Day1" differs from the paying argument by its capital alone, so the match is
    // case-sensitive. "myad" pays through ad() but not here.
    for (const char* a : {"day2", "Day1", "myad", ""}) menu().ShopPanl(a);
    EXPECT_EQ(rt().store().values(), stored);
    EXPECT_TRUE(changed_since(before).empty());
    EXPECT_EQ(rt().routines().live_count(), 0u);
}

TEST_F(GunSelection, FreeCoinsPayFiveHundredPerPressAndFlush) {
    MenuScene& s = started_menu();
    // Unlike the one-time reward, repeated presses keep paying: 3 times 500 makes 1500.
    for (int i = 0; i < 3; ++i) menu().ad("myad");
    EXPECT_EQ(coins(), 1500);
    EXPECT_EQ(s.CoinsText->text, "1500");
    EXPECT_FALSE(rt().store().dirty());
    EXPECT_EQ(clicks(), 0);
}

TEST_F(GunSelection, FreeCoinsStopAtTheLargestBalance) {
    MenuScene& s = started_menu();
    // Adding 500 here would pass the top of the 32-bit range by 400. The balance must stop at the
    // maximum and not wrap round to a negative number.
    set_coins(INT32_MAX - 100);
    menu().ad("myad");
    EXPECT_EQ(coins(), INT32_MAX);
    EXPECT_EQ(s.CoinsText->text, std::to_string(INT32_MAX));
}

TEST_F(GunSelection, CrossPromotionButtonsPreviewTheirPagesAndOpenThemOnOpen) {
    MenuScene& s = started_menu();
    RecordingOpener& opener = record_opened();
    menu().promo_links = {"https://strikepoint.example/a", "https://strikepoint.example/b"};
    menu().promo_names = {"Game A", "Game B"};
    for (const char* a : {"promo2", "promo1"}) {
        SCOPED_TRACE(a);
        menu().ad(a);
        ASSERT_TRUE(s.LinkPreviewPanel->active_self());
        EXPECT_EQ(s.preview_title->text, "MORE GAMES");
        const bool first = a == std::string("promo1");
        EXPECT_EQ(s.preview_line->text,
                  std::string("Another game from the studio: Game ") + (first ? "A" : "B"));
        EXPECT_EQ(s.preview_address->text, first ? menu().promo_links[0] : menu().promo_links[1]);
        s.preview->Choose("open");
    }
    EXPECT_EQ(opener.urls, (std::vector<std::string>{"https://strikepoint.example/b",
                                                     "https://strikepoint.example/a"}));
    for (const char* a : {"promo3", "Promo1", "myad2"}) menu().ad(a);
    EXPECT_FALSE(s.LinkPreviewPanel->active_self()) << "no preview for an unknown button";
    menu().promo_links.resize(1);
    menu().ad("promo2");
    EXPECT_FALSE(s.LinkPreviewPanel->active_self());
    EXPECT_TRUE(log_.contains("no link for promo2", LogLevel::warn));
}

TEST_F(GunSelection, BackOnAPromotionPreviewClosesItWithoutOpening) {
    MenuScene& s = started_menu();
    RecordingOpener& opener = record_opened();
    menu().ad("promo1");
    ASSERT_TRUE(s.LinkPreviewPanel->active_self());
    s.preview->Choose("back");
    EXPECT_FALSE(s.LinkPreviewPanel->active_self());
    EXPECT_TRUE(opener.urls.empty());
    EXPECT_TRUE(opened_links().empty());
}

}  // namespace
}  // namespace sp::test
