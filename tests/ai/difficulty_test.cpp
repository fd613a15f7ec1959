// How hard the soldiers are with their default values: three enemies against a player who
// stands still, in the open or behind a wall. The power bar empties after 154 hits.

#include <gtest/gtest.h>

#include <cstdio>

#include "ai_fixture.h"

namespace sp {
namespace {

constexpr int kPowerBar = 154;

class AiDifficultyTest : public test::AiTest {
protected:
    // Three enemies 15 to 25 m out, with crates to hide behind.
    void build_range() {
        floor(100.f);
        block(-8, 16, Vec3(2.f, 1.5f, 1.f), "crate a");
        block(0, 19, Vec3(2.f, 1.5f, 1.f), "crate b");
        block(9, 15, Vec3(2.f, 1.5f, 1.f), "crate c");
        block(4, 23, Vec3(3.f, 2.f, 1.f), "crate d");
        enemies_ = {&soldier(Vec3(-9, 0, 20), Side::enemy, "e1"),
                    &soldier(Vec3(2, 0, 24), Side::enemy, "e2"),
                    &soldier(Vec3(10, 0, 19), Side::enemy, "e3")};
        for (GameObject* e : enemies_)
            e->get_component<SoldierGun>()->grenade.root = grenade_->ref();
        grenade_->get_component<EnemyGrenade>()->explosion_effect.root = effect_->ref();
    }
    // Game time until the power bar is empty, or -1 within `limit` seconds.
    double time_to_empty(double limit) {
        const double start = rt().time().time_exact();
        while (rt().time().time_exact() - start < limit) {
            run(0.1);
            if (player_hits() >= kPowerBar) return rt().time().time_exact() - start;
        }
        return -1;
    }
    std::vector<GameObject*> enemies_;
};

TEST_F(AiDifficultyTest, PlayerInTheOpenLosesInAboutHalfAMinuteToAMinute) {
    build_range();
    player(Vec3(0.f));
    bake();
    const double t = time_to_empty(120.0);
    std::printf("[ difficulty ] open: %d hits in %.1f s\n", player_hits(), t);
    for (GameObject* e : enemies_) {
        auto* b = e->get_component<SoldierBehaviour>();
        std::printf("  %s: %s, %d shots\n", e->name().c_str(), to_string(b->state()),
                    e->get_component<SoldierGun>()->shots_fired());
    }
    EXPECT_GE(t, 20.0);
    EXPECT_LE(t, 90.0);
}

TEST_F(AiDifficultyTest, PlayerBehindAWallIsHitFarLess) {
    build_range();
    GameObject& p = player(Vec3(0.f));
    block(0, -2.2f, Vec3(16.f, 3.f, 0.4f), "wall");
    bake();
    run(5.0);
    const int seen = player_hits();
    // The player steps behind the wall and stays there.
    p.set_position(Vec3(0, 0, -4.5f));
    run(55.0);
    const int hidden = player_hits() - seen;
    int grenades = 0;
    for (GameObject* e : enemies_) grenades += e->get_component<SoldierGun>()->grenades_thrown();
    std::printf(
        "[ difficulty ] wall: %d hits in the first 5 s in the open, %d in 55 s hidden "
        "(%d grenades thrown)\n",
        seen, hidden, grenades);
    for (GameObject* e : enemies_)
        std::printf("  %s: %s\n", e->name().c_str(),
                    to_string(e->get_component<SoldierBehaviour>()->state()));
    EXPECT_GT(seen, 0) << "they did see the player first";
    EXPECT_LT(hidden, 20);
}

}  // namespace
}  // namespace sp
