// Bullets and grenades: what they hit, what counts as a hit on the player, and when they go.

#include <gtest/gtest.h>

#include "ai_fixture.h"
#include "platform/render/effects.h"

namespace sp {
namespace {

using EnemyProjectileTest = test::AiTest;

// A stand-in for the game's hit zones.
class TestHitZone final : public Component, public Damageable {
public:
    int calls = 0;
    int32_t last_amount = 0;
    GameObject* last_source = nullptr;
    // Only records the call. The amount and source overwrite those of an earlier hit, so a test
    // can check how often a zone was hit and by whom last.
    void take_damage(int32_t amount, GameObject* source) override {
        ++calls;
        last_amount = amount;
        last_source = source;
    }
};

// A bullet flying from `from` toward `to`, fired by `shooter` of `side`.
EnemyBullet& shoot(Runtime& rt, const GameObject& templ, Vec3 from, Vec3 to,
                   GameObject* shooter = nullptr, Side side = Side::enemy) {
    // The bullet gets its direction from the rotation it is spawned with. Shooter and side are set
    // on the new copy before any step runs, so the template keeps its own values for the next
    // shot.
    GameObject& b = rt.spawn(templ, from, look_rotation(to - from));
    auto* bullet = b.get_component<EnemyBullet>();
    bullet->shooter = shooter;
    bullet->side = side;
    return *bullet;
}

TEST_F(EnemyProjectileTest, OnlyAnEnemyBulletThatHitsThePlayerCountsAsAPlayerHit) {
    struct Case {
        const char* name;
        bool wall;
        Side side;
        int hits;
    };
    const Case cases[] = {
        {"enemy bullet reaches the player", false, Side::enemy, 1},
        {"enemy bullet stopped by a wall", true, Side::enemy, 0},
        {"ally bullet reaches the player", false, Side::ally, 0},
    };
    floor();
    GameObject& p = player(Vec3(0.f));
    GameObject& wall = block(0, 5, Vec3(4, 3, 0.3f), "wall");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wall.set_active(c.wall);
        player_hits() = 0;
        EnemyBullet& b =
            shoot(rt(), *bullet_, Vec3(0, 1.2f, 15), Vec3(0, 1.2f, 0), nullptr, c.side);
        // The handle is taken while the bullet exists and turns false once the object is gone, so
        // it can be tested after the run; the plain reference b can't.
        ObjRef ref = b.object().ref();
        run(1.0);
        EXPECT_EQ(player_hits(), c.hits);
        EXPECT_FALSE(ref) << "removed at its hit";
    }
    (void)p;
}

TEST_F(EnemyProjectileTest, BulletPassesItsShootersCollidersButCannotTunnel) {
    floor();
    player(Vec3(0.f));
    GameObject& shooter = soldier(Vec3(0, 0, 10));
    // The muzzle sits inside the shooter's capsule; the shot leaves through it.
    EnemyBullet& through = shoot(rt(), *bullet_, Vec3(0, 1.2f, 10.1f), Vec3(0, 1.2f, 0), &shooter);
    run(1.0);
    EXPECT_EQ(player_hits(), 1);
    EXPECT_EQ(shooter.get_component<SoldierHealth>()->hits_taken(), 0);
    (void)through;

    // Far faster than a thin wall is thick per step: the step's ray still meets it.
    player_hits() = 0;
    block(0, 5, Vec3(4, 3, 0.02f), "thin wall");
    EnemyBullet& fast = shoot(rt(), *bullet_, Vec3(0, 1.2f, 9), Vec3(0, 1.2f, 0));
    // In 0.02 s it covers 8 m: the first step goes from z = 9 to z = 1, past the 2 cm wall at z =
    // 5. Comparing only the end points would miss the wall, and the player would be hit.
    fast.speed = 400.f;  // 8 m per step
    run(1.0);
    EXPECT_EQ(player_hits(), 0);
}

TEST_F(EnemyProjectileTest, BulletMissingEverythingIsRemovedAfterItsLife) {
    floor();
    // Aimed upward over an otherwise empty floor, so that only the life limit can remove it.
    EnemyBullet& b = shoot(rt(), *bullet_, Vec3(0, 5, 0), Vec3(0, 50, 100));
    b.max_life = 0.5f;
    ObjRef ref = b.object().ref();
    const Vec3 start = b.object().position();
    run(0.3);
    ASSERT_TRUE(ref);
    // The tolerance is the distance flown in 0.05 s, or two and a half steps, so a step more or
    // less doesn't matter.
    EXPECT_NEAR(glm::length(ref->position() - start), b.speed * 0.3f, b.speed * 0.05f)
        << "moves by speed each step";
    run(0.3);
    EXPECT_FALSE(ref);
    EXPECT_EQ(player_hits(), 0);
}

TEST_F(EnemyProjectileTest, AllyBulletsReachHitZonesEnemyBulletsDoNot) {
    floor();
    GameObject& p = player(Vec3(0.f));
    auto& player_zone = p.add_component<TestHitZone>();
    GameObject& ally = soldier(Vec3(5, 0, 0), Side::ally, "ally");
    GameObject& enemy = soldier(Vec3(5, 0, 20), Side::enemy, "enemy");
    // The game's hit zone: a child collider of the enemy with its Damageable.
    GameObject& zone = rt().create_object("head zone", &enemy);
    zone.set_local_position(Vec3(0, 1.2f, 0));
    // The zone is centred at 1.2 m and is 0.6 m tall, so it spans 0.9 to 1.5 m and the ally's shot
    // at 1.3 m flies into it.
    zone.add_component<BoxCollider>().size = Vec3(0.8f, 0.6f, 0.8f);
    auto& enemy_zone = zone.add_component<TestHitZone>();

    shoot(rt(), *bullet_, Vec3(5, 1.3f, 1), Vec3(5, 1.3f, 20), &ally, Side::ally);
    shoot(rt(), *bullet_, Vec3(0, 1.2f, 15), Vec3(0, 1.2f, 0), &enemy, Side::enemy);
    run(1.0);
    EXPECT_EQ(enemy_zone.calls, 1);
    EXPECT_EQ(enemy_zone.last_source, &ally);
    EXPECT_EQ(enemy_zone.last_amount, 20);
    EXPECT_EQ(player_zone.calls, 0) << "enemy shots reach the player as hits only";
    EXPECT_EQ(player_hits(), 1);
    // The one ally bullet shows up in two places: in the zone, with its amount and source, and in
    // the soldier's own health as one hit.
    EXPECT_EQ(enemy.get_component<SoldierHealth>()->hits_taken(), 1);
}

TEST_F(EnemyProjectileTest, BulletOfOneSideSparesItsOwnSide) {
    floor();
    GameObject& a = soldier(Vec3(0, 0, 0), Side::enemy, "a");
    GameObject& b = soldier(Vec3(0, 0, 10), Side::enemy, "b");
    shoot(rt(), *bullet_, Vec3(0, 1.2f, 1), Vec3(0, 1.2f, 10), &a, Side::enemy);
    run(1.0);
    EXPECT_EQ(b.get_component<SoldierHealth>()->hits_taken(), 0);
    EXPECT_FLOAT_EQ(b.get_component<SoldierHealth>()->health, 100.f);
    EXPECT_EQ(count_bullets(), 0) << "stopped by the body all the same";
}

TEST_F(EnemyProjectileTest, BulletSpawnsItsImpactEffectAtTheHitPoint) {
    floor();
    block(0, 5, Vec3(4, 3, 1), "wall");
    auto& templ = rt().create_template("Spark");
    // Set on the template before the shot, because the bullet is a copy made from it when it
    // spawns.
    bullet_->get_component<EnemyBullet>()->impact_effect.root = templ.ref();
    shoot(rt(), *bullet_, Vec3(0, 1.2f, 12), Vec3(0, 1.2f, 0));
    run(1.0);
    GameObject* spark = rt().find_by_name("Spark");
    ASSERT_NE(spark, nullptr);
    // The wall is 1 m deep around z = 5 and the bullet comes from +z, so it meets the face at 5.5.
    EXPECT_NEAR(spark->position().z, 5.5f, 1e-3f);
    EXPECT_NEAR(spark->position().y, 1.2f, 1e-3f);
}

TEST_F(EnemyProjectileTest, GrenadeWithAnEffectCountsAsAHitWhereverThePlayerIs) {
    struct Case {
        const char* name;
        bool effect;
        Side side;
        int hits;
    };
    const Case cases[] = {
        {"enemy grenade with an effect", true, Side::enemy, 1},
        {"enemy grenade without an effect", false, Side::enemy, 0},
        {"ally grenade with an effect", true, Side::ally, 0},
    };
    // Reaches 200 m each way, so the player at z = -150 still stands on it.
    floor(400.f);
    player(Vec3(0, 0, -150));  // far out of any blast
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player_hits() = 0;
        // Spawned at 0.1 m, the collider's radius, so it starts out touching the floor instead of
        // falling.
        GameObject& g = rt().spawn(*grenade_, Vec3(0, 0.1f, 0), euler(0, 30, 0));
        auto* eg = g.get_component<EnemyGrenade>();
        eg->fuse = 1.f;
        eg->side = c.side;
        eg->explosion_effect.root = c.effect ? effect_->ref() : ObjRef();
        ObjRef ref = g.ref();
        run(0.9);
        EXPECT_TRUE(ref) << "still on its fuse";
        EXPECT_EQ(player_hits(), 0);
        const Vec3 at = ref->position();
        // Takes the clock from 0.9 s to 1.1 s, across the 1 s fuse.
        run(0.2);
        EXPECT_FALSE(ref) << "removed at detonation";
        EXPECT_EQ(player_hits(), c.hits);
        GameObject* fx = rt().find_by_name("Explosion");
        EXPECT_EQ(fx != nullptr, c.effect);
        if (fx) {
            EXPECT_LT(glm::length(fx->position() - at), 0.05f);
            // Clears the effect, and the step lets the removal take place, so the next case's
            // search by name can't find this one.
            rt().destroy(*fx);
            run(0.02);
        }
    }
}

