// Allies in the shipped team play: each wears a colour no enemy kind wears and a marker over
// its head that no enemy carries, and all of them keep with the player across the map.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/soldier_behaviour.h"
#include "ai/squad.h"
#include "content_fixture.h"
#include "platform/render/effects.h"
#include "platform/render/mesh_renderer.h"

namespace sp::test {
namespace {

constexpr double kFrame = 1.0 / 60.0;
// How far apart two uniform colours must be (red, green and blue from 0 to 1) to be told
// apart at a glance.
constexpr float kColourGap = 0.25f;

float flat_distance(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

// The shirt's colour.
Vec3 uniform_of(const GameObject& soldier) {
    if (const GameObject* chest = find_part(soldier, "Chest"))
        if (const auto* mesh = chest->get_component<MeshRenderer>()) return Vec3(mesh->colour);
    ADD_FAILURE() << "\"" << soldier.name() << "\" has no chest to wear a uniform";
    return Vec3(0.f);
}

// The first billboard on the soldier that covers what is behind it: the gun's flash adds light
// instead, and is no marker; nor is the shadow at its feet.
const Billboard* marker_of(const GameObject& soldier) {
    for (const Billboard* b : soldier.get_components<Billboard>())
        if (!b->additive && soldier.name() != "Contact shadow") return b;
    for (const GameObject* child : soldier.children())
        if (const Billboard* b = marker_of(*child)) return b;
    return nullptr;
}

class TeamPlay : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { gm_ = &game_.start_mission(GetParam(), 0, 0, true); }

    std::vector<GameObject*> soldiers(Side side) {
        std::vector<GameObject*> out;
        for (SoldierBehaviour* b : game_.active_components<SoldierBehaviour>())
            if (b->side == side) out.push_back(&b->object());
        return out;
    }

    // The enemies the mission starts with and every kind it sends as replacements.
    std::vector<const GameObject*> every_enemy() {
        std::vector<const GameObject*> out;
        for (GameObject* e : soldiers(Side::enemy)) out.push_back(e);
        for (const TemplateRef& t : gm_->enemy_sp) {
            std::vector<const GameObject*> open{t.get()};
            while (!open.empty()) {
                const GameObject* g = open.back();
                open.pop_back();
                if (!g) continue;
                if (const auto* b = g->get_component<SoldierBehaviour>();
                    b && b->side == Side::enemy)
                    out.push_back(g);
                for (const GameObject* c : g->children()) open.push_back(c);
            }
        }
        return out;
    }

    ShippedContent game_{3};
    GameManager* gm_ = nullptr;
};

TEST_P(TeamPlay, AlliesWearAColourNoEnemyWearsAndOnlyTheyCarryAMarker) {
    const std::vector<GameObject*> allies = soldiers(Side::ally);
    ASSERT_EQ(allies.size(), 3u) << "the team fights beside the player";
    const std::vector<const GameObject*> enemies = every_enemy();
    ASSERT_GT(enemies.size(), 10u);
    for (const GameObject* a : allies) {
        SCOPED_TRACE(a->name());
        const Vec3 ally = uniform_of(*a);
        for (const GameObject* e : enemies)
            EXPECT_GT(glm::length(ally - uniform_of(*e)), kColourGap) << "as " << e->name();
        const Billboard* marker = marker_of(*a);
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->texture.name, "ally_marker");
        EXPECT_EQ(marker->facing, BillboardFacing::camera);
        const GameObject* head = find_part(*a, "Head");
        ASSERT_NE(head, nullptr);
        EXPECT_GT(marker->object().position().y, head->position().y + 0.3f) << "over the head";
    }
    for (const GameObject* e : enemies) EXPECT_EQ(marker_of(*e), nullptr) << e->name();
}

// With the enemies out of the way, the player walks off to the far side of the start line;
// the team follows through the navigation mesh and stops round the player.
TEST_P(TeamPlay, AlliesLeftBehindWalkUpToThePlayerAndStop) {
    for (GameObject* e : soldiers(Side::enemy)) e->set_active(false);
    const std::vector<GameObject*> allies = soldiers(Side::ally);
    ASSERT_EQ(allies.size(), 3u);
    GameObject& player = *gm_->player;
    const Vec3 far_side = gm_->lvlspos[4]->position();
    player.set_position(far_side);
    game_.rt().run_seconds(0.5, kFrame);
    const Vec3 there = player.position();
    for (const GameObject* a : allies)
        ASSERT_GT(flat_distance(a->position(), there), 15.f) << a->name() << " starts far off";

    game_.rt().run_seconds(20.0, kFrame);
    std::vector<Vec3> settled;
    for (const GameObject* a : allies) settled.push_back(a->position());
    game_.rt().run_seconds(1.0, kFrame);
    for (size_t i = 0; i < allies.size(); ++i) {
        const GameObject& a = *allies[i];
        SCOPED_TRACE(a.name());
        const float follow = a.get_component<Escort>()->follow_distance;
        EXPECT_LE(flat_distance(a.position(), there), follow) << "within a few metres";
        EXPECT_LT(flat_distance(a.position(), settled[i]), 0.05f) << "stopped";
        EXPECT_EQ(a.get_component<SoldierBehaviour>()->state(), SoldierState::idle);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, TeamPlay, ::testing::Range(0, kModeCount),
                         [](const auto& info) { return "Mode" + std::to_string(info.param + 1); });

}  // namespace
}  // namespace sp::test
