// The shipped soldiers' motions: the legs walk and run with the ground, an idle soldier stands
// on its feet, the hands keep the rifle, nothing the game aims at or fires from moves, and a
// dead soldier falls, lies on the ground and is gone in its time.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ai/freeze.h"
#include "ai/soldier_behaviour.h"
#include "ai/soldier_motion.h"
#include "combat/zones.h"
#include "content_fixture.h"
#include "core/scene_loader.h"
#include "platform/animation/animation.h"
#include "platform/physics/physics.h"

namespace sp::test {
namespace {

constexpr float kHandReach = 0.1f;  // how far from the rifle's line a holding hand may be
constexpr float kSampleStep = 0.01f;

bool has_collider(const GameObject& o) {
    if (o.get_component<Collider>()) return true;
    return std::any_of(o.children().begin(), o.children().end(),
                       [](const GameObject* c) { return has_collider(*c); });
}

class SoldierMotions : public ::testing::Test {
protected:
    void SetUp() override {
        game_.start_mission(0, 0);
        templates_ = shipped_templates(game_.rt(),
                                       {"enemy_rifleman", "soldier_motions", "fx_death_rifleman"});
        ASSERT_EQ(templates_.size(), 3u);
        motions_ = templates_[1]->get_component<Animation>();
        ASSERT_NE(motions_, nullptr);
        // A soldier placed away from everything, turned, so its frame is not the world's.
        soldier_ = &game_.rt().spawn(*templates_[0], Vec3(200, 0, 200), euler(Vec3(0, 40, 0)));
        player_.bind(*soldier_, motions_->clips, "test");
    }

    const GameObject& part(const char* name) {
        const GameObject* p = find_part(*soldier_, name);
        EXPECT_NE(p, nullptr) << name;
        return p ? *p : *soldier_;
    }
    // A part's place in the soldier's own frame.
    Vec3 local_at(const char* name) {
        return glm::inverse(soldier_->rotation()) * (part(name).position() - soldier_->position());
    }

    int clip_index(const char* name) {
        const AnimationClipData* c = motions_->find_clip(name);
        EXPECT_NE(c, nullptr) << name;
        return c ? static_cast<int>(c - motions_->clips.data()) : 0;
    }

    // Plays `clip` from its start and calls `look(t)` every sample step over `seconds`.
    template <class F>
    void play(const char* clip, float seconds, F&& look) {
        const int i = clip_index(clip);
        player_.play(i, motions_->clips[static_cast<size_t>(i)].wrap, ++frame_);
        look(0.f);
        for (float t = kSampleStep; t <= seconds + 1e-4f; t += kSampleStep) {
            player_.advance(kSampleStep, ++frame_);
            look(t);
        }
    }

    float length_of(const char* clip) { return motions_->find_clip(clip)->length; }