TEST_F(EnemyProjectileTest, GunThrowsGrenadesOnAnArcToThePoint) {
    floor();
    GameObject& s = soldier(Vec3(0, 0, 0));
    auto* gun = s.get_component<SoldierGun>();
    gun->grenade.root = grenade_->ref();
    // The loop below watches for at most 200 steps, or 4 s, so a 5 s fuse keeps the grenade from
    // going off in mid-flight.
    grenade_->get_component<EnemyGrenade>()->fuse = 5.f;
    bake();
    for (const float range : {8.f, 15.f, 22.f}) {
        SCOPED_TRACE(range);
        const Vec3 target(0, 0, -range);
        ASSERT_TRUE(gun->throw_grenade(target));
        GameObject* g = nullptr;
        // The template carries the same component, so it has to be skipped, as does anything
        // already waiting to be removed. What is left is the grenade just thrown, since each round
        // destroys its own.
        for (GameObject* r : rt().roots())
            if (!r->is_template() && r->get_component<EnemyGrenade>() && !r->removal_pending())
                g = r;
        ASSERT_NE(g, nullptr);
        ObjRef ref = g->ref();
        const float release = g->position().y;
        float peak = release;
        // Until it first comes down near the floor.
        for (int i = 0; i < 200 && ref && ref->position().y > 0.2f; ++i) {
            run(0.02);
            peak = std::max(peak, ref->position().y);
        }
        ASSERT_TRUE(ref);
        EXPECT_LT(glm::length(Vec3(ref->position().x, 0, ref->position().z) - target), 1.5f);
        EXPECT_GT(peak, release + 0.3f) << "an arc: it rises before it falls";
        rt().destroy(*ref);
        run(0.02);
    }
}

