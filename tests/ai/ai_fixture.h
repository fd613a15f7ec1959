#pragma once
// A small level for the soldiers: physics, navigation, a floor, walls and boxes, a player
// capsule tagged "Player", soldier and projectile templates, and a count of player hits.

#include <memory>
#include <optional>
#include <vector>

#include "ai/cover_finder.h"
#include "ai/hits.h"
#include "ai/register.h"
#include "ai/soldier_behaviour.h"
#include "ai/soldier_gun.h"
#include "ai/soldier_health.h"
#include "ai/squad.h"
#include "core/runtime.h"
#include "physics_fixture.h"
#include "platform/nav/navigation.h"
#include "soldiers.h"

namespace sp::test {

class AiTest : public PhysicsTest {
protected:
    AiTest() {
        register_nav_components();
        register_ai_components();
        nav_ = &rt().add_service(std::make_unique<NavigationWorld>());
        player_hits() = 0;
        combat_events::set_player_hit_handler([](Vec3) { ++player_hits(); });

        bullet_ = &rt().create_template("Bullet");
        bullet_->add_component<EnemyBullet>();
        effect_ = &rt().create_template("Explosion");
        grenade_ = &rt().create_template("Grenade");
        grenade_->add_component<SphereCollider>().radius = 0.1f;
        grenade_->add_component<Rigidbody>().mass = 0.4f;
        grenade_->add_component<EnemyGrenade>();
    }
    ~AiTest() override { combat_events::set_player_hit_handler(nullptr); }

    static int& player_hits() {
        static int hits = 0;
        return hits;
    }

    NavigationWorld& nav() { return *nav_; }

    // A floor whose top is at y = 0.
    GameObject& floor(float size = 80.f) {
        return box(Vec3(0, -0.5f, 0), Vec3(size, 1.f, size), "floor");
    }
    // A box standing on the floor, centred at (x, z).
    GameObject& block(float x, float z, Vec3 size, const char* name = "block") {
        return box(Vec3(x, size.y * 0.5f, z), size, name);
    }

    // The player, feet at `feet`.
    GameObject& player(Vec3 feet) { return add_player(rt(), feet); }

    // A soldier with every part, feet at `feet`, facing -z (toward a player near the origin
    // when placed at positive z).
    GameObject& soldier(Vec3 feet, Side side = Side::enemy, const char* name = "soldier") {
        return add_soldier(rt(), feet, *bullet_, {.side = side, .name = name, .yaw = 180.f});
    }

    // Builds the navigation mesh now (the world would on its next step).
    void bake() { ASSERT_TRUE(nav().rebuild(rt())); }

    void run(double seconds) { rt().run_seconds(seconds, GameTime::kFixedStep); }

    // Runs until the behaviour is in `state` (and `phase`, when given); false on timeout.
    bool run_until(const SoldierBehaviour& b, SoldierState state, double limit,
                   std::optional<CoverPhase> phase = std::nullopt) {
        for (double waited = 0; waited < limit; waited += GameTime::kFixedStep) {
            if (b.state() == state && (!phase || b.cover_phase() == *phase)) return true;
            run(GameTime::kFixedStep);
        }
        return false;
    }

    int count_bullets() {
        int n = 0;
        for (GameObject* g : rt().roots())
            if (!g->is_template() && !g->removal_pending() && g->get_component<EnemyBullet>()) ++n;
        return n;
    }

    GameObject* bullet_ = nullptr;
    GameObject* grenade_ = nullptr;
    GameObject* effect_ = nullptr;

private:
    NavigationWorld* nav_ = nullptr;
};

}  // namespace sp::test