    ShippedContent game_{3};
    std::vector<const GameObject*> templates_;
    const Animation* motions_ = nullptr;
    GameObject* soldier_ = nullptr;
    ClipPlayer player_;
    uint64_t frame_ = 1000;
};

TEST_F(SoldierMotions, FeetMoveWithTheGroundEveryWayItGoesAndStandStillAtEase) {
    const auto* motion = soldier_->get_component<SoldierMotion>();
    ASSERT_NE(motion, nullptr);
    struct Gait {
        const char* clip;
        float pace;
        Vec3 way;  // where it goes, in its own frame
    };
    const Vec3 ahead(0, 0, 1), right(1, 0, 0);
    for (const Gait& g :
         {Gait{"walk", motion->walk_pace, ahead}, Gait{"walk_back", motion->walk_pace, -ahead},
          Gait{"walk_right", motion->walk_pace, right},
          Gait{"walk_left", motion->walk_pace, -right}, Gait{"run", motion->run_pace, ahead},
          Gait{"run_back", motion->run_pace, -ahead}, Gait{"run_right", motion->run_pace, right},
          Gait{"run_left", motion->run_pace, -right}}) {
        SCOPED_TRACE(g.clip);
        float low = 1e9f, high = -1e9f, lowest = 1e9f, closest = 1e9f;
        std::vector<Vec3> foot;
        play(g.clip, length_of(g.clip), [&](float) {
            foot.push_back(local_at("FootL"));
            const float along = glm::dot(foot.back(), g.way);
            low = std::min(low, along);
            high = std::max(high, along);
            lowest = std::min(lowest, foot.back().y);
            closest = std::min(closest, local_at("FootR").x - foot.back().x);
        });
        EXPECT_GT(high - low, 0.2f) << "the leg swings from the hip";
        EXPECT_LT(lowest, 0.08f) << "the boot comes down to the ground";
        EXPECT_GT(closest, 0.f) << "the legs never cross";
        // On the ground the boot goes back at the cycle's pace: it does not slide.
        int planted = 0;
        for (size_t i = 1; i < foot.size(); ++i) {
            if (foot[i].y > lowest + 0.002f || foot[i - 1].y > lowest + 0.002f) continue;
            ++planted;
            EXPECT_NEAR(glm::dot(foot[i - 1] - foot[i], g.way) / kSampleStep, g.pace,
                        0.25f * g.pace)
                << "at " << static_cast<float>(i) * kSampleStep << " s";
        }
        EXPECT_GT(planted, 5);
        // The knee bends on the way.
        float bend = 0.f;
        play(g.clip, length_of(g.clip), [&](float) {
            bend = std::max(bend, glm::degrees(glm::angle(part("ShinL").local_rotation())));
        });
        EXPECT_GT(bend, 20.f);
    }
    // At ease the body breathes and the feet stay where they stand.
    Vec3 rest(0.f);
    Quat chest = identity_rotation();
    float moved = 0.f, breath = 0.f;
    play("idle", length_of("idle"), [&](float t) {
        if (t == 0.f) {
            rest = local_at("FootL");
            chest = part("Torso").local_rotation();
        }
        moved = std::max(moved, glm::distance(local_at("FootL"), rest));
        breath = std::max(
            breath, glm::degrees(glm::angle(glm::inverse(chest) * part("Torso").local_rotation())));
    });
    EXPECT_LT(moved, 0.01f);
    EXPECT_GT(breath, 0.5f);
}

TEST_F(SoldierMotions, NoMotionMovesTheZonesOrTheMuzzleAndTheHandsKeepTheRifle) {
    const GameObject& head = part("Body");  // the head zone
    const GameObject& muzzle = part("Muzzle");
    const Vec3 head_at = head.position(), muzzle_at = muzzle.position();
    const Vec3 body_at = soldier_->position();
    const auto* ball = head.get_component<SphereCollider>();
    ASSERT_NE(ball, nullptr);
    const float head_radius = ball->radius;
    for (int m = 0; m < kMotionCount; ++m) {
        const char* clip = to_string(static_cast<Motion>(m));
        SCOPED_TRACE(clip);
        play(clip, length_of(clip), [&](float t) {
            EXPECT_EQ(head.position(), head_at) << t;
            EXPECT_EQ(muzzle.position(), muzzle_at) << t;
            EXPECT_EQ(soldier_->position(), body_at) << t;
            for (const char* hand : {"HandL", "HandR"})
                EXPECT_LT(distance_to_segment(part(hand).position(), part("Stock").position(),
                                              part("Flash").position()),
                          kHandReach)
                    << hand << " at " << t;
            // The drawn head stays inside the zone that stands for it, crouched too: a head
            // that shows can be hit, and no head shot lands where none shows.
            EXPECT_LT(glm::distance(part("Head").position(), head_at), head_radius) << t;
            // The drawn rifle stays about where the shots leave from.
            EXPECT_LT(glm::distance(part("Flash").position(), muzzle_at), 0.3f) << t;
        });
    }
}

TEST_F(SoldierMotions, ADeadSoldierFallsFromItsPoseToLieOnTheGroundAndIsGoneInItsTime) {
    // Killed while crouched in cover.
    play("crouch", 0.5f, [](float) {});
    const Vec3 crouched = part("Hips").local_position();
    soldier_->get_component<Health>()->ReduceHealth(1000);
    GameObject* fallen = nullptr;
    for (GameObject* g : game_.rt().roots())
        if (!g->is_template() && g->name() == "Fallen rifleman") fallen = g;
    ASSERT_NE(fallen, nullptr);
    const ObjRef ref = fallen->ref();
    EXPECT_FALSE(has_collider(*fallen)) << "nothing of the game's to hit";
    EXPECT_EQ(fallen->get_component_in_children<SoldierBehaviour>(true), nullptr);
    EXPECT_LT(glm::distance(fallen->position(), soldier_->position()), 1e-4f);
    const GameObject* hips = find_part(*fallen, "Hips");
    ASSERT_NE(hips, nullptr);
    EXPECT_EQ(hips->local_position(), crouched) << "it starts as the soldier was";
    game_.rt().run_seconds(1.5);
    ASSERT_NE(ref.get(), nullptr);
    const float ground = fallen->position().y;
    EXPECT_LT(std::abs((hips->rotation() * kUp).y), 0.2f) << "lying";
    EXPECT_LT(hips->position().y - ground, 0.25f) << "on the ground";
    EXPECT_GT(hips->position().y - ground, 0.05f) << "not in it yet";
    game_.rt().run_seconds(3.8);
    EXPECT_EQ(ref.get(), nullptr) << "removed";
}

TEST_F(SoldierMotions, SoldiersOfAMissionMoveTheirBodiesAndAFrozenOneHoldsStill) {
    const std::vector<SoldierBehaviour*> soldiers = game_.active_components<SoldierBehaviour>();
    ASSERT_GT(soldiers.size(), 1u);
    const auto pose_of = [](const SoldierBehaviour* s) {
        std::vector<Quat> parts;
        for (const char* name : {"Torso", "LegL", "ArmR"})
            parts.push_back(find_part(s->object(), name)->local_rotation());
        return parts;
    };
    const auto turned = [](const std::vector<Quat>& a, const std::vector<Quat>& b) {
        float most = 0.f;
        for (size_t i = 0; i < a.size(); ++i)
            most = std::max(most, glm::degrees(glm::angle(glm::inverse(a[i]) * b[i])));
        return most;
    };
    game_.rt().run_seconds(0.5);
    freeze_soldier(soldiers.front()->object());
    std::vector<std::vector<Quat>> before;
    for (const SoldierBehaviour* s : soldiers) before.push_back(pose_of(s));
    game_.rt().run_seconds(1.0);
    EXPECT_LT(turned(before.front(), pose_of(soldiers.front())), 1e-3f) << "frozen";
    for (size_t i = 1; i < soldiers.size(); ++i) {
        // An aiming soldier only leans into its rifle a little; every other motion shows.
        const auto* motion = soldiers[i]->get_component<SoldierMotion>();
        ASSERT_NE(motion, nullptr);
        EXPECT_GT(turned(before[i], pose_of(soldiers[i])),
                  motion->motion() == Motion::aim ? 0.005f : 0.3f)
            << soldiers[i]->object().name() << " " << to_string(motion->motion());
    }
}

}  // namespace
}  // namespace sp::test