TEST_F(EnemyProjectileTest, GunFiresAtItsRateAndNotWhenSwitchedOff) {
    floor();
    GameObject& s = soldier(Vec3(0, 0, 0));
    auto* gun = s.get_component<SoldierGun>();
    s.get_component<SoldierBehaviour>()->set_enabled(false);  // only the gun here
    gun->fire_rate = 0.1f;
    run(0.02);
    EXPECT_TRUE(gun->fire_at(Vec3(0, 1, -10)));
    EXPECT_FALSE(gun->fire_at(Vec3(0, 1, -10))) << "too soon";
    run(0.1);
    EXPECT_TRUE(gun->fire_at(Vec3(0, 1, -10)));
    EXPECT_EQ(gun->shots_fired(), 2);
    EXPECT_EQ(count_bullets(), 2);
    // Waits out the 0.1 s firing interval first, so the refused shot below comes from the switch
    // and not from the rate limit.
    run(0.1);
    gun->set_enabled(false);
    EXPECT_FALSE(gun->fire_at(Vec3(0, 1, -10)));
    EXPECT_FALSE(gun->throw_grenade(Vec3(0, 0, -10)));
    EXPECT_EQ(gun->shots_fired(), 2);
}

// The flash is an object of the gun switched on again at each shot: its fade starts over,
// and the shot adds no object but its bullet.
TEST_F(EnemyProjectileTest, EachShotShowsTheGunsOwnFlashAgain) {
    floor();
    GameObject& s = soldier(Vec3(0, 0, 0));
    s.get_component<SoldierBehaviour>()->set_enabled(false);
    auto* gun = s.get_component<SoldierGun>();
    GameObject& flash = rt().create_object("flash");
    flash.set_parent(&s, false);
    flash.set_active(false);
    auto& look = flash.add_component<Billboard>();
    look.fade_time = 0.06f;
    gun->flash = flash.ref();
    run(0.02);
    const size_t roots = rt().roots().size();
    ASSERT_TRUE(gun->fire_at(Vec3(0, 1, -10)));
    EXPECT_TRUE(flash.active_self());
    EXPECT_FLOAT_EQ(look.alpha(), 1.f);
    run(0.1);
    EXPECT_EQ(look.alpha(), 0.f) << "faded before the next shot";
    ASSERT_TRUE(gun->fire_at(Vec3(0, 1, -10)));
    EXPECT_FLOAT_EQ(look.alpha(), 1.f) << "shown again";
    EXPECT_EQ(rt().roots().size(), roots + 2) << "two bullets, no other object";
}

