// The shipped blasts as a player sees them, over stepped time: a bright core at once that
// cools, chunks thrown out that fall, smoke risen above the blast later and a scorch on the
// ground, both left behind by the blast's own object; the kick they give the player's view, which the final shot's camera never takes;
// and the player's own shots throwing up what they strike without touching the game's
// random numbers.

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "combat/weapon.h"
#include "combat/zones.h"
#include "content_fixture.h"
#include "platform/camera.h"
#include "platform/render/effects.h"
#include "platform/render/view_shake.h"

namespace sp::test {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// The shipped blasts: the player's rocket, grenade or barrel, and an enemy's grenade.
constexpr const char* kBlasts[] = {"fx_explosion", "fx_grenade_blast"};

float brightness(Vec4 c) { return (c.r + c.g + c.b) / 3.f; }

class ShippedBlasts : public ::testing::Test {
protected:
    void SetUp() override {
        game_.start_mission(0, 0);
        templates_ = shipped_templates(rt(), {std::begin(kBlasts), std::end(kBlasts)});
        ASSERT_EQ(templates_.size(), std::size(kBlasts));
        main_ = camera("Main camera");
        action_ = camera("Action camera");
        ASSERT_NE(main_, nullptr);
        ASSERT_NE(action_, nullptr);
    }

    Runtime& rt() { return game_.rt(); }

    Camera* camera(const char* name) {
        GameObject* g = rt().find_by_name(name, true);
        return g ? g->get_component<Camera>() : nullptr;
    }

    void run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += kFrame) rt().step_frame(kFrame);
    }

    // The blast's bursts of one kind: the fireball swells and adds light, the smoke covers in
    // puffs, the chunks are plain dark squares.
    static std::vector<const ParticleBurst*> bursts(const GameObject& blast, bool additive,
                                                    const char* texture, bool grows) {
        std::vector<const ParticleBurst*> out;
        for (const ParticleBurst* b : blast.get_components<ParticleBurst>())
            if (b->additive == additive && b->texture.name == texture && (b->growth > 1.f) == grows)
                out.push_back(b);
        return out;
    }

    // The largest turn of the player's view over the next few frames, in degrees.
    float view_turn_over_frames(const Camera& cam, int frames) {
        float most = 0.f;
        for (int i = 0; i < frames; ++i) {
            most = std::max(most, glm::degrees(glm::angle(view_shake_turn(rt(), cam))));
            rt().step_frame(kFrame);
        }
        return most;
    }

    ShippedContent game_{3};
    std::vector<const GameObject*> templates_;
    Camera* main_ = nullptr;
    Camera* action_ = nullptr;
};

TEST_F(ShippedBlasts, ACoreFlaresAndCoolsSmokeRisesAndThinsAndAScorchOutlastsTheBlast) {
    for (size_t i = 0; i < templates_.size(); ++i) {
        SCOPED_TRACE(kBlasts[i]);
        // On the ground a little ahead of the player, where missions start on open ground.
        const Vec3 at = rt().find_by_name("Player", true)->position() + Vec3(0.f, 0.f, 6.f);
        GameObject& blast = rt().spawn(*templates_[i], at, identity_rotation());
        const ObjRef blast_ref = blast.ref();
        const auto fire = bursts(blast, true, "soft_dot", true);
        ASSERT_EQ(fire.size(), 1u);

        // At once: a white-hot core metres across at the blast, and a flash over it.
        run(0.05);
        ASSERT_FALSE(fire[0]->particles().empty());
        float early = 0.f;
        for (const Particle& p : fire[0]->particles()) {
            EXPECT_LT(glm::length(p.position - at), 1.5f);
            EXPECT_GT(fire[0]->size_of(p), 1.f);
            early = std::max(early, brightness(fire[0]->colour_of(p)) * fire[0]->colour_of(p).a);
        }
        EXPECT_GT(early, 0.7f);
        float flash = 0.f;
        for (const Billboard* b : blast.get_components<Billboard>())
            if (b->additive) flash = std::max(flash, b->alpha());
        EXPECT_GT(flash, 0.4f);
        // What the blast leaves is out already, where it went off.
        GameObject* remains = rt().find_by_name("Blast remains");
        ASSERT_NE(remains, nullptr);
        EXPECT_LT(glm::length(remains->position() - at), 1e-3f);
        const ObjRef remains_ref = remains->ref();
        const auto smoke = bursts(*remains, false, "smoke_puff", true);
        ASSERT_EQ(smoke.size(), 1u);

        // A third of a second on: the core has swollen, cooled and dimmed; the flash is over.
        run(0.3);
        float cooled = 0.f;
        for (const Particle& p : fire[0]->particles())
            cooled = std::max(cooled, brightness(fire[0]->colour_of(p)) * fire[0]->colour_of(p).a);
        EXPECT_LT(cooled, 0.5f * early);
        for (const Billboard* b : blast.get_components<Billboard>())
            if (b->additive) {
                EXPECT_EQ(b->alpha(), 0.f);
            }
        run(0.3);
        EXPECT_TRUE(fire[0]->particles().empty());

        // Seconds on: the blast itself has gone; its smoke has risen above it, swollen and
        // thinned, and the ground below is scorched.
        run(2.55);
        EXPECT_EQ(blast_ref.get(), nullptr);
        ASSERT_EQ(remains_ref.get(), remains);
        ASSERT_FALSE(smoke[0]->particles().empty());
        float rise = 0.f;
        for (const Particle& p : smoke[0]->particles()) {
            rise += (p.position.y - at.y) / static_cast<float>(smoke[0]->particles().size());
            EXPECT_LT(smoke[0]->colour_of(p).a, 0.5f * smoke[0]->colour_start.a);
            EXPECT_GT(smoke[0]->size_of(p), 2.f * smoke[0]->size);
        }
        EXPECT_GT(rise, 1.f);
        bool scorched = false;
        for (const Billboard* b : remains->get_components<Billboard>()) {
            if (b->facing != BillboardFacing::ground) continue;
            scorched = b->shown() && b->alpha() > 0.5f;
            EXPECT_NEAR(b->ground_point().y, at.y, 0.5f);
        }
        EXPECT_TRUE(scorched);
        rt().destroy(*remains);
        run(0.1);
    }
}

