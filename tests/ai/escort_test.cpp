// Allies that keep with the player: one left behind walks up and stops near the player, allies
// keep apart at their posts, follow again when the player moves on, fight first when an enemy
// is in sight, wait while the player is away, make way for the player, and load from scene
// data.

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "ai_fixture.h"
#include "core/log.h"

namespace sp {
namespace {

float flat_distance(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

class EscortTest : public test::AiTest {
protected:
    GameObject& ally(Vec3 feet, int slot, const char* name = "ally") {
        GameObject& g = soldier(feet, Side::ally, name);
        g.add_component<Escort>().slot = slot;
        return g;
    }

    // Runs until no ally has moved for a second; false when they still walk after `limit`.
    bool run_until_settled(const std::vector<GameObject*>& allies, double limit) {
        std::vector<Vec3> before;
        for (double waited = 0; waited < limit; waited += 1.0) {
            before.clear();
            for (const GameObject* a : allies) before.push_back(a->position());
            run(1.0);
            bool still = true;
            for (size_t i = 0; i < allies.size(); ++i)
                still = still && flat_distance(allies[i]->position(), before[i]) < 0.02f;
            if (still) return true;
        }
        return false;
    }
};

TEST_F(EscortTest, AnAllyLeftBehindWalksToThePlayerAndStopsNearIt) {
    floor();
    GameObject& p = player(Vec3(0, 0, 10));
    GameObject& a = ally(Vec3(-6, 0, -20), 0);
    const Escort& escort = *a.get_component<Escort>();
    bake();
    run(1.0);
    const float start = flat_distance(a.position(), p.position());
    run(1.0);
    EXPECT_LT(flat_distance(a.position(), p.position()), start - 1.f) << "walking to it";

    ASSERT_TRUE(run_until_settled({&a}, 30.0)) << "still walking";
    EXPECT_LE(flat_distance(a.position(), p.position()), escort.follow_distance);
    EXPECT_GT(flat_distance(a.position(), p.position()), 1.5f) << "not on top of it";
    EXPECT_LT(flat_distance(a.position(), *escort.post()), 1.f) << "at its post";
    EXPECT_EQ(a.get_component<SoldierBehaviour>()->state(), SoldierState::idle);
}

// The player walking up to an ally that stands in the way: it goes back to its post instead of
// blocking the way.
TEST_F(EscortTest, AnAllyThePlayerWalksUpToMakesWay) {
    floor();
    GameObject& p = player(Vec3(0, 0, 0));
    GameObject& a = ally(Vec3(0, 0, -3), 0);  // behind the player, within its follow distance
    const Escort& escort = *a.get_component<Escort>();
    bake();
    ASSERT_TRUE(run_until_settled({&a}, 30.0));
    // The player turns round and stands a step from the ally, facing it.
    p.set_position(a.position() + Vec3(0, 0, 1.5f));
    p.set_rotation(glm::angleAxis(glm::radians(180.f), kUp));
    run(0.5);
    ASSERT_TRUE(run_until_settled({&a}, 30.0)) << "still walking";
    EXPECT_GT(flat_distance(a.position(), p.position()), 2.5f) << "out of the player's way";
    EXPECT_LT(flat_distance(a.position(), *escort.post()), 1.f) << "at its post again";
}

TEST_F(EscortTest, AlliesKeepApartAtTheirPostsAndFollowAgainWhenThePlayerMovesOn) {
    floor();
    GameObject& p = player(Vec3(0, 0, 0));
    std::vector<GameObject*> allies{&ally(Vec3(-20, 0, -20), 0, "a0"),
                                    &ally(Vec3(20, 0, -20), 1, "a1"),
                                    &ally(Vec3(0, 0, 25), 2, "a2")};
    bake();
    for (const Vec3 at : {Vec3(0, 0, 0), Vec3(15, 0, 20), Vec3(-20, 0, -5)}) {
        SCOPED_TRACE(testing::Message() << "player at " << at.x << ", " << at.z);
        p.set_position(at);
        ASSERT_TRUE(run_until_settled(allies, 40.0)) << "still walking";
        for (size_t i = 0; i < allies.size(); ++i) {
            const float follow = allies[i]->get_component<Escort>()->follow_distance;
            EXPECT_LE(flat_distance(allies[i]->position(), at), follow) << i;
            for (size_t j = i + 1; j < allies.size(); ++j)
                EXPECT_GT(flat_distance(allies[i]->position(), allies[j]->position()), 1.5f)
                    << i << " and " << j;
        }
    }
}

TEST_F(EscortTest, AnEnemyInSightComesBeforeKeepingUp) {
    floor();
    player(Vec3(0, 0, -30));
    GameObject& a = ally(Vec3(0, 0, 0), 0);
    a.set_euler_angles(Vec3(0.f));  // facing +z, toward the enemy
    GameObject& enemy = soldier(Vec3(0, 0, 15), Side::enemy, "enemy");
    bake();
    run(1.5);
    const auto& b = *a.get_component<SoldierBehaviour>();
    EXPECT_EQ(b.target(), &enemy);
    EXPECT_NE(b.state(), SoldierState::idle);
    EXPECT_GT(flat_distance(a.position(), Vec3(0, 0, -30)), 20.f)
        << "it fights instead of walking back to the player";
}

TEST_F(EscortTest, WaitsWhereItIsWhileThePlayerIsAway) {
    floor();
    GameObject& p = player(Vec3(0, 0, 20));
    GameObject& a = ally(Vec3(0, 0, -20), 0);
    p.set_active(false);  // the final shot puts the player away
    bake();
    run(3.0);
    EXPECT_LT(flat_distance(a.position(), Vec3(0, 0, -20)), 0.05f);
    EXPECT_FALSE(a.get_component<Escort>()->post().has_value());
}

TEST_F(EscortTest, SceneDataSetsTheSlotAndDistanceAndRejectsANegativeSlot) {
    const std::filesystem::path good = save_dir() / "escort.json";
    std::ofstream(good) << R"({"objects": [
        {"name": "ally", "components": [{"type": "Escort", "slot": 2, "follow_distance": 8}]}
    ]})";
    rt().register_scene(7, good);
    ASSERT_TRUE(rt().load_scene_now(7)) << rt().failure();
    const Escort* e = rt().find_by_name("ally")->get_component<Escort>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->slot, 2);
    EXPECT_FLOAT_EQ(e->follow_distance, 8.f);

    const std::filesystem::path bad = save_dir() / "bad_escort.json";
    std::ofstream(bad) << R"({"objects": [
        {"name": "ally", "components": [{"type": "Escort", "slot": -1}]}
    ]})";
    rt().register_scene(8, bad);
    LogCapture log;
    EXPECT_FALSE(rt().load_scene_now(8));
    EXPECT_TRUE(log.contains("component \"Escort\" > field \"slot\": must be from 0 to 64, is -1",
                             LogLevel::error))
        << log.joined();
}

}  // namespace
}  // namespace sp
