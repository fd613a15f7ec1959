// Soldiers of the shipped content stand as people: named, jointed parts in their places, the
// rifle in their hands, the game's hit zones where the aim expects them (apart from the parts
// that move), and each kind in a uniform of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ai/soldier_behaviour.h"
#include "combat/zones.h"
#include "content_fixture.h"
#include "core/scene_loader.h"
#include "platform/physics/physics.h"
#include "platform/render/effects.h"
#include "platform/render/mesh_renderer.h"

namespace sp::test {
namespace {

// The enemy kinds the missions send, by template.
const char* const kKinds[] = {"rifleman", "desert",  "scout",    "militia", "grenadier",
                              "sniper",   "officer", "commando", "heavy",   "elite"};
// Each drawn part is a draw call; a crowd of soldiers must stay cheap.
constexpr int kMostShapes = 21;
constexpr float kHeadHeight = 1.63f;  // where the head zone has always been aimed at
constexpr float kHandReach = 0.1f;    // how far from the rifle's line a holding hand may be
// How far apart two kinds' uniforms (shirt, trousers and headgear colours together) must be.
constexpr float kUniformGap = 0.12f;

int shapes_in(const GameObject& o) {
    int n = o.get_component<MeshRenderer>() ? 1 : 0;
    for (const GameObject* c : o.children()) n += shapes_in(*c);
    return n;
}

// The objects under `o` (and `o`) whose colliders nothing drawn under them dresses, by name.
std::string bare_colliders(const GameObject& o) {
    std::string out = o.get_component<Collider>() && shapes_in(o) == 0 ? o.name() + " " : "";
    for (const GameObject* c : o.children()) out += bare_colliders(*c);
    return out;
}

Vec3 colour_of(const GameObject* part) {
    const MeshRenderer* m = part ? part->get_component<MeshRenderer>() : nullptr;
    return m ? Vec3(m->colour) : Vec3(-1.f);
}

// The shirt, the trousers (a thigh's shape) and the headgear's colours.
std::vector<Vec3> uniform_of(const GameObject& soldier) {
    const GameObject* thigh = find_part(soldier, "LegL");
    const GameObject* head = find_part(soldier, "Head");
    return {colour_of(find_part(soldier, "Chest")),
            colour_of(thigh && !thigh->children().empty() ? thigh->children()[0] : nullptr),
            colour_of(head && !head->children().empty() ? head->children()[0] : nullptr)};
}

class SoldierBodies : public ::testing::Test {
protected:
    void SetUp() override {
        game_.start_mission(0, 0, 0, true);
        for (SoldierBehaviour* b : game_.active_components<SoldierBehaviour>())
            if (b->side == Side::ally) allies_.push_back(&b->object());
        std::vector<std::string> names;
        for (const char* kind : kKinds) names.push_back(std::string("enemy_") + kind);
        for (const GameObject* t : shipped_templates(game_.rt(), names))
            kinds_.push_back(enemy_in(*t));
    }

    // A template's first enemy soldier (a squad's leader).
    static const GameObject* enemy_in(const GameObject& root) {
        if (root.get_component<SoldierBehaviour>()) return &root;
        for (const GameObject* c : root.children())
            if (const GameObject* s = enemy_in(*c)) return s;
        return nullptr;
    }

