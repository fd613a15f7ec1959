// Explosive, Explode and DeathEffect: what a blast kills and pushes, when an explosive goes
// off by itself, the debris burst, and the sound effect that removes itself.

#include "combat/explosives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "combat/zones.h"
#include "combat_fixture.h"
#include "core/gui.h"

namespace sp {
namespace {

using test::near_vec;
using test::same_rotation;

// Blast centre shared by the Explosive tests. Zones and bodies are placed as offsets from it, so
// the length of an offset is the distance to compare with the blast radius.
const Vec3 kBlastAt(10, 1, -5);

class ExplosiveTest : public test::CombatTest {
protected:
    // The effect's tag doubles as a detonation counter: one copy tagged Boom appears per blast, so
    // count("Boom") tells how many went off.
    ExplosiveTest() { effect_ = &marker_template("Boom"); }

    // The tilted rotation matters: with an unrotated explosive, the check that the effect spawns
    // unrotated would also pass if the effect copied the explosive's rotation. The damage field
    // stays 0 here, yet the tests expect 10000 per hit, so the blast's damage does not come from
    // that field.
    Explosive& explosive(Vec3 at = kBlastAt, float radius = 5.f, int32_t force = 100) {
        GameObject& g = rt().create_object("explosive");
        g.set_position_and_rotation(at, euler(10, 60, 0));
        Explosive& e = g.add_component<Explosive>();
        e.Effect = ref_to(*effect_);
        e.blastRadius = radius;
        e.force = force;
        return e;
    }
    // Builds a box with edges of 0.5, reaching 0.25 from its centre, and puts the zone on the
    // collider's own object, which is where a blast looks for it.
    template <class Zone>
    Zone& zone_at(Vec3 at, const char* name = "zone") {
        GameObject& g = box(at, Vec3(0.5f), name);
        return g.add_component<Zone>();
    }

