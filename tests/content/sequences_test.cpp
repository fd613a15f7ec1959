// Sequences a player runs through in the shipped scenes: final shots one after another, each
// watched by the action camera and each ending its slow motion, and the way back from a
// mission to the weapons panel, which shows the saved progress.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "actors/smooth_follow.h"
#include "combat/weapon.h"
#include "combat/zones.h"
#include "content_fixture.h"
#include "core/store.h"
#include "frontend/main_menu.h"
#include "match/progress.h"
#include "platform/camera.h"

namespace sp::test {
namespace {

constexpr double kFrame = 1.0 / 60.0;
// Real seconds of slow motion a final shot may take: 0.22 s of game time at 0.2 is 1.1 s.
constexpr double kSlowMotionLimit = 1.5;

float flat_distance(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

// ---- Final shots ----------------------------------------------------------------------

enum class Shot { miss, hit };

struct ShotSequence {
    const char* name;
    std::vector<Shot> shots;
};
void PrintTo(const ShotSequence& s, std::ostream* os) { *os << s.name; }

class FinalShots : public ::testing::TestWithParam<std::tuple<int, ShotSequence>> {
protected:
    Runtime& rt() { return game_.rt(); }
    GameObject& action_camera() { return *gm_->ActionCamera; }
    Weapon& weapon() {
        return *gm_->guns[static_cast<size_t>(SelectionRecord::GunCount)]
                    ->get_component_in_children<Weapon>();
    }

    // The last enemy of the mission stands waiting for the final shot.
    void start(int mode) {
        gm_ = &game_.start_mission(mode, 0);
        rt().run_seconds(0.5, kFrame);
        MatchRecord::enemycounter = 0;
    }

    // A shot into the empty sky.
    void aim_at_the_sky() {
        GameObject& point = *gm_->BulletSpawnPoint;
        point.look_at(point.position() + Vec3(0, 100, 1));
    }

    // Turns the player toward `target` and pitches its camera, as the look control does.
    static void look_at(GameObject& player, GameObject& camera, Vec3 target) {
        const Vec3 d = target - camera.position();
        const float heading = glm::degrees(std::atan2(d.x, d.z));
        const float pitch = -glm::degrees(std::atan2(d.y, glm::length(Vec2(d.x, d.z))));
        player.set_euler_angles(Vec3(0, heading, 0));
        camera.set_local_euler_angles(Vec3(pitch, 0, 0));
    }

    // Stands the player a few metres from a living enemy, on the first side from which the
    // gun sees it, and lets the gun take aim (which freezes the enemy); false when no side
    // does.
    bool aim_at_an_enemy() {
        GameObject& player = *gm_->player;
        GameObject& camera = Camera::main()->object();
        for (GameObject* enemy : rt().find_all_with_tag("HitBox")) {
            const Health* health = enemy->get_component<Health>();
            if (!health || health->dead) continue;
            for (int side = 0; side < 8; ++side) {
                const Vec3 away = angle_axis(45.f * side, kUp) * kForward * 6.f;
                player.set_position(enemy->position() + away);
                look_at(player, camera, enemy->position() + Vec3(0, 0.95f, 0));
                rt().run_frames(2, kFrame);  // at least one fixed step casts the aim
                const RayHit& hit = weapon().hit;
                if (weapon().ShootBtn2->active_self() && hit && &hit.hit_object()->root() == enemy)
                    return true;
            }
        }
        return false;
    }

    // Fires the final shot and checks that the action camera follows it as long as it flies
    // and that the slow motion ends soon after; returns with the shot gone.
    void fire_and_watch() {
        gm_->Fire2();
        EXPECT_FLOAT_EQ(rt().time().time_scale(), 0.2f);
        const std::vector<GameObject*> shots = rt().find_all_with_tag("Bot");
        ASSERT_EQ(shots.size(), 1u);
        const ObjRef shot(shots[0]);
        GameObject& camera = action_camera();
        const SmoothFollow& follow = *camera.get_component<SmoothFollow>();
        EXPECT_TRUE(camera.active_self());

        int flying = 0, followed = 0;
        double real = 0, slow = -1;
        for (; real < 40 && shot.get(); real += kFrame) {
            rt().step_frame(kFrame);
            if (slow < 0 && rt().time().time_scale() == 1.f) slow = real + kFrame;
            const GameObject* s = shot.get();
            if (!s) break;
            ++flying;
            const Vec3 to_shot = glm::normalize(s->position() - camera.position());
            if (follow.target.get() == s &&
                std::abs(flat_distance(camera.position(), s->position()) - follow.distance) <
                    1e-2f &&
                glm::dot(camera.forward(), to_shot) > 0.999f)
                ++followed;
        }
        EXPECT_GT(flying, 0);
        EXPECT_EQ(followed, flying) << "frames behind the flying shot, looking at it";
        for (; slow < 0 && real < 40; real += kFrame) {
            rt().step_frame(kFrame);
            if (rt().time().time_scale() == 1.f) slow = real + kFrame;
        }
        EXPECT_GE(slow, 0) << "the game stayed in slow motion";
        EXPECT_LT(slow, kSlowMotionLimit) << "real seconds in slow motion";
    }

    ShippedContent game_{2};
    GameManager* gm_ = nullptr;
};

TEST_P(FinalShots, EachIsFollowedAndEndsItsSlowMotion) {
    const auto& [mode, sequence] = GetParam();
    start(mode);
    for (size_t n = 0; n < sequence.shots.size(); ++n) {
        SCOPED_TRACE("shot " + std::to_string(n + 1));
        const bool hit = sequence.shots[n] == Shot::hit;
        if (hit)
            ASSERT_TRUE(aim_at_an_enemy()) << "no enemy in sight of the gun";
        else
            aim_at_the_sky();
        const int kills = MatchRecord::kill;
        fire_and_watch();
        EXPECT_EQ(MatchRecord::kill, kills + (hit ? 1 : 0));
        if (hit) {
            // The clear sequence follows and ends at normal speed.
            for (int f = 0; f < 3000 && !gm_->ClearLevel->active_self(); ++f)
                rt().step_frame(kFrame);
            EXPECT_TRUE(gm_->ClearLevel->active_self());
        } else {
            // The mission goes on: the player has the controls again.
            rt().run_frames(3, kFrame);
            EXPECT_TRUE(gm_->player->active_self());
            EXPECT_FALSE(action_camera().active_self());
        }
        EXPECT_FLOAT_EQ(rt().time().time_scale(), 1.f);
        EXPECT_FALSE(gm_->FailedLevel->active_self())
            << "its counter would set the time scale itself";
    }
}

const ShotSequence kSequences[] = {
    {"Hit", {Shot::hit}},
    {"MissThenMiss", {Shot::miss, Shot::miss}},
    {"MissThenHit", {Shot::miss, Shot::hit}},
};

INSTANTIATE_TEST_SUITE_P(Modes, FinalShots,
                         ::testing::Combine(::testing::Range(0, kModeCount),
                                            ::testing::ValuesIn(kSequences)),
                         [](const auto& info) {
                             return "Mode" + std::to_string(std::get<0>(info.param) + 1) +
                                    std::get<1>(info.param).name;
                         });

// ---- Back to the weapons panel -------------------------------------------------------

struct Lodge {
    const char* name;
    int mode;
    void (*bring_up)(GameManager& gm);  // the screen that carries the weapons button
};
void PrintTo(const Lodge& c, std::ostream* os) { *os << c.name; }

class WeaponsButton : public ::testing::TestWithParam<Lodge> {};

TEST_P(WeaponsButton, LeadsToAMenuWithTheSavedProgress) {
    const Lodge& c = GetParam();
    ShippedContent game(3);
    Runtime& rt = game.rt();
    Store& store = rt.store();
    store.write(progress::kCoins, 1234);
    store.write(progress::kDefaultGun, 1);
    store.write(progress::indexed_key(progress::kGunPrefix, 1), 1);
    const std::vector<std::pair<int, int>> cleared{{0, 0}, {0, 1}, {1, 0}, {3, 14}};
    for (auto [mode, mission] : cleared)
        store.write(progress::indexed_key(game_mode(mode).unlock_prefix, mission), 1);
    ASSERT_TRUE(store.flush());

    GameManager& gm = game.start_mission(c.mode, 2, 1, true);
    rt.run_seconds(0.5, kFrame);
    c.bring_up(gm);
    for (int f = 0; f < 3000 && !rt.press_button("Weapons"); ++f) rt.step_frame(kFrame);
    rt.run_frames(2, kFrame);
    ASSERT_EQ(rt.scene_index(), 1);

    const MainMenuController& menu = *rt.find_by_name("Menu")->get_component<MainMenuController>();
    EXPECT_TRUE(menu.WeaponsSelection->active_self());
    EXPECT_FALSE(menu.BG->active_self());
    EXPECT_EQ(SelectionRecord::ModeCounter, 0);
    EXPECT_EQ(SelectionRecord::TeamDeath, 1);
    EXPECT_EQ(menu.CoinsText->text, "1234");
    const std::vector<ObjRef>* locks[] = {&menu.locks, &menu.locks2, &menu.locks3, &menu.locks4};
    for (int m = 0; m < kModeCount; ++m)
        for (int k = 0; k < kMissionsPerMode; ++k) {
            const bool open =
                std::find(cleared.begin(), cleared.end(), std::pair(m, k)) != cleared.end();
            EXPECT_EQ((*locks[m])[static_cast<size_t>(k)]->active_self(), !open)
                << "mode " << m + 1 << " mission " << k + 1;
        }
    EXPECT_TRUE(menu.Guns[1]->active_self());
    EXPECT_TRUE(menu.Select->active_self()) << "gun 1 is owned";
    EXPECT_FALSE(menu.Unlock->active_self());
}

// The three screens that carry the button, brought up as play brings them up.
void clear_the_mission(GameManager&) {
    MatchRecord::enemycounter = -1;
    MatchRecord::isclear = true;
}
void fail_the_mission(GameManager& gm) {
    gm.img->set_fill_amount(0.003f);
    MatchRecord::plyerpower = true;
}
void pause_the_mission(GameManager& gm) { EXPECT_TRUE(gm.runtime().press_button("Pause")); }

INSTANTIATE_TEST_SUITE_P(Screens, WeaponsButton,
                         ::testing::Values(Lodge{"ClearScreen", 0, clear_the_mission},
                                           Lodge{"FailedScreen", 2, fail_the_mission},
                                           Lodge{"PausePanel", 3, pause_the_mission}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sp::test
