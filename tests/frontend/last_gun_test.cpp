// The gun taken into a mission is chosen again at the next launch: the weapons panel opens on
// it and the mission gets it; a damaged or unusable saved gun gives way to gun 0.

#include <climits>
#include <optional>
#include <string>

#include "frontend_fixture.h"

namespace sp::test {
namespace {

using LastGun = FrontendTest;

void own(Store& store, int32_t gun) {
    store.write(progress::indexed_key(progress::kGunPrefix, gun), 1);
}

// A new launch of the game on the same save: the selection starts from nothing again.
void launch_again() {
    SelectionRecord::GunCount = 0;
    MatchRecord::IsGun = false;
}

TEST_F(LastGun, TheGunTakenIntoAMissionIsShownAtTheNextLaunch) {
    started_menu();
    own(rt().store(), 2);
    set_coins(0);
    menu().GunSelection_clciks("next");
    menu().GunSelection_clciks("next");
    menu().GunSelection_clciks("Select");
    EXPECT_FALSE(rt().store().dirty()) << "kept at once, before the mission";
    EXPECT_EQ(Store(save_dir()).read(progress::kLastGun), 2);

    relaunch();
    prepare_runtime();
    launch_again();
    MenuScene& s = build();
    for (GameObject* g : s.Guns) g->set_active(false);
    for (GameObject* g : s.Gunspecfic) g->set_active(false);
    start_menu();
    EXPECT_EQ(SelectionRecord::GunCount, 2) << "the mission takes this gun";
    EXPECT_EQ(menu().LastIndex, 2);
    menu().ButtonPress("Weapons");
    for (int g = 0; g < kGunCount; ++g) {
        EXPECT_EQ(s.Guns[static_cast<size_t>(g)]->active_self(), g == 2) << "gun " << g;
        EXPECT_EQ(s.Gunspecfic[static_cast<size_t>(g)]->active_self(), g == 2) << "details " << g;
    }
    EXPECT_TRUE(s.Select->active_self());
    EXPECT_TRUE(s.OwnedTag->active_self());
}

TEST_F(LastGun, BackFromAMissionTheSavedGunIsTheOneOnThePanel) {
    own(rt().store(), 3);
    rt().store().write(progress::kLastGun, 3);
    MatchRecord::IsGun = true;
    MenuScene& s = build();
    for (GameObject* g : s.Guns) g->set_active(false);
    start_menu();
    EXPECT_EQ(SelectionRecord::GunCount, 3);
    EXPECT_TRUE(s.Guns[3]->active_self());
}

TEST_F(LastGun, NoSavedGunLeavesTheSelectionAsItIs) {
    SelectionRecord::GunCount = 1;
    started_menu();
    EXPECT_EQ(SelectionRecord::GunCount, 1);
    EXPECT_FALSE(rt().store().contains(progress::kLastGun));
    EXPECT_FALSE(log_.contains("last_gun", LogLevel::warn));
}

TEST_F(LastGun, AnUnusableSavedGunFallsBackToGunZeroAndSaysWhy) {
    struct Case {
        int32_t stored;
        bool owned;
        const char* why;
    };
    for (Case c : {Case{2, false, "last_gun 2 is not owned"},
                   Case{kGunCount, true, "last_gun 4 is not one of guns 0 to 3"},
                   Case{-1, true, "last_gun -1 is not one of guns 0 to 3"},
                   Case{INT32_MAX, true, "last_gun 2147483647 is not one of guns 0 to 3"}}) {
        SCOPED_TRACE(c.stored);
        relaunch();
        prepare_runtime();
        launch_again();
        SelectionRecord::GunCount = 1;  // whatever the launch had: the damaged save loses
        rt().store().write(progress::kLastGun, c.stored);
        if (c.owned) own(rt().store(), c.stored);
        started_menu();
        EXPECT_EQ(SelectionRecord::GunCount, 0);
        EXPECT_TRUE(log_.contains(std::string(c.why) + "; gun 0 instead", LogLevel::warn));
    }
}

TEST_F(LastGun, TheStoredValueIsReadOnlyWhenUsable) {
    Store& store = rt().store();
    std::string why;
    EXPECT_EQ(progress::last_gun(store, 3, why), std::nullopt);
    EXPECT_EQ(why, "") << "absent is not damaged";
    store.write(progress::kLastGun, 0);
    EXPECT_EQ(progress::last_gun(store, 3, why), std::optional<int32_t>(0))
        << "gun 0 is everyone's, written as owned or not";
    store.write(progress::kLastGun, 1);
    EXPECT_EQ(progress::last_gun(store, 3, why), std::nullopt);
    EXPECT_EQ(why, "last_gun 1 is not owned");
    store.write(progress::kLastGun, 3);
    own(store, 3);
    EXPECT_EQ(progress::last_gun(store, 3, why), std::optional<int32_t>(3));
    EXPECT_EQ(progress::last_gun(store, 2, why), std::nullopt);
}

}  // namespace
}  // namespace sp::test
