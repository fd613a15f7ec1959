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

    // Fires the final shot and checks that the action camera watches it as long as it flies
    // (a shot at an enemy: beside and behind it, looking at the struck point; a shot into the
    // sky: chased from behind) and that the slow motion ends soon after; returns with the shot
    // gone.
    void fire_and_watch(bool at_enemy) {
        gm_->Fire2();
        EXPECT_FLOAT_EQ(rt().time().time_scale(), 0.2f);
        const std::vector<GameObject*> shots = rt().find_all_with_tag("Bot");
        ASSERT_EQ(shots.size(), 1u);
        const ObjRef shot(shots[0]);
        GameObject& camera = action_camera();
        const SmoothFollow& follow = *camera.get_component<SmoothFollow>();
        const Camera& lens = *camera.get_component<Camera>();
        EXPECT_TRUE(camera.active_self());
        const GameObject* crosshair = rt().find_by_name("Crosshair", true);
        ASSERT_NE(crosshair, nullptr);
        EXPECT_FALSE(crosshair->active_in_hierarchy()) << "nothing to aim from the action camera";

        int flying = 0, followed = 0;
        double real = 0, slow = -1;
        for (; real < 40 && shot.get(); real += kFrame) {
            rt().step_frame(kFrame);
            if (slow < 0 && rt().time().time_scale() == 1.f) slow = real + kFrame;
            const GameObject* s = shot.get();
            if (!s) {
                shot_ended_at_ = rt().time().time_exact();
                break;
            }
            ++flying;
            if (flying == 1) {
                EXPECT_EQ(follow.focus().has_value(), at_enemy)
                    << "the shot's path meets the enemy";
            }
            if (follow.target.get() != s) continue;
            if (at_enemy && follow.focus()) {
                const Vec3 to_focus = *follow.focus() - camera.position();
                const Vec2 shot_on_screen = lens.world_to_viewport_point(s->position());
                const bool shot_in_view = lens.world_to_screen_point(s->position()).z > 0 &&
                                          shot_on_screen.x > 0 && shot_on_screen.x < 1 &&
                                          shot_on_screen.y > 0 && shot_on_screen.y < 1;
                if (glm::dot(camera.forward(), glm::normalize(to_focus)) >
                        std::cos(glm::radians(3.f)) &&
                    glm::dot(camera.forward(), to_focus) > 0.5f && shot_in_view)
                    ++followed;
            } else {
                const Vec3 to_shot = glm::normalize(s->position() - camera.position());
                if (std::abs(flat_distance(camera.position(), s->position()) - follow.distance) <
                        1e-2f &&
                    glm::dot(camera.forward(), to_shot) > 0.999f)
                    ++followed;
            }
        }
        EXPECT_GT(flying, 0);
        EXPECT_EQ(followed, flying) << "frames watching the flying shot";
        for (; slow < 0 && real < 40; real += kFrame) {
            rt().step_frame(kFrame);
            if (rt().time().time_scale() == 1.f) slow = real + kFrame;
        }
        EXPECT_GE(slow, 0) << "the game stayed in slow motion";
        EXPECT_LT(slow, kSlowMotionLimit) << "real seconds in slow motion";
    }

    // From the kill to the clear screen: the victory banner comes 1 s of game time after the
    // kill and the clear screen 3.7 s after that, while the action camera keeps the struck
    // point in view from a little above, never looking down at the floor.
    void watch_the_clear(double killed_at) {
        GameObject& camera = action_camera();
        const SmoothFollow& follow = *camera.get_component<SmoothFollow>();
        double victory_at = -1;
        int frames = 0, framed = 0;
        float lowest_pitch = 90.f, highest_pitch = -90.f, turned = 0.f;
        Vec3 last_forward = camera.forward();
        for (int f = 0; f < 3000 && !gm_->ClearLevel->active_self(); ++f) {
            rt().step_frame(kFrame);
            if (victory_at < 0 && gm_->victory->active_self())
                victory_at = rt().time().time_exact();
            if (!camera.active_in_hierarchy()) continue;
            ++frames;
            const float pitch = glm::degrees(std::asin(std::clamp(camera.forward().y, -1.f, 1.f)));
            lowest_pitch = std::min(lowest_pitch, pitch);
            highest_pitch = std::max(highest_pitch, pitch);
            turned += glm::degrees(
                std::acos(std::clamp(glm::dot(last_forward, camera.forward()), -1.f, 1.f)));
            last_forward = camera.forward();
            const Vec3 to_focus = glm::normalize(*follow.focus() - camera.position());
            if (glm::dot(camera.forward(), to_focus) > 0.999f) ++framed;
        }
        ASSERT_TRUE(gm_->ClearLevel->active_self());
        const double cleared_at = rt().time().time_exact();
        EXPECT_NEAR(victory_at - killed_at, 1.0, 0.05)
            << "game seconds from the kill to the banner";
        EXPECT_NEAR(cleared_at - victory_at, 3.7, 0.05) << "game seconds the banner shows";
        EXPECT_GT(frames, 0);
        EXPECT_EQ(framed, frames) << "frames looking at the struck point";
        EXPECT_GT(lowest_pitch, -25.f) << "degrees below level";
        EXPECT_LT(highest_pitch, 10.f) << "degrees above level";
        EXPECT_GT(turned, 10.f) << "degrees the view turned: it is not a still";
    }

    ShippedContent game_{2};
    GameManager* gm_ = nullptr;
    double shot_ended_at_ = -1;  // game time of the frame the last shot was gone in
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
        fire_and_watch(hit);
        EXPECT_EQ(MatchRecord::kill, kills + (hit ? 1 : 0));
        if (hit) {
            // The clear sequence follows and ends at normal speed.
            watch_the_clear(shot_ended_at_);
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