    GameObject* effect_;
};

TEST_F(ExplosiveTest, SceneDataNamesAndDefaults) {
    struct Case {
        const char* type;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"Explosive", {"detonation", "Effect", "lifeTime", "force", "damage", "blastRadius"}},
        {"Explode", {"BlastPiece", "amount", "scale", "force", "lifetime"}},
        {"DeathEffect", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Checked first because scene_fields returns an empty list for an unknown type. Without
        // this, DeathEffect, whose expected list is empty, would pass even when it is not
        // registered.
        ASSERT_NE(TypeRegistry::global().find(c.type), nullptr);
        EXPECT_EQ(test::scene_fields(c.type), c.fields);
    }
    const Explosive e;
    EXPECT_EQ(e.detonation, Explosive::Detonation::TimeBased);
    EXPECT_FLOAT_EQ(e.lifeTime, 3.f);
    EXPECT_EQ(e.force, 0);
    EXPECT_EQ(e.damage, 0);
    EXPECT_FLOAT_EQ(e.blastRadius, 0.f);
    // The numeric values are part of the data format: scene data may give the kind as a number, so
    // renumbering the enum would change what such data means.
    EXPECT_EQ(static_cast<int32_t>(Explosive::Detonation::CollisionBased), 1);
    EXPECT_EQ(static_cast<int32_t>(Explosive::Detonation::DetonatorBased), 2);
    const Explode x;
    EXPECT_EQ(x.amount, 0);
    EXPECT_FLOAT_EQ(x.scale, 0.f);
    EXPECT_FLOAT_EQ(x.force, 0.f);
    EXPECT_FLOAT_EQ(x.lifetime, 3.f);
    EXPECT_TRUE(x.spawned_pieces().empty());
}

// Loads the field as scene data would, by name or by number. Names are case sensitive, so
// "collisionbased" is refused.
TEST_F(ExplosiveTest, SceneDataNamesTheDetonationKinds) {
    const FieldInfo* field = TypeRegistry::global().find("Explosive")->field("detonation");
    ASSERT_NE(field, nullptr);
    // Loading takes a resolver even for a field that refers to no object. The path is a member
    // because asset_dir hands out a reference to it.
    struct NoRefs final : RefResolver {
        ObjRef object(std::string_view, std::string&) override { return {}; }
        ObjRef template_root(std::string_view, std::string&) override { return {}; }
        const std::filesystem::path& asset_dir() const override { return dir; }
        std::filesystem::path dir;
    } refs;
    GameObject& g = rt().create_object("explosive");
    Explosive& e = g.add_component<Explosive>();
    struct Case {
        nlohmann::json value;
        bool ok;
        Explosive::Detonation want;
    };
    const Case cases[] = {
        {"CollisionBased", true, Explosive::Detonation::CollisionBased},
        {"DetonatorBased", true, Explosive::Detonation::DetonatorBased},
        {"TimeBased", true, Explosive::Detonation::TimeBased},
        {1, true, Explosive::Detonation::CollisionBased},
        {"collisionbased", false, Explosive::Detonation::TimeBased},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        // Reset before each load, so the refused name can be seen to leave the field as it was.
        // For "TimeBased" the value is the same before and after, and the return value alone tells
        // success.
        e.detonation = Explosive::Detonation::TimeBased;
        std::string err;
        EXPECT_EQ(field->load(e, c.value, refs, err), c.ok) << err;
        EXPECT_EQ(e.detonation, c.want);
    }
}

TEST_F(ExplosiveTest, BlastKillsEveryBodyZoneInTheSphereAndSparesHeadsAndDestructibles) {
    MatchRecord::enemycounter = 6;
    Health& full = zone_at<Health>(kBlastAt + Vec3(2, 0, 0), "full body");
    Health& tough = zone_at<Health>(kBlastAt + Vec3(0, 0, -3), "tough body");
    tough.HP = 10000;
    Health& far = zone_at<Health>(kBlastAt + Vec3(8, 0, 0), "far body");
    HeadShot& head = zone_at<HeadShot>(kBlastAt + Vec3(-1, 0, 1), "head");
    Exp& crate = zone_at<Exp>(kBlastAt + Vec3(0, 1, 1), "crate");
    // A body zone on a rigid body whose collider sits on a child: hits on the collider name
    // the body's object, but the blast looks only at the collider's own object.
    GameObject& holder = rt().create_object("holder");
    holder.set_position(kBlastAt + Vec3(1, 0, 1));
    holder.add_component<Rigidbody>().set_kinematic(true);
    Health& indirect = holder.add_component<Health>();
    box(Vec3(0.f), Vec3(0.5f), "holder's collider", &holder).set_local_position(Vec3(0.f));
    Explosive& e = explosive();
    frame();

    const hit_feedback::Reports reported = hit_feedback::reports();
    e.Detonate();
    EXPECT_EQ(hit_feedback::reports().enemy_hits - reported.enemy_hits, 1u) << "one marker";
    EXPECT_EQ(hit_feedback::reports().kills - reported.kills, 1u) << "and it is a kill's";
    EXPECT_TRUE(full.dead);
    EXPECT_TRUE(tough.dead) << "HP 10000 minus 10000 is 0";
    EXPECT_EQ(full.HP, 100 - 10000);
    EXPECT_FALSE(far.dead);
    EXPECT_EQ(far.HP, 100);
    EXPECT_EQ(head.HP, 100);
    EXPECT_FALSE(head.dead);
    EXPECT_EQ(crate.HP, 100);
    EXPECT_EQ(indirect.HP, 100);
    EXPECT_EQ(MatchRecord::kill, 2);
    EXPECT_EQ(MatchRecord::bodyshot, 2);
    EXPECT_EQ(MatchRecord::headshot, 0);
    EXPECT_EQ(MatchRecord::enemycounter, 4);
    EXPECT_EQ(coins(), 100);
}

TEST_F(ExplosiveTest, ABlastThatKillsNobodyRaisesTheHitMarkerAndOneThatReachesNoZoneNothing) {
    Health& tough = zone_at<Health>(kBlastAt + Vec3(2, 0, 0), "tough body");
    tough.HP = 30000;
    Explosive& e = explosive();
    frame();
    hit_feedback::Reports reported = hit_feedback::reports();
    e.Detonate();
    EXPECT_FALSE(tough.dead);
    EXPECT_EQ(hit_feedback::reports().enemy_hits - reported.enemy_hits, 1u);
    EXPECT_EQ(hit_feedback::reports().kills, reported.kills);

    rt().destroy(tough.object());
    Explosive& lone = explosive();
    frame();
    reported = hit_feedback::reports();
    lone.Detonate();
    EXPECT_EQ(hit_feedback::reports().enemy_hits, reported.enemy_hits);
}

// Damage is dealt per collider found, not per object, so one body can be hit twice by one blast.
// The kill and its coins must still be counted once.
TEST_F(ExplosiveTest, BodyZoneWithTwoCollidersInTheSphereIsHitTwiceAndDiesOnce) {
    GameObject& g = rt().create_object("two-part body");
    g.set_position(kBlastAt + Vec3(1, 0, 0));
    auto& upper = g.add_component<BoxCollider>();
    upper.center = Vec3(0, 0.5f, 0);
    upper.refresh();
    auto& lower = g.add_component<BoxCollider>();
    lower.center = Vec3(0, -0.5f, 0);
    lower.refresh();
    Health& body = g.add_component<Health>();
    Explosive& e = explosive();
    frame();
    e.Detonate();
    // 100 minus 20000 is -19900: the second hit still lowers the HP of a zone that is already
    // dead, but brings no second kill or reward.
    EXPECT_EQ(body.HP, 100 - 2 * 10000);
    EXPECT_EQ(MatchRecord::kill, 1);
    EXPECT_EQ(coins(), 50);
}

// The direction of the push and its strength use different points: the direction starts one unit
// below the centre, while the falloff uses the distance from the centre itself.
TEST_F(ExplosiveTest, BlastPushesBodiesAwayFromALoweredCentreFallingOffToTheRadius) {
    struct Case {
        Vec3 offset;
        bool pushed;
    };
    const Case cases[] = {
        {Vec3(3, 0, 0), true},
        {Vec3(0, 2, -1), true},
        {Vec3(0, 0, 4.9f), true},
        {Vec3(0, 0, 5.5f), false},  // outside the sphere
    };
    std::vector<Rigidbody*> bodies;
    for (const Case& c : cases) {
        Rigidbody& rb = ball(kBlastAt + c.offset, 0.2f, 2.f);
        // Without gravity, and with the velocity read straight after the blast, what is measured
        // is the push alone.
        rb.set_use_gravity(false);
        bodies.push_back(&rb);
    }
    Explosive& e = explosive(kBlastAt, 5.f, 100);
    frame();
    e.Detonate();
    for (size_t i = 0; i < bodies.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        Vec3 want(0.f);
        if (c.pushed) {
            // Upward modifier 1: the push is taken from one unit below the centre.
            const Vec3 from = kBlastAt - Vec3(0, 1, 0);
            const float d = glm::length(c.offset);
            // Force 100 fades linearly to 0 at radius 5 and is divided by the mass of 2. For the
            // offset (3, 0, 0) that is 100 * (1 - 3/5) / 2 = 20, along (3, 1, 0) normalized, or
            // about (18.97, 6.32, 0).
            want = glm::normalize(kBlastAt + c.offset - from) * (100.f * (1.f - d / 5.f)) / 2.f;
        }
        EXPECT_TRUE(near_vec(bodies[i]->velocity(), want, 1e-3f));
    }
}

// At radius 0 the falloff would divide by zero, so the result has to be no push at all rather than
// an infinite or undefined velocity. The force of 1000 would make a push plain to see.
TEST_F(ExplosiveTest, ZeroRadiusCatchesOnlyZonesHoldingTheCentreAndPushesNothing) {
    GameObject& inside = box(kBlastAt, Vec3(1.f), "holds the centre");
    Rigidbody& inside_body = inside.add_component<Rigidbody>();
    inside_body.set_use_gravity(false);
    Health& caught = inside.add_component<Health>();
    // This box starts 0.8 - 0.25 = 0.55 from the centre, just past the face of the other box at
    // 0.5, so the two do not overlap and this one does not hold the centre.
    Health& beside = zone_at<Health>(kBlastAt + Vec3(0.8f, 0, 0), "beside");
    Explosive& e = explosive(kBlastAt, 0.f, 1000);
    frame();
    e.Detonate();
    EXPECT_TRUE(caught.dead);
    EXPECT_FALSE(beside.dead);
    EXPECT_TRUE(near_vec(inside_body.velocity(), Vec3(0.f))) << "no impulse at radius 0";
}

TEST_F(ExplosiveTest, DetonationSpawnsTheEffectUnrotatedAndRemovesTheExplosiveEvenWithNothingNear) {
    for (bool with_effect : {true, false}) {
        SCOPED_TRACE(with_effect);
        // Effects from the first pass may still be there, so the test compares with the count
        // before the blast.
        const int before = count("Boom");
        Explosive& e = explosive();
        if (!with_effect) e.Effect = {};
        frame();
        // The reference is taken before the blast because e is gone after the next frame, while an
        // ObjRef can still be asked and then reads as false.
        ObjRef ref = e.object().ref();
        e.Detonate();
        EXPECT_EQ(count("Boom"), before + (with_effect ? 1 : 0));
        if (with_effect) {
            const std::vector<GameObject*> fx = rt().find_all_with_tag("Boom");
            ASSERT_FALSE(fx.empty());
            EXPECT_TRUE(near_vec(fx.back()->position(), kBlastAt));
            EXPECT_TRUE(same_rotation(fx.back()->rotation(), identity_rotation()));
        }
        EXPECT_TRUE(ref) << "removed at the end of the frame";
        frame();
        EXPECT_FALSE(ref);
    }
}

// The object stays until the end of the frame, so a second call can still reach it and must do
// nothing: a repeated blast would leave 100 - 20000 HP and two effects.
TEST_F(ExplosiveTest, SeveralDetonationsInOneFrameMakeOneBlast) {
    Health& body = zone_at<Health>(kBlastAt + Vec3(1, 0, 0));
    Explosive& e = explosive();
    frame();
    e.Detonate();
    e.Detonate();
    EXPECT_EQ(count("Boom"), 1);
    EXPECT_EQ(body.HP, 100 - 10000);
}

// Drops one explosive of each kind on the same floor, whose top is at y 0. The kind is the one
// setting that differs, so it alone decides whether the contact sets off the blast.
TEST_F(ExplosiveTest, OnlyACollisionBasedExplosiveGoesOffWhenItsBodyTouchesSomething) {
    using D = Explosive::Detonation;
    struct Case {
        D kind;
        bool goes_off;
    };
    const Case cases[] = {
        {D::CollisionBased, true}, {D::TimeBased, false}, {D::DetonatorBased, false}};
    box(Vec3(0, -0.5f, 0), Vec3(40, 1, 40), "floor");
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        const int before = count("Boom");
        Explosive& e = explosive(Vec3(0, 1.5f, 0), 2.f, 0);
        e.detonation = c.kind;
        e.object().add_component<SphereCollider>().radius = 0.25f;
        e.object().add_component<Rigidbody>();
        ObjRef ref = e.object().ref();
        rt().run_seconds(1.5, test::kFrame);  // falls onto the floor
        EXPECT_EQ(static_cast<bool>(ref), !c.goes_off);
        EXPECT_EQ(count("Boom"), before + (c.goes_off ? 1 : 0));
        if (GameObject* left = ref.get()) {
            EXPECT_LT(left->position().y, 0.5f) << "it did reach the floor";
            // The ones that did not go off are removed, so that the next explosive falls on the
            // floor and not on its predecessor.
            rt().destroy(*left);
            frame();
        }
    }
}

// ---- Explode -------------------------------------------------------------------------------

class ExplodeTest : public test::CombatTest {
protected:
    ExplodeTest() { piece_ = &marker_template("Debris"); }

