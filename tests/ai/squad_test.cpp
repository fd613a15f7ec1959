// Squads: the leader's shared list of followers, followers taking the leader's target, and the
// package's components in scene data.

#include <gtest/gtest.h>

#include <fstream>

#include "ai_fixture.h"

namespace sp {
namespace {

using SquadTest = test::AiTest;

// What the game's scene component does: hands its own array to the captain.
class SceneSquadSetter final : public Component {
public:
    // Has to be set before the first frame, because start() writes through it without a check.
    Ref<SquadLeader> captain;
    // Allocated with the component rather than in start(), so a test can add followers both before
    // the captain receives the list and after.
    std::shared_ptr<std::vector<Ref<SquadFollower>>> squadMembers =
        std::make_shared<std::vector<Ref<SquadFollower>>>();

protected:
    // Copies the shared pointer, not the vector. From here on both components own one list, and a
    // push_back through either shows up in the other with no further call.
    void start() override { captain->squad_members = squadMembers; }
};

TEST_F(SquadTest, SetterHandsOverItsOwnArray) {
    floor();
    GameObject& lead = soldier(Vec3(0, 0, 0), Side::enemy, "captain");
    auto& leader = lead.add_component<SquadLeader>();
    GameObject& a = soldier(Vec3(2, 0, 0), Side::enemy, "a");
    GameObject& b = soldier(Vec3(-2, 0, 0), Side::enemy, "b");
    auto& fa = a.add_component<SquadFollower>();
    auto& fb = b.add_component<SquadFollower>();
    auto& setter = rt().create_object("setter").add_component<SceneSquadSetter>();
    setter.captain = &leader;
    // Only the first follower is listed before the run. The second already carries its component,
    // so it must stay out of members() until the list names it.
    setter.squadMembers->push_back(&fa);
    run(0.1);

    // Compares addresses: a leader that kept a copy with equal contents would pass the next check
    // but fail this one.
    EXPECT_EQ(leader.squad_members.get(), setter.squadMembers.get()) << "the same array";
    EXPECT_EQ(leader.members(), std::vector<SquadFollower*>{&fa});
    // Nothing in the test writes the follower's leader field, so the link has to come about during
    // run().
    EXPECT_EQ(fa.leader.get(), &leader);
    // Later changes to the setter's array are the leader's too.
    setter.squadMembers->push_back(&fb);
    // Gives the leader frames to notice the new entry. If it linked its followers once only, the
    // second one would stay without a leader.
    run(0.1);
    EXPECT_EQ(leader.members(), (std::vector<SquadFollower*>{&fa, &fb}));
    EXPECT_EQ(fb.leader.get(), &leader);
}

TEST_F(SquadTest, FollowerTakesItsLeadersTarget) {
    floor();
    GameObject& p = player(Vec3(0.f));
    // Both soldiers on the right stand behind a wall; only the captain on the left sees.
    block(6, 10, Vec3(6.f, 3.f, 0.4f), "wall");
    // Seen from the player at the origin, the line to the captain crosses z = 10 at x = -4 * 10 /
    // 18, about -2.2. The lines to the two others cross it at 5 * 10 / 16, about 3.1, and 7 * 10 /
    // 16, about 4.4. Moving anyone can bring them out from behind the wall or put the captain
    // behind it.
    GameObject& lead = soldier(Vec3(-4, 0, 18), Side::enemy, "captain");
    auto& leader = lead.add_component<SquadLeader>();
    GameObject& follower = soldier(Vec3(5, 0, 16), Side::enemy, "follower");
    GameObject& loner = soldier(Vec3(7, 0, 16), Side::enemy, "loner");
    leader.squad_members = std::make_shared<std::vector<Ref<SquadFollower>>>(
        std::vector<Ref<SquadFollower>>{&follower.add_component<SquadFollower>()});
    bake();
    run(1.0);
    auto* lb = lead.get_component<SoldierBehaviour>();
    auto* fb = follower.get_component<SoldierBehaviour>();
    // An assertion that stops the test, since a captain who sees nothing has no target to pass on
    // and the checks below would mean little.
    ASSERT_TRUE(lb->sees_target());
    EXPECT_EQ(fb->target(), &p);
    EXPECT_FALSE(fb->sees_target()) << "known through the captain, not seen";
    EXPECT_NE(fb->state(), SoldierState::idle);
    // The control case: same wall, same side, no SquadFollower. A target here would mean the
    // follower could have found the player without the captain.
    EXPECT_EQ(loner.get_component<SoldierBehaviour>()->target(), nullptr)
        << "no squad, no word of the player";
}

TEST_F(SquadTest, CopiedSquadKeepsItsOwnFollowers) {
    GameObject& templ = rt().create_template("Squad");
    auto& leader = templ.add_component<SquadLeader>();
    // Created as a child of the template, so the listed follower lies inside the tree that spawn()
    // copies.
    GameObject& inside = rt().create_object("inside", &templ);
    leader.squad_members = std::make_shared<std::vector<Ref<SquadFollower>>>(
        std::vector<Ref<SquadFollower>>{&inside.add_component<SquadFollower>()});
    GameObject& copy = rt().spawn(templ, Vec3(0.f), identity_rotation());
    auto* copied = copy.get_component<SquadLeader>();
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->members().size(), 1u);
    EXPECT_EQ(&copied->members()[0]->object(), copy.children().at(0)) << "points into the copy";
    // The copy needs a vector of its own: pointing the entries of a shared one at the copied
    // follower would redirect the template's list as well.
    EXPECT_NE(copied->squad_members.get(), leader.squad_members.get());
    EXPECT_EQ(leader.members()[0]->object().name(), "inside") << "the original is untouched";
    EXPECT_TRUE(leader.members()[0]->object().is_descendant_of(templ));