    ShippedContent game_{3};
    std::vector<const GameObject*> allies_, kinds_;
};

TEST_F(SoldierBodies, EveryKindStandsInItsPartsWithTheRifleInHandAndTheZonesInPlace) {
    ASSERT_EQ(kinds_.size(), std::size(kKinds));
    ASSERT_FALSE(allies_.empty());
    std::vector<const GameObject*> soldiers = kinds_;
    soldiers.insert(soldiers.end(), allies_.begin(), allies_.end());
    for (const GameObject* s : soldiers) {
        ASSERT_NE(s, nullptr);
        SCOPED_TRACE(s->name());
        const bool enemy = s->get_component<SoldierBehaviour>()->side == Side::enemy;
        const auto at = [&](const char* name) {
            const GameObject* p = find_part(*s, name);
            EXPECT_NE(p, nullptr) << "no " << name;
            return p ? p->position() - s->position() : Vec3(0.f, -100.f, 0.f);
        };
        const Vec3 head = at("Head"), neck = at("Neck"), torso = at("Torso"), hips = at("Hips");
        EXPECT_GT(head.y, neck.y);
        EXPECT_GT(neck.y, torso.y);
        EXPECT_GT(torso.y, hips.y);
        for (const char* side : {"L", "R"}) {
            const std::string l(side);
            const Vec3 arm = at(("Arm" + l).c_str()), forearm = at(("Forearm" + l).c_str());
            const Vec3 hand = at(("Hand" + l).c_str());
            const Vec3 leg = at(("Leg" + l).c_str()), shin = at(("Shin" + l).c_str());
            const Vec3 foot = at(("Foot" + l).c_str());
            EXPECT_GT(arm.y, forearm.y) << l << ": shoulder over elbow";
            EXPECT_LT(head.y - arm.y, 0.3f) << l << ": shoulder at the neck's foot";
            EXPECT_GT(hips.y, leg.y - 0.1f) << l;
            EXPECT_GT(leg.y, shin.y) << l << ": hip over knee";
            EXPECT_GT(shin.y, foot.y) << l << ": knee over boot";
            EXPECT_LT(foot.y, 0.15f) << l << ": boot on the ground";
            EXPECT_LT(distance_to_segment(hand, at("Stock"), at("Muzzle")), kHandReach)
                << l << ": holding the rifle";
        }
        EXPECT_GT(at("Muzzle").z, at("Barrel").z) << "the muzzle at the barrel's end";
        // Bullets leave from a point of the soldier's own, apart from the rifle its motions
        // move, at the drawn muzzle's rest place; the flash shows on the drawn rifle.
        EXPECT_EQ(find_part(*s, "Muzzle")->parent(), s);
        EXPECT_TRUE(find_part(*s, "Flash")->is_descendant_of(*find_part(*s, "Rifle")));
        EXPECT_LT(glm::distance(at("Muzzle"), at("Flash")), 1e-3f);
        EXPECT_LE(shapes_in(*s), kMostShapes);

        // The zones: the body on the top object, the head's at the drawn head's rest place and
        // its old height, on the still frame the drawn parts hang from.
        const GameObject& h = *find_part(*s, "Body");
        EXPECT_EQ(h.parent(), s);
        EXPECT_NEAR(head.y, kHeadHeight, 1e-3f);
        EXPECT_LT(glm::distance(at("Body"), head), 1e-3f);
        const auto* ball = h.get_component<SphereCollider>();
        ASSERT_NE(ball, nullptr);
        const Vec3 face = find_part(*s, "Head")->get_component<MeshRenderer>()->size * 0.5f;
        EXPECT_GE(ball->radius, std::max({face.x, face.y, face.z}) * 0.9f) << "covers the head";
        EXPECT_EQ(h.get_component<HeadShot>() != nullptr, enemy);
        EXPECT_EQ(h.tag() == "Finish", enemy);
        EXPECT_EQ(s->get_component<Health>() != nullptr, enemy);
        EXPECT_EQ(s->tag() == "HitBox", enemy);
        EXPECT_NE(s->get_component<CapsuleCollider>(), nullptr);
        // The renderer shows a collider bare where nothing under its object is drawn (level
        // geometry); every collider of a soldier is dressed.
        EXPECT_EQ(bare_colliders(*s), "");

        // A soft shadow lies flat on the ground under the feet.
        const GameObject* shadow = find_part(*s, "Contact shadow");
        ASSERT_NE(shadow, nullptr);
        const auto* patch = shadow->get_component<Billboard>();
        ASSERT_NE(patch, nullptr);
        EXPECT_EQ(patch->facing, BillboardFacing::forward);
        EXPECT_GT(glm::dot(shadow->forward(), kUp), 0.999f) << "facing up, lying flat";
        EXPECT_NEAR(shadow->position().y - s->position().y, 0.f, 0.05f) << "on the ground";
        EXPECT_FALSE(patch->additive) << "it darkens";
    }
}

TEST_F(SoldierBodies, EachKindWearsAUniformOfItsOwn) {
    ASSERT_EQ(kinds_.size(), std::size(kKinds));
    for (size_t i = 0; i < kinds_.size(); ++i) {
        const std::vector<Vec3> a = uniform_of(*kinds_[i]);
        for (const Vec3& c : a) EXPECT_GE(c.x, 0.f) << kKinds[i] << " has an undrawn part";
        for (size_t j = i + 1; j < kinds_.size(); ++j) {
            const std::vector<Vec3> b = uniform_of(*kinds_[j]);
            float gap = 0.f;
            for (size_t k = 0; k < a.size(); ++k) gap += glm::length(a[k] - b[k]);
            EXPECT_GT(gap, kUniformGap) << kKinds[i] << " and " << kKinds[j];
        }
        // The shirt and the trousers are of two cloths, not one colour from head to boot.
        EXPECT_GT(glm::length(a[0] - a[1]), 0.02f) << kKinds[i];
    }
}

}  // namespace
}  // namespace sp::test
