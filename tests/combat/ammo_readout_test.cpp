// The ammunition readout follows the held gun: the count drops with each shot, the warning
// shows when the magazine runs low, the reload bar fills over the reload wait, and with no gun
// held the readout hides.

#include "combat/ammo_readout.h"

#include <gtest/gtest.h>

#include "weapon_fixture.h"

namespace sp {
namespace {

class AmmoReadoutTest : public test::WeaponTest {
protected:
    AmmoReadoutTest() {
        holder_ = &rt().create_object("holder");
        GameObject& hud = rt().create_object("hud");
        shown_ = &rt().create_object("ammo", &hud);
        count_ = &rt().create_object("count", shown_).add_component<Text>();
        low_ = hidden("low ammo");
        reload_bar_ = &rt().create_object("reload bar").add_component<Image>();
        reload_bar_->fill_method = FillMethod::horizontal;
        readout_ = &hud.add_component<AmmoReadout>();
        readout_->holder = holder_;
        readout_->shown = shown_;
        readout_->count = count_;
        readout_->low_warning = low_;
        readout_->reload_bar = reload_bar_;
    }

    // Fires one shot that goes out, and lets the frame's update show it.
    void shoot(Weapon& w) {
        w.Fire();
        steps(3);  // past the 0.05 s fire rate
    }

    GameObject* holder_;
    GameObject* shown_;
    Text* count_;
    GameObject* low_;
    Image* reload_bar_;
    AmmoReadout* readout_;
};

TEST_F(AmmoReadoutTest, TheCountDropsWithEachShotAndTheWarningShowsAtAFifth) {
    Weapon& w = gun(WeaponType::Rifle, holder_);
    w.bulletcounter = 22;
    steps(1);
    EXPECT_TRUE(shown_->active_self());
    EXPECT_EQ(count_->text, "22 / 100");
    EXPECT_FALSE(low_->active_self()) << "22 is more than a fifth of 100";

    shoot(w);
    EXPECT_EQ(count_->text, "21 / 100");
    EXPECT_FALSE(low_->active_self());
    shoot(w);
    EXPECT_EQ(count_->text, "20 / 100");
    EXPECT_TRUE(low_->active_self()) << "at a fifth the warning shows";
}

TEST_F(AmmoReadoutTest, TheReloadBarFillsOverTheReloadAndTheWarningMakesWayForIt) {
    Weapon& w = gun(WeaponType::Rifle, holder_);
    w.bulletcounter = 1;
    steps(1);
    EXPECT_TRUE(low_->active_self());
    EXPECT_FLOAT_EQ(reload_bar_->fill_amount(), 0.f);

    w.Fire();  // the last round: the reload starts
    steps(1);
    EXPECT_TRUE(reloading_->active_self());
    EXPECT_FALSE(low_->active_self()) << "the reload shows instead";
    EXPECT_EQ(count_->text, "0 / 100");
    EXPECT_NEAR(reload_bar_->fill_amount(), 0.02f / Weapon::kReloadSeconds, 0.01f);

    steps(99);  // 2 s into the 4 s reload
    EXPECT_NEAR(reload_bar_->fill_amount(), 0.5f, 0.01f);
    steps(50);
    EXPECT_NEAR(reload_bar_->fill_amount(), 0.75f, 0.01f);

    steps(52);  // the reload is over
    EXPECT_FALSE(reloading_->active_self());
    EXPECT_EQ(count_->text, "100 / 100");
    EXPECT_FLOAT_EQ(reload_bar_->fill_amount(), 0.f);
    EXPECT_FALSE(low_->active_self());
}

TEST_F(AmmoReadoutTest, AMagazineThatLastsAMissionReadsUnlimitedAndNeverWarns) {
    Weapon& w = gun(WeaponType::Pistol, holder_);
    w.bulletcounter = Weapon::kUnlimitedMagazine;
    steps(1);
    EXPECT_EQ(count_->text, "UNLIMITED");
    for (int i = 0; i < 3; ++i) shoot(w);
    EXPECT_EQ(count_->text, "UNLIMITED");
    EXPECT_FALSE(low_->active_self());
}

TEST_F(AmmoReadoutTest, ItFollowsTheGunHeldAndHidesWithNone) {
    Weapon& pistol = gun(WeaponType::Pistol, holder_);
    pistol.bulletcounter = 12;
    GameObject& pistol_object = *gun_;
    Weapon& launcher = gun(WeaponType::MissileLauncher, holder_);
    launcher.bulletcounter = 2;
    gun_->set_active(false);
    steps(1);
    EXPECT_EQ(count_->text, "12 / 12");

    // Swapped, as a pickup does.
    pistol_object.set_active(false);
    gun_->set_active(true);
    steps(1);
    EXPECT_EQ(count_->text, "2 / 2");

    // Put away for the knife: nothing to count.
    gun_->set_active(false);
    steps(1);
    EXPECT_FALSE(shown_->active_self());
    EXPECT_FALSE(low_->active_self());
    gun_->set_active(true);
    steps(1);
    EXPECT_TRUE(shown_->active_self());
}

}  // namespace
}  // namespace sp