    // A list that names followers outside the copied tree is shared, not copied.
    GameObject& outside = rt().create_object("outside");
    auto& lone = rt().create_template("Lone").add_component<SquadLeader>();
    lone.squad_members = std::make_shared<std::vector<Ref<SquadFollower>>>(
        std::vector<Ref<SquadFollower>>{&outside.add_component<SquadFollower>()});
    GameObject& lone_copy = rt().spawn(lone.object(), Vec3(0.f), identity_rotation());
    EXPECT_EQ(lone_copy.get_component<SquadLeader>()->squad_members.get(),
              lone.squad_members.get());
}

TEST_F(SquadTest, SceneDataNamesEveryComponentAndItsFields) {
    const std::filesystem::path file = save_dir() / "squad.json";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the scene is loaded. The captain names f1 and f2 ahead of their own entries, so
    // references to objects further down must resolve too.
    std::ofstream(file) << R"({"objects": [
        {"name": "captain", "components": [
            {"type": "SoldierBehaviour", "side": "ally", "accuracy": 1.5, "burst_length": 3},
            {"type": "CoverFinder", "search_radius": 15},
            {"type": "SoldierGun", "fire_rate": 0.2, "spread": 0.5},
            {"type": "SoldierHealth", "health": 80},
            {"type": "SquadLeader", "squad_members": ["f1", "f2"]}]},
        {"name": "f1", "components": [{"type": "SquadFollower", "follow_distance": 5}]},
        {"name": "f2", "components": [{"type": "SquadFollower"}]},
        {"name": "shot", "components": [{"type": "EnemyBullet", "speed": 60, "damage": 35}]},
        {"name": "nade", "components": [{"type": "EnemyGrenade", "fuse": 3}]}
    ]})";
    rt().register_scene(7, file);
    ASSERT_TRUE(rt().load_scene_now(7)) << rt().failure();
    GameObject* captain = rt().find_by_name("captain");
    ASSERT_NE(captain, nullptr);
    auto* b = captain->get_component<SoldierBehaviour>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->side, Side::ally);
    EXPECT_FLOAT_EQ(b->accuracy, 1.5f);
    EXPECT_EQ(b->burst_length, 3);
    EXPECT_FLOAT_EQ(captain->get_component<CoverFinder>()->search_radius, 15.f);
    EXPECT_FLOAT_EQ(captain->get_component<SoldierGun>()->fire_rate, 0.2f);
    EXPECT_FLOAT_EQ(captain->get_component<SoldierHealth>()->health, 80.f);
    auto* leader = captain->get_component<SquadLeader>();
    ASSERT_NE(leader, nullptr);
    ASSERT_EQ(leader->members().size(), 2u);
    // The list keeps the order of the names in the data.
    EXPECT_EQ(leader->members()[0]->object().name(), "f1");
    EXPECT_FLOAT_EQ(leader->members()[0]->follow_distance, 5.f);
    EXPECT_FLOAT_EQ(rt().find_by_name("shot")->get_component<EnemyBullet>()->damage, 35.f);
    EXPECT_FLOAT_EQ(rt().find_by_name("nade")->get_component<EnemyGrenade>()->fuse, 3.f);
}

}  // namespace
}  // namespace sp