// The chunks are drawn particles, not bodies: each flies as a throw under gravity alone.
TEST_F(ShippedBlasts, ChunksAreThrownUpAndFallUnderGravity) {
    for (size_t i = 0; i < templates_.size(); ++i) {
        SCOPED_TRACE(kBlasts[i]);
        const Vec3 at = rt().find_by_name("Player", true)->position() + Vec3(0.f, 0.f, 6.f);
        GameObject& blast = rt().spawn(*templates_[i], at, identity_rotation());
        const ParticleBurst& chunks = *bursts(blast, false, "", false).at(0);
        const std::vector<Particle> thrown = chunks.particles();
        ASSERT_GE(thrown.size(), 8u);
        for (const Particle& p : thrown) EXPECT_GT(p.velocity.y, 1.f);
        const float before = rt().time().time();
        run(1.2);
        ASSERT_EQ(chunks.particles().size(), thrown.size());
        const float g = 9.81f, s = rt().time().time() - before;
        for (size_t k = 0; k < thrown.size(); ++k) {
            const Particle& now = chunks.particles()[k];
            // Coming down by now, each where a throw under gravity alone puts it.
            EXPECT_LT(now.velocity.y, 0.f);
            EXPECT_NEAR(now.velocity.y, thrown[k].velocity.y - g * s, 1e-2f);
            EXPECT_NEAR(now.position.y, thrown[k].position.y + thrown[k].velocity.y * s - 0.5f * g * s * s,
                        2e-2f);
        }
        rt().destroy(blast);
        run(0.1);
    }
}

TEST_F(ShippedBlasts, ABlastNearThePlayerShakesTheirViewOnlyAndNeverTheFinalShots) {
    EXPECT_TRUE(main_->takes_shakes);
    EXPECT_FALSE(action_->takes_shakes);
    for (size_t i = 0; i < templates_.size(); ++i) {
        SCOPED_TRACE(kBlasts[i]);
        const Vec3 eye = main_->object().position();
        GameObject& near = rt().spawn(*templates_[i], eye + Vec3(0.f, 0.f, 5.f), identity_rotation());
        // The final shot's camera right beside it holds still.
        action_->object().set_position(eye + Vec3(1.f, 0.f, 5.f));
        EXPECT_EQ(glm::angle(view_shake_turn(rt(), *action_)), 0.f);
        EXPECT_GT(view_turn_over_frames(*main_, 8), 0.3f);
        run(0.5);
        EXPECT_EQ(view_turn_over_frames(*main_, 4), 0.f);
        rt().destroy(near);
        rt().spawn(*templates_[i], eye + Vec3(0.f, 0.f, 25.f), identity_rotation());
        EXPECT_EQ(view_turn_over_frames(*main_, 8), 0.f);
        run(0.5);
    }
}

// Every gun that fires shot rays throws up by the surface struck, from bursts that draw on
// the effects' own generator: what the player hits never changes the game's numbers.
TEST_F(ShippedBlasts, ThePlayersShotRaysThrowUpBySurfaceFromTheEffectsOwnGenerator) {
    int guns = 0;
    for (const GameObject* root : rt().roots()) {
        std::vector<const GameObject*> todo{root};
        while (!todo.empty()) {
            const GameObject* g = todo.back();
            todo.pop_back();
            for (const GameObject* c : g->children()) todo.push_back(c);
            const Weapon* w = g->get_component<Weapon>();
            if (!w || w->ammoType != AmmoType::Raycast) continue;
            ++guns;
            SCOPED_TRACE(g->name());
            for (const TemplateRef* fx :
                 {&w->impactEffect, &w->sparksEffect, &w->splintersEffect, &w->mistEffect}) {
                ASSERT_TRUE(*fx);
                const auto shown = fx->get()->get_components<ParticleBurst>();
                ASSERT_FALSE(shown.empty()) << fx->get()->name();
                for (const ParticleBurst* b : shown) EXPECT_TRUE(b->own_random) << fx->get()->name();
            }
        }
    }
    EXPECT_GT(guns, 0);
}

}  // namespace
}  // namespace sp::test
