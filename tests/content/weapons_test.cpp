// The shipped guns as a player holds them: fire worked through a reload, which takes a gun's
// magazine out of it and puts a full one back.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "combat/weapon.h"
#include "content_fixture.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"

namespace sp::test {
namespace {

constexpr double kStep = GameTime::kFixedStep;

struct GunCase {
    int gun;  // entry of the mission's guns, as the weapons panel selects it
    const char* name;
    int32_t magazine_after_reload;  // the gun's shipped magazine
    bool has_magazine;              // a part the reload takes out (not a tube or a belt)
};
void PrintTo(const GunCase& c, std::ostream* os) { *os << c.name; }

class ShippedGunReload : public ::testing::TestWithParam<GunCase> {
protected:
    Runtime& rt() { return game_.rt(); }

    // One step of a player at the fire control: held for a gun that repeats, pressed every
    // other step for one that fires on each press.
    void work_fire(const Weapon& w) {
        game_.script().set_mouse_button(0, w.automatic || !pressed_);
        pressed_ = !pressed_;
        rt().step_frame(kStep);
    }

    // Shots that went out, by the gun's shot sounds in the headless mixer's record.
    int shots(const Weapon& w) {
        int n = 0;
        for (const PlayRecord& p : Audio::of(rt())->plays())
            n += p.object == w.object().name() && p.clip == w.ShootingSounds.at(0).name ? 1 : 0;
        return n;
    }

    ShippedContent game_;
    bool pressed_ = false;
};

// Held through the reload, the fire control spends no bullet and fires no shot until the
// reload gives the fire buttons back; pause and automatic fire stay within reach meanwhile.
TEST_P(ShippedGunReload, FireWorkedThroughTheReloadWaitsForTheMagazine) {
    const GunCase c = GetParam();
    GameManager& gm = game_.start_mission(0, 0, c.gun);
    Weapon& w = *gm.guns.at(static_cast<size_t>(c.gun))->get_component<Weapon>();
    ASSERT_EQ(w.object().name(), c.name);
    // Looking at the sky, the aim stays off the enemies: no automatic fire, no final target.
    game_.script().add_look(Vec2(0.f, 2000.f));
    rt().step_frame(kStep);
    w.bulletcounter = 1;

    for (int s = 0; s < 4 && w.bulletcounter > 0; ++s) work_fire(w);
    ASSERT_EQ(w.bulletcounter, 0) << "the last bullet went";
    ASSERT_FALSE(w.Shotbtn1->active_in_hierarchy()) << "the reload hides the fire buttons";
    const int fired = shots(w);
    ASSERT_EQ(fired, 1);
    GameObject* magazine = find_child_path(w.object(), "Model/Magazine");
    ASSERT_EQ(magazine != nullptr, c.has_magazine);
    const Vec3 rest = magazine ? magazine->local_position() : Vec3(0.f);
    float lowest = rest.y;

    int steps = 0;
    for (; !w.Shotbtn1->active_in_hierarchy() && steps < 300; ++steps) {
        work_fire(w);
        if (magazine) lowest = std::min(lowest, magazine->local_position().y);
        ASSERT_EQ(shots(w), fired) << "a shot " << steps << " steps into the reload";
        if (w.Shotbtn1->active_in_hierarchy()) break;
        ASSERT_EQ(w.bulletcounter, 0) << steps << " steps into the reload";
        ASSERT_TRUE(rt().find_by_name("Pause")) << "pause is hidden by the reload";
        ASSERT_TRUE(rt().find_by_name("Auto fire on")) << "automatic fire is hidden by the reload";
    }
    EXPECT_NEAR(steps * kStep, Weapon::kReloadSeconds, 2 * kStep);
    if (magazine) {
        EXPECT_LT(lowest, rest.y - 0.2f) << "the magazine came out";
        EXPECT_NEAR(glm::length(magazine->local_position() - rest), 0.f, 1e-3f)
            << "and a full one is back in its place";
    }
    EXPECT_EQ(w.bulletcounter, c.magazine_after_reload);

    game_.script().set_mouse_button(0, false);
    pressed_ = false;
    rt().step_frame(kStep);
    work_fire(w);
    EXPECT_EQ(shots(w), fired + 1) << "firing again once the buttons are back";
}

INSTANTIATE_TEST_SUITE_P(
    SevenGuns, ShippedGunReload,
    ::testing::Values(GunCase{0, "M9 Pistol", 999, true}, GunCase{1, "AK Rifle", 100, true},
                      GunCase{2, "Pump Shotgun", 400, false},
                      GunCase{3, "Marksman DMR", 600, true}, GunCase{4, "Minigun", 3000, false},
                      GunCase{5, "Grenade Launcher", 200, true},
                      GunCase{6, "Rocket Launcher", 2, true}),
    [](const auto& info) { return std::to_string(info.param.gun); });

}  // namespace
}  // namespace sp::test
