// Seeing: a soldier notices an opponent only in plain sight and within its range.

#include <gtest/gtest.h>

#include "ai_fixture.h"

namespace sp {
namespace {

struct SightCase {
    const char* name;
    Side side;
    bool wall;
    float distance, sight_range;
    bool sees;
};

// Test names show the case's name rather than its bytes.
void PrintTo(const SightCase& c, std::ostream* os) { *os << c.name; }

class SoldierSightTest : public test::AiTest, public ::testing::WithParamInterface<SightCase> {};

TEST_P(SoldierSightTest, NoticesThePlayerOnlyInPlainSightWithinRange) {
    const SightCase& c = GetParam();
    floor();
    player(Vec3(0.f));
    if (c.wall) block(0, c.distance * 0.5f, Vec3(6, 3, 0.4f), "wall");
    GameObject& s = soldier(Vec3(0, 0, c.distance), c.side);
    auto* b = s.get_component<SoldierBehaviour>();
    b->sight_range = c.sight_range;
    bake();
    run(1.5);
    EXPECT_EQ(b->sees_target(), c.sees);
    EXPECT_EQ(b->target() != nullptr, c.sees);
    EXPECT_EQ(b->state() != SoldierState::idle, c.sees) << to_string(b->state());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoldierSightTest,
    ::testing::Values(SightCase{"open_ground", Side::enemy, false, 20.f, 40.f, true},
                      SightCase{"behind_a_wall", Side::enemy, true, 20.f, 40.f, false},
                      SightCase{"out_of_range", Side::enemy, false, 30.f, 25.f, false},
                      SightCase{"allies_leave_the_player_alone", Side::ally, false, 20.f, 40.f,
                                false}),
    [](const auto& info) { return std::string(info.param.name); });

using SoldierSidesTest = test::AiTest;

TEST_F(SoldierSidesTest, EachSideTargetsTheNearestVisibleOpponent) {
    floor();
    GameObject& p = player(Vec3(0, 0, -15));
    GameObject& ally = soldier(Vec3(0, 0, 0), Side::ally, "ally");
    GameObject& near_enemy = soldier(Vec3(3, 0, 12), Side::enemy, "near");
    GameObject& far_enemy = soldier(Vec3(-3, 0, 24), Side::enemy, "far");
    // A wall hides the far enemy's view of the player, so the ally is all it can see.
    block(-3, 20, Vec3(3, 3, 0.4f), "wall");
    bake();
    run(1.0);
    EXPECT_EQ(ally.get_component<SoldierBehaviour>()->target(), &near_enemy);
    EXPECT_EQ(near_enemy.get_component<SoldierBehaviour>()->target(), &ally)
        << "the ally is nearer than the player";
    EXPECT_EQ(far_enemy.get_component<SoldierBehaviour>()->target(), nullptr)
        << "the wall hides everyone from it";
    (void)p;
}

}  // namespace
}  // namespace sp
