// Hit zones: hit points, the single death, the kill written into the match record, the coins
// paid and what each zone removes.

#include "combat/zones.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/hits.h"
#include "ai/register.h"
#include "ai/soldier_gun.h"
#include "combat_fixture.h"

namespace sp {
namespace {

using test::near_vec;
using test::same_rotation;

// A placement away from the origin with a 70 degree turn, so checks on where effects appear cannot
// pass by accident with default position and rotation.
const Vec3 kEnemyAt(3, 0, 4);
const Quat kEnemyFacing = euler(0, 70, 0);

// Shared setup for the zone tests. The constructor makes the effect templates first, because
// enemy() hands out references to them. Spawned effects are later counted and found by their
// template's name, so those names must stay distinct.
class ZoneTest : public test::CombatTest {
protected:
    ZoneTest() {
        death_fx_ = &marker_template("DeathFx");
        for (int i = 0; i < 3; ++i)
            coin_fx_.push_back(&marker_template("Coins" + std::to_string(i)));
    }

    // An enemy as the scenes build one: the body zone on the top object, the head zone on a
    // child of it, each with its own collider.
    struct Enemy {
        // These raw pointers are good while the enemy exists. A frame() after a death removes the
        // object, so a test of removal takes an ObjRef beforehand instead of reading through them.
        GameObject* root;
        Health* body;
        HeadShot* head;
    };
    Enemy enemy(Vec3 at = kEnemyAt) {
        GameObject& root = rt().create_object("enemy");
        root.set_position_and_rotation(at, kEnemyFacing);
        root.add_component<BoxCollider>().size = Vec3(0.8f, 1.6f, 0.5f);
        // HP is left at its default of 100, and the damage figures in the tests are worked out
        // from that.
        Health& body = root.add_component<Health>();
        body.destroyEffect = ref_to(*death_fx_);
        for (GameObject* c : coin_fx_) body.coinseffects.push_back(ref_to(*c));
        GameObject& head_obj = rt().create_object("head", &root);
        head_obj.set_local_position(Vec3(0, 1.2f, 0));
        head_obj.add_component<SphereCollider>().radius = 0.2f;
        HeadShot& head = head_obj.add_component<HeadShot>();
        head.destroyEffect = ref_to(*death_fx_);
        return {&root, &body, &head};
    }

    // Sums over all coin templates, since a body death picks one at random. One death therefore
    // gives 1 whichever entry was picked.
    int coin_effects() const {
        int n = 0;
        for (GameObject* c : coin_fx_) n += count(c->name());
        return n;
    }