TEST_F(EnemyProjectileTest, GunSpreadStaysWithinItsCone) {
    floor();
    GameObject& s = soldier(Vec3(0, 0, 0));
    s.get_component<SoldierBehaviour>()->set_enabled(false);
    auto* gun = s.get_component<SoldierGun>();
    gun->spread = 3.f;
    gun->fire_rate = 0.f;
    const Vec3 aim(0, 1.6f, -20);
    float widest = 0.f;
    for (int i = 0; i < 200; ++i) {
        const Vec3 from = gun->muzzle_position();
        ASSERT_TRUE(gun->fire_at(aim));
        for (GameObject* r : rt().roots()) {
            auto* b = r->get_component<EnemyBullet>();
            if (!b || r->is_template() || r->removal_pending()) continue;
            const float cosine = glm::dot(r->forward(), glm::normalize(aim - from));
            // Rounding can push the dot product of two unit vectors slightly above 1, where acos
            // gives NaN; the clamp prevents that.
            widest = std::max(widest, glm::degrees(std::acos(std::min(1.f, cosine))));
            // Removed at once, so the next pass measures only the new bullet.
            rt().destroy(*r);
        }
        run(0.02);
    }
    // The extra 0.01 degrees absorbs float error. The lower bound needs many samples: one shot
    // could fall near the middle, but over 200 the widest should pass 2 of the 3 degrees.
    EXPECT_LE(widest, 3.01f);
    EXPECT_GT(widest, 2.f) << "the cone is used, not a straight line";
}

}  // namespace
}  // namespace sp