    // An Explode object, not started yet.
    Explode& explode(int32_t amount, float scale, float force = 0.f, float lifetime = 3.f) {
        GameObject& g = rt().create_object("explode");
        // Turned by 35 degrees so that the tests can tell world axes from the object's own: pieces
        // are expected unrotated and at whole offsets along the world axes.
        g.set_position_and_rotation(kCentre, euler(0, 35, 0));
        Explode& x = g.add_component<Explode>();
        x.BlastPiece = ref_to(*piece_);
        x.amount = amount;
        x.scale = scale;
        x.force = force;
        x.lifetime = lifetime;
        return x;
    }

    static inline const Vec3 kCentre{4, 3, -2};
    GameObject* piece_;
};

// Replays the burst's random draws and compares each piece with them. This ties the test to the
// order of the draws: the scale first, then x, y and z, piece by piece in spawning order.
TEST_F(ExplodeTest, PiecesLieOnWholeOffsetsFromMinusTwoToOneAndAreScaledFromAThirdToFull) {
    Explode& x = explode(60, 3.f);
    // This is a copy of the generator, taken before the burst, so both start from the same state
    // and drawing here does not advance the runtime's own.
    Random replay = rt().random();  // the draws the burst will make, in its order
    empty_frame();                  // start
    ASSERT_EQ(x.spawned_pieces().size(), 60u);
    EXPECT_EQ(count("Debris"), 60);
    std::set<int> seen[3];
    for (const ObjRef& ref : x.spawned_pieces()) {
        ASSERT_TRUE(ref);
        // A scale of 3 gives sizes from 3 / 3 = 1 up to 3, the same on all axes.
        const float s = replay.range(1.f, 3.f);
        // x, then y, then z: one draw per statement, as argument order is unspecified.
        const int ox = replay.range(-2, 2);
        const int oy = replay.range(-2, 2);
        const int oz = replay.range(-2, 2);
        const Vec3 offset(static_cast<float>(ox), static_cast<float>(oy), static_cast<float>(oz));
        EXPECT_TRUE(near_vec(ref->position(), kCentre + offset));
        EXPECT_TRUE(near_vec(ref->local_scale(), Vec3(s)));
        EXPECT_GE(s, 1.f);
        EXPECT_LE(s, 3.f);
        EXPECT_TRUE(same_rotation(ref->rotation(), identity_rotation()));
        const Vec3 d = ref->position() - kCentre;
        for (int axis = 0; axis < 3; ++axis)
            seen[axis].insert(static_cast<int>(std::lround(d[axis])));
    }
    // The upper bound of a whole-number range is left out, so range(-2, 2) gives -2 to 1. With 60
    // pieces, the chance of one value missing on an axis is about 0.75 to the power 60, or 3 in
    // 100 million.
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(seen[axis], (std::set<int>{-2, -1, 0, 1})) << "axis " << axis;
}

TEST_F(ExplodeTest, EveryPieceWithABodyIsPushedFromTheCentre) {
    piece_->add_component<SphereCollider>().radius = 0.05f;
    Rigidbody& rb = piece_->add_component<Rigidbody>();
    // Set on the template before the burst, so the copies are spawned with these values.
    rb.use_gravity = false;
    rb.mass = 0.5f;
    Explode& x = explode(25, 1.f, 20.f);
    empty_frame();  // start, before any physics step
    ASSERT_EQ(x.spawned_pieces().size(), 25u);
    for (const ObjRef& ref : x.spawned_pieces()) {
        const Vec3 offset = ref->position() - kCentre;
        const float d = glm::length(offset);
        // Radius 10 and no upward modifier; a piece right at the centre goes straight up.
        const Vec3 dir = d > 0.f ? offset / d : kUp;
        // A piece one unit away gets 20 * (1 - 1/10) / 0.5 = 36 units per second; one right at the
        // centre gets the full 20 / 0.5 = 40 upward.
        const Vec3 want = dir * (20.f * (1.f - d / 10.f)) / 0.5f;
        EXPECT_TRUE(near_vec(ref->get_component<Rigidbody>()->velocity(), want, 1e-3f));
    }
}

// Two separate timers: the Explode object goes by its lifetime field, here 2 s, while the pieces
// keep a fixed 5 s that the field does not change.
TEST_F(ExplodeTest, PiecesGoAfterFiveSecondsAndTheExplodeObjectAfterItsLifetime) {
    Explode& x = explode(4, 1.f, 0.f, 2.f);
    ObjRef self = x.object().ref();
    empty_frame();
    // Copied, because the component that owns the list is gone after 2 s and the pieces are
    // checked up to 5 s.
    const std::vector<ObjRef> pieces = x.spawned_pieces();
    frames(127);  // 1.984 s
    EXPECT_TRUE(self);
    // Passes 2 s: 129 frames are 2.016 s. The checks stand on both sides of the limit and leave
    // the exact frame of removal open.
    frames(2);
    EXPECT_FALSE(self);
    for (const ObjRef& p : pieces) EXPECT_TRUE(p);
    frames(190);  // 4.984 s
    for (const ObjRef& p : pieces) EXPECT_TRUE(p);
    frames(2);
    for (const ObjRef& p : pieces) EXPECT_FALSE(p);
}

// Either missing part alone must stop the burst, yet the object still has to remove itself;
// otherwise empty Explode objects would pile up in a scene. 66 frames are 1.03 s, just past the
// lifetime of 1 s.
TEST_F(ExplodeTest, NoPieceTemplateOrNoAmountSpawnsNothingAndStillGoes) {
    struct Case {
        const char* name;
        int32_t amount;
        bool with_template;
    };
    const Case cases[] = {{"no amount", 0, true}, {"no template", 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Explode& x = explode(c.amount, 2.f, 5.f, 1.f);
        if (!c.with_template) x.BlastPiece = {};
        ObjRef self = x.object().ref();
        empty_frame();
        EXPECT_TRUE(x.spawned_pieces().empty());
        EXPECT_EQ(count("Debris"), 0);
        frames(66);
        EXPECT_FALSE(self);
    }
}

// ---- DeathEffect ---------------------------------------------------------------------------

TEST_F(ExplodeTest, DeathEffectPlaysItsSoundAndGoesFiveSecondsAfterItIsEnabled) {
    GameObject& fx = rt().create_template("Scream");
    fx.add_component<AudioSource>().clip = ClipRef{"scream"};
    fx.add_component<DeathEffect>();
    // Lets some time pass first, so the five seconds are shown to count from the spawn and not
    // from the start of the game.
    frames(10);
    GameObject& copy = rt().spawn(fx, Vec3(1, 2, 3), identity_rotation());
    ObjRef ref = copy.ref();
    // One play, before any further frame: spawning the copy enables it and plays the sound at
    // once, and the template itself stays silent.
    ASSERT_EQ(audio().plays().size(), 1u);
    EXPECT_EQ(audio().plays()[0].clip, "scream");
    EXPECT_FALSE(audio().plays()[0].one_shot);
    frames(319);  // 4.984 s
    EXPECT_TRUE(ref);
    frames(2);
    EXPECT_FALSE(ref);
}

TEST_F(ExplodeTest, DeathEffectPlaysAgainEachTimeItIsEnabled) {
    GameObject& g = rt().create_object("effect");
    // The source and its clip come first, because adding DeathEffect to a live object enables it
    // right there and the sound plays at that moment.
    g.add_component<AudioSource>().clip = ClipRef{"scream"};
    g.add_component<DeathEffect>();
    EXPECT_EQ(audio().plays().size(), 1u);
    frames(64);
    g.set_active(false);
    g.set_active(true);
    EXPECT_EQ(audio().plays().size(), 2u);
    ObjRef ref = g.ref();
    // 64 + 254 frames are 4.97 s, and three more make 5.02 s. Enabling the object again plays the
    // sound again but does not put off the removal set by the first enabling.
    frames(64 * 4 - 2);
    EXPECT_TRUE(ref);
    frames(3);
    EXPECT_FALSE(ref) << "5 s after the first enabling";
}

}  // namespace
}  // namespace sp