    GameObject* death_fx_;
    std::vector<GameObject*> coin_fx_;
};

TEST_F(ZoneTest, SceneDataNamesAndDefaults) {
    struct Case {
        const char* type;
        // Compared as a whole vector, so a reordered field fails just like a missing one.
        std::vector<std::string> fields;  // scene data fields, in order
    };
    const Case cases[] = {
        {"Health", {"HP", "destroyEffect", "coinseffects"}},
        {"HeadShot", {"HP", "destroyEffect"}},
        {"Exp", {"HP", "destroyEffect"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Stops the test here if the type is not registered, before its fields are asked for.
        ASSERT_NE(TypeRegistry::global().find(c.type), nullptr);
        EXPECT_EQ(test::scene_fields(c.type), c.fields);
    }
    EXPECT_EQ(Health().HP, 100);
    // dead is absent from the field lists above: it is run state that starts false, not something
    // a scene sets.
    EXPECT_FALSE(Health().dead);
    EXPECT_EQ(HeadShot().HP, 100);
    EXPECT_FALSE(HeadShot().dead);
    EXPECT_EQ(Exp().HP, 100);
    EXPECT_FALSE(Exp().dead);
}

TEST_F(ZoneTest, BodyZoneSurvivesAtFiftyDiesAtZeroAndWritesABodyKill) {
    MatchRecord::enemycounter = 5;
    Enemy e = enemy();
    // The placement is read after this frame because a body zone leaves its parent at start, and
    // the effects are compared with where it stands when it dies.
    frame();  // start
    const Vec3 at = e.root->position();
    const Quat facing = e.root->rotation();

    e.body->ReduceHealth(50);
    EXPECT_EQ(e.body->HP, 50);
    EXPECT_FALSE(e.body->dead);
    EXPECT_EQ(MatchRecord::kill, 0);
    EXPECT_EQ(coins(), 0);
    EXPECT_EQ(count("DeathFx"), 0);

    // The second 50 takes HP from 50 to exactly 0, which already counts as death. The record, the
    // coins and the effects are all checked before another frame runs, so they must be done inside
    // this call.
    e.body->ReduceHealth(50);
    EXPECT_EQ(e.body->HP, 0);
    EXPECT_TRUE(e.body->dead);
    EXPECT_TRUE(MatchRecord::isclear);
    EXPECT_EQ(MatchRecord::enemycounter, 4);
    EXPECT_TRUE(MatchRecord::iskilled);
    EXPECT_TRUE(MatchRecord::isBodyshot);
    EXPECT_FALSE(MatchRecord::isHeadshot);
    EXPECT_EQ(MatchRecord::kill, 1);
    EXPECT_EQ(MatchRecord::bodyshot, 1);
    EXPECT_EQ(MatchRecord::headshot, 0);
    EXPECT_EQ(coins(), 50);
    EXPECT_FALSE(rt().store().dirty()) << "the reward is flushed at once";

    GameObject* fx = rt().find_with_tag("DeathFx");
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(near_vec(fx->position(), at));
    EXPECT_TRUE(same_rotation(fx->rotation(), facing));
    // Must be an ASSERT: the loop below skips templates with no spawned copy, so with no coin
    // effect at all it would check nothing and pass.
    ASSERT_EQ(coin_effects(), 1);
    for (GameObject* c : coin_fx_) {
        if (GameObject* coin = rt().find_with_tag(c->name())) {
            EXPECT_TRUE(near_vec(coin->position(), at));
            EXPECT_TRUE(same_rotation(coin->rotation(), facing));
        }
    }

    // The reference is taken while the object still exists. It turns false once the object is
    // gone, which happens in the next frame and not inside ReduceHealth.
    ObjRef body = e.root->ref();
    frame();
    EXPECT_FALSE(body) << "the body zone removes its own object (with the head under it)";
}

TEST_F(ZoneTest, HeadZoneKillIsAHeadShotWorthHundredThatRemovesTheWholeEnemy) {
    MatchRecord::enemycounter = 2;
    // Head under a body under the enemy's top object, so "topmost" is tested, not "parent".
    GameObject& top = rt().create_object("soldier");
    top.set_position_and_rotation(kEnemyAt, kEnemyFacing);
    GameObject& spine = rt().create_object("spine", &top);
    spine.set_local_position(Vec3(0, 1, 0));
    GameObject& head_obj = rt().create_object("head", &spine);
    // The head ends up 1.5 above the top object and slightly forward, the spine 1 above it. An
    // effect at kEnemyAt can then come from neither the head nor its direct parent.
    head_obj.set_local_position(Vec3(0, 0.5f, 0.1f));
    HeadShot& head = head_obj.add_component<HeadShot>();
    head.destroyEffect = ref_to(*death_fx_);
    frame();
    EXPECT_EQ(head_obj.parent(), &spine) << "a head zone stays inside its enemy";

    head.ReduceHealth(1000);
    // Overkill is not clamped: 100 - 1000 leaves -900.
    EXPECT_EQ(head.HP, -900);
    EXPECT_TRUE(head.dead);
    EXPECT_TRUE(MatchRecord::isclear);
    EXPECT_TRUE(MatchRecord::isHeadshot);
    EXPECT_TRUE(MatchRecord::iskilled);
    EXPECT_FALSE(MatchRecord::isBodyshot);
    EXPECT_EQ(MatchRecord::enemycounter, 1);
    EXPECT_EQ(MatchRecord::kill, 1);
    EXPECT_EQ(MatchRecord::headshot, 1);
    EXPECT_EQ(MatchRecord::bodyshot, 0);
    EXPECT_EQ(coins(), 100);
    EXPECT_FALSE(rt().store().dirty());

    GameObject* fx = rt().find_with_tag("DeathFx");
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(near_vec(fx->position(), kEnemyAt)) << "at the enemy's top object";
    EXPECT_TRUE(same_rotation(fx->rotation(), kEnemyFacing));

    ObjRef top_ref = top.ref();
    frame();
    EXPECT_FALSE(top_ref);
}

// No frame separates the two hits, so the body is still there after the head's death and dies in
// its own right. One enemy then lowers the counter twice, 3 to 1, and pays 100 + 50 = 150.
TEST_F(ZoneTest, HeadAndBodyDyingInOneFrameAreBothCountedAndPaid) {
    MatchRecord::enemycounter = 3;
    Enemy e = enemy();
    frame();
    e.head->ReduceHealth(1000);
    e.body->ReduceHealth(1000);
    EXPECT_EQ(MatchRecord::kill, 2);
    EXPECT_EQ(MatchRecord::enemycounter, 1);
    EXPECT_EQ(MatchRecord::headshot, 1);
    EXPECT_EQ(MatchRecord::bodyshot, 1);
    EXPECT_EQ(coins(), 150);
    EXPECT_EQ(count("DeathFx"), 2);
}

// A destructible shares the damage rule, the death effect and the removal, but leaves the match
// record and the coins untouched. The counter starts at 4 so that a wrong decrement would show.
TEST_F(ZoneTest, DestructibleDeathCountsNothingAndPaysNothing) {
    MatchRecord::enemycounter = 4;
    GameObject& barrel = rt().create_object("barrel");
    barrel.set_position(Vec3(-2, 0, 6));
    Exp& exp = barrel.add_component<Exp>();
    exp.destroyEffect = ref_to(*death_fx_);
    frame();
    exp.ReduceHealth(100);
    EXPECT_TRUE(exp.dead);
    EXPECT_EQ(MatchRecord::enemycounter, 4);
    EXPECT_EQ(MatchRecord::kill, 0);
    EXPECT_FALSE(MatchRecord::isclear);
    EXPECT_FALSE(MatchRecord::iskilled);
    EXPECT_EQ(coins(), 0);
    GameObject* fx = rt().find_with_tag("DeathFx");
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(near_vec(fx->position(), Vec3(-2, 0, 6)));
    ObjRef ref = barrel.ref();
    frame();
    EXPECT_FALSE(ref);
}

TEST_F(ZoneTest, BodyAndDestructibleZonesBecomeTopLevelAtStartKeepingTheirPlacement) {
    GameObject& holder = rt().create_object("holder");
    holder.set_position_and_rotation(Vec3(5, 1, -3), euler(0, 40, 0));
    // The doubled scale and the 40 degree turn make local and world values differ: the body's
    // local offset of 1 is 2 units in the world. Dropping the parent without converting would
    // move, turn and shrink the zones.
    holder.set_local_scale(Vec3(2));
    GameObject& body = rt().create_object("body", &holder);
    body.set_local_position(Vec3(1, 0, 0));
    body.add_component<Health>();
    GameObject& crate = rt().create_object("crate", &holder);
    crate.set_local_position(Vec3(0, 0, 2));
    crate.add_component<Exp>();
    // The head zone is the control case: under the same holder, it must keep its parent at start.
    GameObject& head = rt().create_object("head", &holder);
    head.add_component<HeadShot>();

    // World placement noted before the start frame, to compare with the placement after the parent
    // is dropped.
    struct Before {
        GameObject* obj;
        Vec3 position;
        Quat rotation;
        Vec3 scale;
    };
    const Before before[] = {
        {&body, body.position(), body.rotation(), body.lossy_scale()},
        {&crate, crate.position(), crate.rotation(), crate.lossy_scale()},
    };
    frame();
    for (const Before& b : before) {
        SCOPED_TRACE(b.obj->name());
        EXPECT_EQ(b.obj->parent(), nullptr);
        EXPECT_TRUE(near_vec(b.obj->position(), b.position));
        EXPECT_TRUE(same_rotation(b.obj->rotation(), b.rotation));
        EXPECT_TRUE(near_vec(b.obj->lossy_scale(), b.scale));
    }
    EXPECT_EQ(head.parent(), &holder);
}

// The damage rule is the same on all three zones.
template <class Zone>
class DamageRuleTest : public ZoneTest {};
using ZoneTypes = ::testing::Types<Health, HeadShot, Exp>;
// Runs every test of the suite once per zone type, with TypeParam as that type. The fixture is a
// dependent base here, so its members need this-> to be found.
TYPED_TEST_SUITE(DamageRuleTest, ZoneTypes);

// Death is judged on the HP left after the subtraction, not on the damage dealt: -5 - 0 stays -5,
// which is not above zero, so the zone dies.
TYPED_TEST(DamageRuleTest, ZoneAtZeroOrLessDiesAtItsFirstHitEvenOfZero) {
    for (int32_t hp : {0, -5}) {
        SCOPED_TRACE(hp);
        GameObject& g = this->rt().create_object("zone");
        TypeParam& zone = g.add_component<TypeParam>();
        zone.HP = hp;
        zone.destroyEffect = this->ref_to(*this->death_fx_);
        // The effect from the first value may still be in the scene on the second pass, so the
        // check is on the increase, not the total.
        const int before = this->count("DeathFx");
        zone.ReduceHealth(0);
        EXPECT_TRUE(zone.dead);
        EXPECT_EQ(zone.HP, hp);
        EXPECT_EQ(this->count("DeathFx"), before + 1);
    }
}

TYPED_TEST(DamageRuleTest, NegativeDamageHealsAndALivingZoneShowsNoReaction) {
    GameObject& g = this->rt().create_object("zone");
    TypeParam& zone = g.add_component<TypeParam>();
    zone.destroyEffect = this->ref_to(*this->death_fx_);
    // Subtracting -30 gives 130, so healing is not capped at the starting 100. The next hit of 129
    // then leaves 1, the smallest HP that still lives.
    zone.ReduceHealth(-30);
    EXPECT_EQ(zone.HP, 130);
    zone.ReduceHealth(129);
    EXPECT_EQ(zone.HP, 1);
    EXPECT_FALSE(zone.dead);
    EXPECT_EQ(this->count("DeathFx"), 0);
    EXPECT_EQ(MatchRecord::kill, 0);
}

TYPED_TEST(DamageRuleTest, DeadZoneOnlyLosesHitPointsUntilItsRemoval) {
    MatchRecord::enemycounter = 10;
    GameObject& g = this->rt().create_object("zone");
    TypeParam& zone = g.add_component<TypeParam>();
    zone.destroyEffect = this->ref_to(*this->death_fx_);
    zone.ReduceHealth(1000);
    ASSERT_TRUE(zone.dead);
    // Taken after the death instead of being fixed numbers, because the zone types differ: Exp
    // leaves the counter at 10 and pays nothing, while the other two count a kill.
    const int32_t kills = MatchRecord::kill;
    const int32_t left = MatchRecord::enemycounter;
    const int32_t paid = this->coins();
    zone.ReduceHealth(1000);
    zone.ReduceHealth(1000);
    // All three hits are subtracted, 100 - 3 * 1000, although the last two have no other effect.
    EXPECT_EQ(zone.HP, -2900);
    EXPECT_EQ(MatchRecord::kill, kills);
    EXPECT_EQ(MatchRecord::enemycounter, left);
    EXPECT_EQ(this->coins(), paid);
    EXPECT_EQ(this->count("DeathFx"), 1);
}

// The player's strike on an enemy zone says what it did, for the crosshair's markers.
template <class Zone>
class StrikeTest : public ZoneTest {};
using EnemyZoneTypes = ::testing::Types<Health, HeadShot>;
TYPED_TEST_SUITE(StrikeTest, EnemyZoneTypes);

TYPED_TEST(StrikeTest, AHitThenTheKillThenNothingOnTheDeadZone) {
    MatchRecord::enemycounter = 10;
    GameObject& g = this->rt().create_object("zone");
    TypeParam& zone = g.add_component<TypeParam>();
    EXPECT_EQ(zone.strike(40), hit_feedback::Shot::hit);
    EXPECT_EQ(zone.HP, 60);
    EXPECT_EQ(zone.strike(60), hit_feedback::Shot::kill);
    EXPECT_TRUE(zone.dead);
    EXPECT_EQ(zone.strike(60), hit_feedback::Shot::none);
    EXPECT_EQ(zone.HP, -60) << "the dead zone still loses hit points";
    EXPECT_EQ(MatchRecord::kill, 1) << "a strike kills by the same rule as any damage";
}

TEST_F(ZoneTest, CoinEffectIsOneOfTheFirstThreeAndAShortListSpawnsWhatExists) {
    struct Case {
        size_t entries;
        bool warns;
    };
    // The warning depends on the list being shorter than three, not on the pick. With one entry, a
    // pick of 0 still spawns Coins0 and warns, while 1 or 2 spawns nothing and warns.
    const Case cases[] = {{0, true}, {1, true}, {2, true}, {3, false}, {4, false}};
    GameObject& extra = marker_template("Coins3");
    coin_fx_.push_back(&extra);  // a fourth entry is never chosen
    constexpr int kZones = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        std::vector<int> expected;  // coin effects of earlier cases stay in the scene
        for (GameObject* fx : coin_fx_) expected.push_back(count(fx->name()));
        // A copy, so drawing from it does not advance the runtime's own generator. It must be
        // taken before the deaths of this case, and it stays in step as long as each death makes
        // exactly one draw with the same range. Another random draw during a death would break the
        // prediction.
        Random replay = rt().random();  // the draws the deaths will make
        log_.clear();
        for (int i = 0; i < kZones; ++i) {
            GameObject& g = rt().create_object("coin zone");
            Health& zone = g.add_component<Health>();
            for (size_t k = 0; k < c.entries; ++k)
                zone.coinseffects.push_back(ref_to(*coin_fx_[k]));
            zone.ReduceHealth(100);
            const int pick = replay.range(0, 3);
            // A pick beyond the list adds nothing to the expected counts: with two entries, a pick
            // of 2 spawns no coin.
            if (static_cast<size_t>(pick) < c.entries) ++expected[static_cast<size_t>(pick)];
        }
        // Goes over all four templates, so it also shows that Coins3 is never spawned, even when
        // the list holds it.
        for (size_t k = 0; k < coin_fx_.size(); ++k)
            EXPECT_EQ(count(coin_fx_[k]->name()), expected[k]) << "entry " << k;
        size_t warnings = 0;
        for (const LogLine& l : log_.lines())
            warnings +=
                l.level == LogLevel::warn && l.text.find("coin effects") != std::string::npos;
        EXPECT_EQ(warnings, c.warns ? static_cast<size_t>(kZones) : 0u) << "once per zone";
        frame();  // the zones go
    }
}

TEST_F(ZoneTest, AlliedSoldiersBulletKillsABodyZoneAsAKill) {
    register_ai_components();
    MatchRecord::enemycounter = 1;
    Enemy e = enemy(Vec3(0, 0, 10));
    GameObject& bullet_template = rt().create_template("AllyBullet");
    bullet_template.add_component<EnemyBullet>();
    frame();
    // Set to the bullet's damage, so a single hit brings the zone to exactly 0.
    e.body->HP = 20;
    GameObject& shot = rt().spawn(bullet_template, Vec3(0, 0, 0), look_rotation(Vec3(0, 0, 1)));
    EnemyBullet& bullet = *shot.get_component<EnemyBullet>();
    // Side and damage are set on the spawned copy before any time runs, so they hold for its whole
    // flight.
    bullet.side = Side::ally;
    bullet.damage = 20.f;
    ObjRef shot_ref = shot.ref();
    // The bullet has to cover the 10 units to the enemy within this second. It flies at height 0
    // while the head's sphere starts at 1.0, so the body zone is the one hit.
    rt().run_seconds(1.0, test::kFrame);
    EXPECT_FALSE(shot_ref) << "stopped by the zone";
    EXPECT_EQ(MatchRecord::kill, 1);
    EXPECT_EQ(MatchRecord::bodyshot, 1);
    EXPECT_EQ(MatchRecord::enemycounter, 0);
    EXPECT_EQ(coins(), 50);
}

TEST_F(ZoneTest, DamageFromOtherPackagesGoesThroughTheSameRule) {
    Enemy e = enemy();
    frame();
    // Called through the Damageable interface, which is how code that does not know the zone types
    // deals damage.
    Damageable* head = e.head;
    Damageable* body = e.body;
    body->take_damage(60, nullptr);
    EXPECT_EQ(e.body->HP, 40);
    EXPECT_EQ(MatchRecord::kill, 0);
    // Exactly 100 kills the head. The body still has 40 HP, so the total is the head's 100 coins
    // alone.
    head->take_damage(100, nullptr);
    EXPECT_TRUE(e.head->dead);
    EXPECT_EQ(MatchRecord::headshot, 1);
    EXPECT_EQ(coins(), 100);
}

}  // namespace
}  // namespace sp
