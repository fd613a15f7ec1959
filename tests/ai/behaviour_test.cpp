// The soldier's behaviour as a whole: freezing, health, flanking and walking in a crowd.

#include <gtest/gtest.h>

#include "ai_fixture.h"

namespace sp {
namespace {

using SoldierBehaviourTest = test::AiTest;

TEST_F(SoldierBehaviourTest, SwitchingOffTheFourPartsFreezesASoldier) {
    floor();
    player(Vec3(0.f));
    block(0, 14, Vec3(2.f, 1.5f, 1.f), "crate");
    GameObject& s = soldier(Vec3(4, 0, 20));
    auto* b = s.get_component<SoldierBehaviour>();
    auto* gun = s.get_component<SoldierGun>();
    // With a grenade template set, the count of grenades compared at the end covers a gun that has
    // something to throw.
    gun->grenade.root = grenade_->ref();
    bake();
    // Caught mid-burst, standing at its peek.
    ASSERT_TRUE(run_until(*b, SoldierState::in_cover, 10.0, CoverPhase::shoot));
    // Entering the shoot phase doesn't mean a round has left yet, so this gives the burst time to
    // begin. The assertion after it makes sure the soldier had really fired before it is switched
    // off.
    run(0.2);
    ASSERT_GT(gun->shots_fired(), 0);

    // What the game's weapon does to an aimed enemy.
    b->set_enabled(false);
    s.get_component<CoverFinder>()->set_enabled(false);
    gun->set_enabled(false);
    s.get_component<NavAgent>()->set_enabled(false);
    run(0.5);  // shots already in the air land
    // The baseline is taken only after the half second of settling, so the later comparisons are
    // against a soldier already at rest.
    const Vec3 at = s.position();
    const Quat facing = s.rotation();
    const int shots = gun->shots_fired(), grenades = gun->grenades_thrown();
    const int flying = count_bullets();
    EXPECT_EQ(flying, 0);

    // Being hit or shot at does not wake it.
    s.get_component<SoldierHealth>()->damage(1000.f);
    b->alert_to(*rt().find_with_tag("Player"));
    // 500 steps of 0.02 s make 10 s. The position is compared exactly at each step, without a
    // tolerance, so even a small drift or a move that is later undone fails.
    for (int i = 0; i < 500; ++i) {
        run(0.02);
        ASSERT_EQ(s.position(), at) << "step " << i;
    }
    EXPECT_EQ(s.rotation(), facing);
    EXPECT_EQ(gun->shots_fired(), shots);
    EXPECT_EQ(gun->grenades_thrown(), grenades);
    EXPECT_EQ(count_bullets(), 0);
    EXPECT_FALSE(b->enabled());
    EXPECT_FALSE(gun->enabled());
    EXPECT_FALSE(s.get_component<CoverFinder>()->enabled());
    EXPECT_FALSE(s.get_component<NavAgent>()->enabled());
    EXPECT_TRUE(s.active_in_hierarchy());
}

TEST_F(SoldierBehaviourTest, DamageOnlyLowersHealthAndNeverRemovesTheSoldier) {
    floor();
    player(Vec3(0.f));
    GameObject& s = soldier(Vec3(0, 0, 18));
    auto* health = s.get_component<SoldierHealth>();
    auto* gun = s.get_component<SoldierGun>();
    bake();
    run(2.0);
    struct Step {
        float amount, health;
        int hits;
    };
    // The rows are applied to the same soldier, so health and hits carry over from row to row.
    // Starting at 100, a hit of 30 leaves 70. Amounts of -5 and 0 change neither value. The first
    // 1000 stops at 0 instead of going negative, and the second still counts as a hit although
    // health is already 0.
    const Step steps[] = {
        {30.f, 70.f, 1}, {-5.f, 70.f, 1}, {0.f, 70.f, 1}, {1000.f, 0.f, 2}, {1000.f, 0.f, 3}};
    for (const Step& st : steps) {
        health->damage(st.amount);
        EXPECT_FLOAT_EQ(health->health, st.health) << st.amount;
        EXPECT_EQ(health->hits_taken(), st.hits) << st.amount;
    }
    const int shots = gun->shots_fired();
    run(5.0);
    EXPECT_TRUE(s.active_in_hierarchy());
    EXPECT_FALSE(s.removal_pending());
    for (const auto& c : s.components()) EXPECT_TRUE(c->enabled());
    EXPECT_GT(gun->shots_fired(), shots) << "fights on: the game's hit zones do the killing";
}

TEST_F(SoldierBehaviourTest, HitMidBurstDucksBackIntoCover) {
    floor();
    player(Vec3(0.f));
    block(0, 14, Vec3(2.f, 1.5f, 1.f), "crate");
    GameObject& s = soldier(Vec3(4, 0, 20));
    auto* b = s.get_component<SoldierBehaviour>();
    bake();
    ASSERT_TRUE(run_until(*b, SoldierState::in_cover, 10.0, CoverPhase::shoot));
    // No step runs between this call and the checks, so the change from shoot to hide has to
    // happen inside the damage call itself. The state stays in_cover; only the phase within it
    // changes.
    s.get_component<SoldierHealth>()->damage(10.f);
    EXPECT_EQ(b->cover_phase(), CoverPhase::hide);
    EXPECT_EQ(b->state(), SoldierState::in_cover);
}

TEST_F(SoldierBehaviourTest, FlankedSoldierLeavesItsCoverForOneThatHides) {
    floor();
    GameObject& p = player(Vec3(0.f));
    block(0, 14, Vec3(2.f, 1.5f, 1.f), "crate");
    // The second crate is long in z, so one of its long faces points to -x, away from the player's
    // later place at x = 12. It gives the soldier somewhere to go.
    block(-10, 22, Vec3(1.f, 1.5f, 2.f), "side crate");
    GameObject& s = soldier(Vec3(4, 0, 20));
    auto* b = s.get_component<SoldierBehaviour>();
    auto* cf = s.get_component<CoverFinder>();
    bake();
    ASSERT_TRUE(run_until(*b, SoldierState::in_cover, 10.0, CoverPhase::hide));
    const Vec3 first = b->cover()->position;
    // The player walks round to the soldier's side of the crate.
    p.set_position(Vec3(12, 0, 18));
    const Vec3 eye = p.position() + Vec3(0, 1.8f, 0);
    // Guards the setup: the old spot must really be exposed to the new eye point, otherwise
    // staying there would be correct and the loop below would fail for the wrong reason.
    ASSERT_FALSE(cf->hides(first, eye)) << "this spot is open to the new position";
    bool left = false;
    for (int i = 0; i < 600 && !left; ++i) {
        run(0.02);
        // Leaving counts either as a change of state or as a cover more than 1 m from the first.
        // The state is tested first, so the cover is read only while the soldier is still in
        // cover.
        left =
            b->state() != SoldierState::in_cover || glm::length(b->cover()->position - first) > 1.f;
    }
    ASSERT_TRUE(left) << "stays in a cover that no longer hides it";
    ASSERT_TRUE(run_until(*b, SoldierState::in_cover, 15.0, CoverPhase::hide));
    EXPECT_GT(glm::length(b->cover()->position - first), 1.f);
    EXPECT_TRUE(cf->hides(b->cover()->position, eye));
}

TEST_F(SoldierBehaviourTest, NoCoverFightsInTheOpenAndStillShoots) {
    floor();
    player(Vec3(0.f));
    GameObject& s = soldier(Vec3(0, 0, 18));
    auto* b = s.get_component<SoldierBehaviour>();
    bake();
    ASSERT_TRUE(run_until(*b, SoldierState::open_fight, 3.0));
    const Vec3 start = s.position();
    run(6.0);
    EXPECT_EQ(b->state(), SoldierState::open_fight);
    EXPECT_GT(s.get_component<SoldierGun>()->shots_fired(), 10);
    EXPECT_GT(glm::length(s.position() - start), 0.5f) << "strafes instead of standing";
    EXPECT_GT(player_hits(), 0);
}

TEST_F(SoldierBehaviourTest, LostTargetIsLookedForWhereItWasLastSeen) {
    floor();
    GameObject& p = player(Vec3(0.f));
    // Seen from the soldier at z = 18, the wall starts out behind the player, who is in plain view
    // at z = 0. Moving the player to z = -5 later puts the wall at z = -2.5 between them.
    block(0, -2.5f, Vec3(10.f, 3.f, 0.4f), "wall");
    GameObject& s = soldier(Vec3(0, 0, 18));
    auto* b = s.get_component<SoldierBehaviour>();
    bake();
    run(1.5);
    ASSERT_EQ(b->target(), &p);
    p.set_position(Vec3(0, 0, -5));  // behind the wall
    ASSERT_TRUE(run_until(*b, SoldierState::search, 10.0));
    EXPECT_LT(glm::length(b->last_known_position() - Vec3(0.f)), 0.5f);
    run(8.0);
    EXPECT_LT(glm::length(s.position() - Vec3(0.f)), 2.f) << "walked to the last known place";
    ASSERT_TRUE(run_until(*b, SoldierState::idle, 10.0)) << "and gave up in the end";
    EXPECT_EQ(b->target(), nullptr);
}

TEST_F(SoldierBehaviourTest, SquadWalkingInACrowdNeverPassesThroughWalls) {
    floor();
    // A wall across the field with a gap from x = 6 to 8.
    const struct { float x, width; } parts[] = {{-7.f, 14.f}, {11.f, 6.f}};
    std::vector<GameObject*> walls;
    for (const auto& part : parts)
        walls.push_back(&block(part.x, 10, Vec3(part.width, 3.f, 0.4f), "wall"));
    // A leader and eleven followers on one side.
    auto members = std::make_shared<std::vector<Ref<SquadFollower>>>();
    std::vector<GameObject*> crowd;
    // Two rows of six, 1.5 m apart in x from -6 to 1.5, at z = 16 and z = 18. Index 0 becomes the
    // leader and gets no follower component; the other eleven go into the shared list.
    for (int i = 0; i < 12; ++i) {
        GameObject& s = soldier(Vec3(-6.f + 1.5f * static_cast<float>(i % 6), 0,
                                     16.f + 2.f * static_cast<float>(i / 6)));
        if (i > 0) members->push_back(&s.add_component<SquadFollower>());
        crowd.push_back(&s);
    }
    GameObject& leader = *crowd.front();
    leader.add_component<SquadLeader>().squad_members = members;
    bake();
    run(0.1);
    // The leader is walked through the gap to the far side; the squad keeps up.
    ASSERT_TRUE(leader.get_component<NavAgent>()->set_destination(Vec3(7, 0, 0)));
    for (int step = 0; step < 1500; ++step) {
        run(0.02);
        for (GameObject* s : crowd) {
            const Vec3 at = s->position();
            for (GameObject* w : walls) {
                const Vec3 c = w->position();
                const float half = w->get_component<BoxCollider>()->size.x * 0.5f;
                // The forbidden zone is the wall grown by 0.2 m: half its width plus 0.2 in x, and
                // 0.4 in z because the wall is 0.4 m thick, 0.2 to each side. Height is ignored.
                // Testing after every step catches a soldier that enters a wall and comes out
                // again.
                ASSERT_FALSE(std::abs(at.x - c.x) < half + 0.2f && std::abs(at.z - c.z) < 0.4f)
                    << s->name() << " inside a wall at step " << step;
            }
        }
    }
    int crossed = 0;
    for (GameObject* s : crowd) {
        if (s->position().z < 9.f) ++crossed;
        EXPECT_LT(glm::length(s->position() - leader.position()), 8.f) << "kept near the leader";
    }
    EXPECT_EQ(crossed, 12) << "all went through the gap";
}

// A reinforcement far out of sight comes looking for the player; a guard stays where it is.
TEST_F(SoldierBehaviourTest, AHuntingEnemyComesLookingForAPlayerOutOfSight) {
    // The default 80 m floor ends at z = 40; this one reaches 70, so the soldiers at z = 58 stand
    // on it.
    floor(140.f);
    GameObject& p = player(Vec3(0.f));
    GameObject& guard = soldier(Vec3(-10, 0, 58), Side::enemy, "guard");
    GameObject& hunter = soldier(Vec3(10, 0, 58), Side::enemy, "hunter");
    // Both soldiers start about 58.9 m from the player, in mirrored places, and apart from the
    // name only this flag sets them apart.
    hunter.get_component<SoldierBehaviour>()->hunt = true;
    bake();
    run(20.0);
    EXPECT_LT(glm::length(hunter.position() - p.position()), 45.f) << "within sight by now";
    EXPECT_LT(glm::length(guard.position() - Vec3(-10, 0, 58)), 0.5f);
    EXPECT_EQ(guard.get_component<SoldierBehaviour>()->state(), SoldierState::idle);
}

}  // namespace
}  // namespace sp
