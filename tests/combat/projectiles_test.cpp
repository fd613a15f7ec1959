// MyBullet, MissileGuidance and GenericBullet: flight, hits, homing, the missile's arming,
// drive, ramp, detonation and lock marker, and the tracer's decal and removal.

#include "combat/projectiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/explosives.h"
#include "combat/zones.h"
#include "combat_fixture.h"
#include "core/gui.h"
#include "platform/camera.h"

namespace sp {
namespace {

using test::kFrame;
using test::near_vec;
using test::same_rotation;
using test::scene_fields;

// The mask field is a signed 32-bit number, hence the cast. A bullet's own default mask is 0,
// which hits nothing, so the fixture has to set this one.
constexpr int32_t kRayLayers = static_cast<int32_t>(kDefaultRaycastLayers);

// ---- MyBullet ------------------------------------------------------------------------------

class BulletTest : public test::CombatTest {
protected:
    // Sets up one bullet template with a separate marker for each effect: Blood counts hits, and
    // HitFx counts detonations near a homing target or at the end of life.
    BulletTest() {
        blood_ = &marker_template("Blood");
        hit_fx_ = &marker_template("HitFx");
        template_ = &rt().create_template("Bullet");
        MyBullet& b = template_->add_component<MyBullet>();
        b.layerMask = kRayLayers;
        b.BloodEffects = ref_to(*blood_);
        b.hitEffect = ref_to(*hit_fx_);
    }

    // Gives the component on the template, so changes reach bullets fired afterwards and not those
    // already flying. Set values before calling fire.
    MyBullet& settings() { return *template_->get_component<MyBullet>(); }
    // Fires a bullet from `from` along `forward`; its first movement step runs at once.
    MyBullet& fire(Vec3 from = Vec3(0.f), Vec3 forward = kForward) {
        // The creation step covers the length of the current frame. Before any frame has run it
        // moves nothing; after one frame of 1/64 s it covers 1000 / 64 = 15.625 units and may hit
        // already inside this call.
        GameObject& b = rt().spawn(*template_, from, look_rotation(forward));
        return *b.get_component<MyBullet>();
    }

    GameObject* blood_;
    GameObject* hit_fx_;
    GameObject* template_;
};

// The list is compared in order as well as by name, so moving a field within the registration
// fails here too.
TEST_F(BulletTest, SceneDataNamesAndDefaults) {
    EXPECT_EQ(scene_fields("MyBullet"), (std::vector<std::string>{"damageMethodName",
                                                                  "speed",
                                                                  "layerMask",
                                                                  "maxLifeTime",
                                                                  "damage",
                                                                  "bulletForce",
                                                                  "hitEffect",
                                                                  "BloodEffects",
                                                                  "HeadShotHit",
                                                                  "hitEffectDestroyTime",
                                                                  "hitEffectTag",
                                                                  "missEffect",
                                                                  "missEffectDestroyTime",
                                                                  "timeToDestroyAfterHitting",
                                                                  "Walkable",
                                                                  "homingTrackingSpeed",
                                                                  "minDistToDetonate",
                                                                  "friendlyTag",
                                                                  "x",
                                                                  "y",
                                                                  "z"}));
    // Built without a runtime or scene data, so what is read are the values a field keeps when a
    // scene leaves it out.
    const MyBullet b;
    EXPECT_EQ(b.damageMethodName, "Damage");
    EXPECT_FLOAT_EQ(b.speed, 1000.f);
    EXPECT_EQ(b.layerMask, 0);
    EXPECT_FLOAT_EQ(b.maxLifeTime, 3.f);
    EXPECT_FLOAT_EQ(b.damage, 16.f);
    EXPECT_FLOAT_EQ(b.bulletForce, 100.f);
    EXPECT_FLOAT_EQ(b.hitEffectDestroyTime, 1.f);
    EXPECT_EQ(b.hitEffectTag, "Finish");
    EXPECT_FLOAT_EQ(b.missEffectDestroyTime, 1.f);
    EXPECT_FLOAT_EQ(b.timeToDestroyAfterHitting, 0.5f);
    EXPECT_EQ(b.Walkable, 0);
    EXPECT_FLOAT_EQ(b.homingTrackingSpeed, 3.f);
    EXPECT_FLOAT_EQ(b.minDistToDetonate, 0.5f);
    EXPECT_TRUE(b.friendlyTag.empty());
    EXPECT_EQ(Vec3(b.x, b.y, b.z), Vec3(0.f));
    EXPECT_FLOAT_EQ(b.detonation_distance_sqr(), 0.f) << "no proximity test before homing";
    EXPECT_TRUE(b.last_hit().empty());
}

// The speed drops from 1000 to 10 once the first second is over: 64 frames bring the bullet to z
// 1000, and the next 64 add just 10 units.
TEST_F(BulletTest, FliesAThousandUnitsInItsFirstSecondThenTenPerSecondAndGoesAfterItsLife) {
    // Fired before any frame, so its creation step has no time in it.
    MyBullet& b = fire();
    // The checks go through this reference, because b must not be touched once the bullet has been
    // removed.
    ObjRef ref = b.object().ref();
    frames(64);
    EXPECT_TRUE(near_vec(ref->position(), Vec3(0, 0, 1000), 1e-2f));
    EXPECT_FLOAT_EQ(b.speed, 10.f);
    frames(64);
    EXPECT_TRUE(near_vec(ref->position(), Vec3(0, 0, 1010), 1e-2f));
    // 64 + 64 + 63 = 191 frames are 2.984 s, and one more makes exactly 3 s. The frame length adds
    // up without rounding, so the frame of removal can be pinned down.
    frames(63);  // 2.984 s
    ASSERT_TRUE(ref);
    frames(1);
    EXPECT_FALSE(ref) << "removed after maxLifeTime";
    EXPECT_EQ(count("HitFx"), 0) << "no homing target, no effect";
    EXPECT_EQ(count("Blood"), 0);
}

// A step covers 15.625 units and the wall is 0.01 thick, so testing the bullet's position alone
// would jump over it. The ray along each step has to find the wall.
TEST_F(BulletTest, OneRayPerStepStopsAtAThinWallInTheFrameOfTheHit) {
    box(Vec3(0, 0, 500), Vec3(4, 4, 0.01f), "thin wall");
    MyBullet& b = fire();
    ObjRef ref = b.object().ref();
    Vec3 last = ref->position();
    int frames_run = 0;
    // The bound of 64 frames keeps a bullet that misses from looping on; the wall at 500 should be
    // met after about half of them.
    while (ref && frames_run < 64) {
        last = ref->position();
        EXPECT_EQ(count("Blood"), 0) << "no hit while the bullet flies";
        frame();
        ++frames_run;
    }
    ASSERT_FALSE(ref);
    EXPECT_EQ(count("Blood"), 1) << "the hit and the removal fall in one frame";
    EXPECT_LT(last.z, 500.f) << "never past the wall";
    GameObject* blood = rt().find_with_tag("Blood");
    ASSERT_NE(blood, nullptr);
    // Half the wall's thickness before its centre: 500 - 0.005 = 499.995.
    EXPECT_TRUE(near_vec(blood->position(), Vec3(0, 0, 499.995f), 1e-3f));
}

TEST_F(BulletTest, HitDealsAThousandToTheZonesOnTheHitObject) {
    struct Case {
        const char* name;
        bool body, head, destructible;
        int32_t kills, coins;
    };
    const Case cases[] = {
        {"body zone", true, false, false, 1, 50},  {"head zone", false, true, false, 1, 100},
        {"both zones", true, true, false, 2, 150}, {"destructible", false, false, true, 0, 0},
        {"plain wall", false, false, false, 0, 0},
    };
    frame();  // a frame of 1/64 s: a bullet's creation step reaches 15.6 units
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchRecord::kill = 0;
        rt().store().write(progress::kCoins, 0);
        GameObject& target = box(Vec3(0, 0, 10), Vec3(1.f), c.name);
        target.set_rotation(euler(0, 25, 0));
        Health* body = c.body ? &target.add_component<Health>() : nullptr;
        HeadShot* head = c.head ? &target.add_component<HeadShot>() : nullptr;
        Exp* exp = c.destructible ? &target.add_component<Exp>() : nullptr;
        const int blood_before = count("Blood");
        const hit_feedback::Reports reported = hit_feedback::reports();
        // Hit in the creation step, so the zones can be read before their removal.
        MyBullet& b = fire(Vec3(0, 0, 0));
        ObjRef ref = b.object().ref();
        EXPECT_EQ(count("Blood"), blood_before + 1) << "every hit gets blood";
        const std::vector<GameObject*> blood = rt().find_all_with_tag("Blood");
        EXPECT_TRUE(near_vec(blood.back()->position(), b.last_hit().point));
        EXPECT_TRUE(same_rotation(blood.back()->rotation(), euler(0, 25, 0)))
            << "turned like the hit object";
        if (body) {
            EXPECT_EQ(body->HP, 100 - 1000);
        }
        if (head) {
            EXPECT_EQ(head->HP, 100 - 1000);
        }
        if (exp) {
            EXPECT_EQ(exp->HP, 100) << "bullets leave destructibles alone";
        }
        EXPECT_EQ(MatchRecord::kill, c.kills);
        EXPECT_EQ(coins(), c.coins);
        // One kill marker for the bullet, however many zones it killed; nothing for the rest.
        const uint32_t marked = c.kills > 0 ? 1u : 0u;
        EXPECT_EQ(hit_feedback::reports().enemy_hits - reported.enemy_hits, marked);
        EXPECT_EQ(hit_feedback::reports().kills - reported.kills, marked);
        frame();
        EXPECT_FALSE(ref);
        if (GameObject* left = rt().find_by_name(c.name)) rt().destroy(*left);
        frame();
    }
}

TEST_F(BulletTest, ZonesAreLookedUpOnTheBodysObjectOnly) {
    // The collider sits on a child; its rigid body on the parent names the hit object.
    GameObject& soldier = rt().create_object("soldier");
    soldier.set_position(Vec3(0, 0, 10));
    Rigidbody& rb = soldier.add_component<Rigidbody>();
    // Kinematic, so gravity does not pull the soldier out of the line of fire during the frames
    // before the shot.
    rb.set_kinematic(true);
    Health& on_body = soldier.add_component<Health>();
    GameObject& part = box(Vec3(0.f), Vec3(1.f), "part", &soldier);
    part.set_local_position(Vec3(0.f));
    HeadShot& on_part = part.add_component<HeadShot>();
    frames(2);
    fire();  // hits in its creation step, before the zones' removal
    // The ray meets the child's collider, but the hit belongs to the parent that has the rigid
    // body: its zone goes from 100 to -900, and the head zone on the child is left alone.
    EXPECT_EQ(on_body.HP, -900);
    EXPECT_EQ(on_part.HP, 100);
}

// The crate's near face is at z 39.5, and its upper edge at 0.5, so a bullet at height 0.4 still
// meets it. The impulse of 100 on a mass of 2 gives a speed of 50.
TEST_F(BulletTest, HitPushesTheBodyAlongTheBulletAtTheHitPoint) {
    struct Case {
        float force;
        float height;  // where the bullet meets the crate's face
    };
    const Case cases[] = {{100.f, 0.f}, {0.f, 0.f}, {100.f, 0.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.force);
        GameObject& crate = box(Vec3(0, 0, 40), Vec3(1.f), "crate");
        Rigidbody& rb = crate.add_component<Rigidbody>();
        rb.set_mass(2.f);
        rb.set_use_gravity(false);
        settings().bulletForce = c.force;
        frame();
        fire(Vec3(0, c.height, 0));
        ObjRef crate_ref = crate.ref();
        // Stops in the very frame the blood appears, so that no later physics step changes the
        // velocity before it is read.
        for (int i = 0; i < 64 && count("Blood") == 0; ++i) frame();
        ASSERT_EQ(count("Blood"), 1);
        // Read before the next physics step: the impulse alone.
        EXPECT_TRUE(near_vec(rb.velocity(), Vec3(0, 0, c.force / 2.f), 1e-3f));
        // A push through the centre of mass gives no turning. It takes both a force and a distance
        // from the centre, which is why the case with force 0 and the centred one must not spin.
        const bool spins = c.force > 0.f && c.height != 0.f;
        EXPECT_EQ(glm::length(rb.angular_velocity()) > 1e-3f, spins)
            << "off-centre hits turn the body";
        rt().destroy(crate);
        // The waiting loop above runs while there is no blood, so blood left from this case would
        // end the next one before its bullet arrives.
        rt().destroy(*rt().find_with_tag("Blood"));
        frame();
        EXPECT_FALSE(crate_ref);
    }
}

// A target this close is met inside the spawn call. The bullet then stands at the face, z 4.5,
// switched off, and is removed with the next frame.
TEST_F(BulletTest, AHitInTheCreationStepDealsItsDamageBeforeTheFirstFrame) {
    GameObject& target = box(Vec3(0, 0, 5), Vec3(1.f), "close target");
    Health& body = target.add_component<Health>();
    frame();  // a frame of 1/64 s: the creation step reaches 15.6 units
    MyBullet& b = fire();
    EXPECT_EQ(body.HP, -900);
    EXPECT_TRUE(body.dead);
    EXPECT_FALSE(b.enabled()) << "no further movement step";
    EXPECT_TRUE(near_vec(b.object().position(), Vec3(0, 0, 4.5f)));
    ObjRef ref = b.object().ref();
    frame();
    EXPECT_FALSE(ref);
}

// The mask decides what the ray can see at all. The bullet passes the wall, whose near face is at
// z 28, and flies on for its full first second.
TEST_F(BulletTest, WithNoLayersTheBulletHitsNothing) {
    settings().layerMask = 0;
    box(Vec3(0, 0, 30), Vec3(4.f), "wall").add_component<Health>();
    MyBullet& b = fire();
    ObjRef ref = b.object().ref();
    frames(64);
    EXPECT_TRUE(ref);
    EXPECT_GT(ref->position().z, 900.f);
    EXPECT_EQ(count("Blood"), 0);
    EXPECT_EQ(MatchRecord::kill, 0);
}

// At speed 64 a frame moves exactly one unit. The turn comes before the move: the first frame
// turns to 90 degrees and goes to x 1, the second turns to 180 and goes back one unit in z.
TEST_F(BulletTest, SpinIsDegreesPerFrameAndBendsTheFlight) {
    settings().speed = 64.f;
    settings().y = 90.f;
    MyBullet& b = fire();
    frame();
    EXPECT_TRUE(same_rotation(b.object().rotation(), euler(0, 90, 0)));
    EXPECT_TRUE(near_vec(b.object().position(), Vec3(1, 0, 0))) << "along the turned forward";
    frame();
    EXPECT_TRUE(same_rotation(b.object().rotation(), euler(0, 180, 0)));
    EXPECT_TRUE(near_vec(b.object().position(), Vec3(1, 0, -1)));
}

// Here the order is move, then turn, unlike the fixed spin. The expected rotation is therefore
// aimed from the position after the move; aiming from the old position would give a slightly
// different one.
TEST_F(BulletTest, HomingTurnsTowardTheTargetByTrackingSpeedTimesFrameTime) {
    settings().speed = 6.4f;
    GameObject& target = rt().create_object("target");
    target.set_position(Vec3(40, 0, 40));
    MyBullet& b = fire();
    b.SetAsHoming(&target);
    GameObject& me = b.object();
    float last_angle = 1e9f;
    for (int i = 0; i < 20; ++i) {
        const Quat before = me.rotation();
        frame();
        // After this frame's move (0.1 units along the old heading), the turn.
        const Vec3 moved_to = me.position();
        // A step closes 3 / 64, about 4.7 percent, of the remaining angle. The turn slows as it
        // nears the target and does not overshoot.
        const Quat want = slerp_clamped(before, look_rotation(target.position() - moved_to),
                                        3.f * static_cast<float>(kFrame));
        ASSERT_TRUE(same_rotation(me.rotation(), want)) << "frame " << i;
        // Clamped because rounding can push the dot product of two unit vectors slightly past 1,
        // where acos gives NaN and the comparison below would fail.
        const float angle = std::acos(std::clamp(
            glm::dot(me.forward(), glm::normalize(target.position() - me.position())), -1.f, 1.f));
        EXPECT_LT(angle, last_angle) << "closing in on the target's direction";
        last_angle = angle;
    }
    EXPECT_EQ(count("HitFx"), 0);
}

// The distance in force is set by whichever call came last. SetAsHoming takes it from
// minDistToDetonate, so an override with SetDistToDetonate holds only when made after it.
TEST_F(BulletTest, ProximityDetonationIsStrictlyInsideTheDistance) {
    struct Case {
        const char* name;
        float distance;
        float dist_to_detonate;  // 0: as SetAsHoming leaves it (minDistToDetonate 0.5)
        bool set_after_homing;
        bool detonates;
    };
    // With 0.5 in force, 0.25 is inside and exactly 0.5 is not. At 0.75 the override to 1
    // detonates, but once homing has put 0.5 back, the same distance is outside.
    const Case cases[] = {
        {"inside", 0.25f, 0.f, false, true},
        {"exactly at", 0.5f, 0.f, false, false},
        {"override after homing", 0.75f, 1.f, true, true},
        {"homing after override resets", 0.75f, 1.f, false, false},
    };
    frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings().speed = 0.f;  // stays put, so the distance is exact
        GameObject& target = rt().create_object("target");
        target.set_position(Vec3(0, 0, c.distance));
        const int before = count("HitFx");
        // Cleared so that the message looked for below can only come from this case.
        log_.clear();
        MyBullet& b = fire();
        ObjRef ref = b.object().ref();
        if (c.dist_to_detonate > 0.f && !c.set_after_homing)
            b.SetDistToDetonate(c.dist_to_detonate);
        b.SetAsHoming(&target);
        if (c.dist_to_detonate > 0.f && c.set_after_homing) b.SetDistToDetonate(c.dist_to_detonate);
        EXPECT_FLOAT_EQ(b.minDistToDetonate, 0.5f) << "SetDistToDetonate leaves it alone";
        frame();
        EXPECT_EQ(!ref, c.detonates);
        EXPECT_EQ(count("HitFx"), before + (c.detonates ? 1 : 0));
        EXPECT_EQ(log_.contains("detonated near its target"), c.detonates);
        // A bullet that did not detonate would otherwise live on into the next case and could add
        // its own effect to the count.
        if (GameObject* left = ref.get()) rt().destroy(*left);
        rt().destroy(target);
        frame();
    }
}

// The target is some 70 units away, so the proximity test cannot fire, and an effect can only come
// from the end of the bullet's life.
TEST_F(BulletTest, EndOfLifeShowsTheHitEffectOnlyWhileTheHomingTargetExists) {
    for (bool target_alive : {true, false}) {
        SCOPED_TRACE(target_alive);
        settings().speed = 0.f;
        settings().maxLifeTime = 1.f;
        GameObject& target = rt().create_object("target");
        target.set_position(Vec3(0, 50, 50));
        const int before = count("HitFx");
        MyBullet& b = fire();
        b.SetAsHoming(&target);
        ObjRef ref = b.object().ref();
        if (!target_alive) rt().destroy(target);
        frame();  // a removed target is gone at the end of this frame
        // Read after the first frame on purpose. The destroyed target still exists during that
        // frame and may turn the bullet once; from here on the heading has to stand still.
        const Quat heading = ref->rotation();
        frames(30);
        ASSERT_TRUE(ref);
        EXPECT_EQ(same_rotation(ref->rotation(), heading, 1e-6f), !target_alive)
            << "turns only while the target exists";
        // 1 + 30 + 40 = 71 frames pass the lifetime of 1 s, which ends at frame 64.
        frames(40);
        EXPECT_FALSE(ref);
        EXPECT_EQ(count("HitFx"), before + (target_alive ? 1 : 0));
        if (target_alive) rt().destroy(target);
        frame();
    }
}

// Everything the bullet does runs on scaled time, so a paused game must not use up its life, its
// fast first second or its turn.
TEST_F(BulletTest, AtTimeScaleZeroTheBulletNeitherMovesNorTurnsAndItsTimersStand) {
    GameObject& target = rt().create_object("target");
    target.set_position(Vec3(30, 0, 30));
    rt().time().set_time_scale(0.f);
    frame();  // fired within a paused frame
    MyBullet& b = fire(Vec3(1, 2, 3));
    b.SetAsHoming(&target);
    ObjRef ref = b.object().ref();
    // Five seconds of unscaled time, well past the lifetime of 3 s and the speed drop after 1 s,
    // so a timer on real time would show.
    frames(64 * 5);
    ASSERT_TRUE(ref) << "its lifetime does not run";
    EXPECT_TRUE(near_vec(ref->position(), Vec3(1, 2, 3)));
    EXPECT_TRUE(same_rotation(ref->rotation(), identity_rotation()));
    EXPECT_FLOAT_EQ(b.speed, 1000.f) << "the speed drop waits too";
    rt().time().set_time_scale(1.f);
    frame();
    // Back at full scale, one frame at the untouched speed of 1000 covers about 15.6 units.
    EXPECT_GT(glm::length(ref->position() - Vec3(1, 2, 3)), 1.f);
}

// ---- MissileGuidance -----------------------------------------------------------------------

class MissileTest : public test::CombatTest {
protected:
    MissileTest() { boom_ = &marker_template("Boom"); }

    // A missile at `at` flying along `forward`, with a body free of gravity and an explosive
    // unless told otherwise. Not started yet.
    MissileGuidance& missile(Vec3 at = Vec3(0.f), Vec3 forward = kForward,
                             bool with_explosive = true) {
        GameObject& g = rt().create_object("missile");
        g.set_position_and_rotation(at, look_rotation(forward));
        Rigidbody& rb = g.add_component<Rigidbody>();
        // Gravity would add to the velocity that the missile sets in each physics step, and the
        // exact velocities compared below would not hold.
        rb.set_use_gravity(false);
        if (with_explosive) g.add_component<Explosive>().Effect = ref_to(*boom_);
        return g.add_component<MissileGuidance>();
    }
    // The object has neither collider nor body, so a missile can reach or pass it without a
    // collision; what counts is its position and its tag.
    GameObject& tagged(const char* tag, Vec3 at) {
        GameObject& g = rt().create_object(tag);
        g.set_tag(tag);
        g.set_position(at);
        return g;
    }

    GameObject* boom_;
};

TEST_F(MissileTest, SceneDataNamesAndDefaults) {
    EXPECT_EQ(scene_fields("MissileGuidance"),
              (std::vector<std::string>{"target", "owner", "enemyTags", "activateTime", "maxAngle",
                                        "speed", "maxSpeed", "speedFactor", "safeDistance",
                                        "lockedTexture", "lockTarget", "lockDistance"}));
    const MissileGuidance m;
    EXPECT_TRUE(m.target.unset());
    EXPECT_TRUE(m.owner.unset());
    EXPECT_TRUE(m.enemyTags.empty());
    EXPECT_FLOAT_EQ(m.activateTime, 2.f);
    EXPECT_FLOAT_EQ(m.maxAngle, 10.f);
    EXPECT_FLOAT_EQ(m.speed, 2500.f);
    EXPECT_FLOAT_EQ(m.maxSpeed, 5500.f);
    EXPECT_FLOAT_EQ(m.speedFactor, 750.f);
    EXPECT_FLOAT_EQ(m.safeDistance, 5.f);
    EXPECT_TRUE(m.lockedTexture.empty());
    EXPECT_FALSE(m.lockTarget);
    EXPECT_FLOAT_EQ(m.lockDistance, 0.f);
    EXPECT_FALSE(m.self_located());
}

// The delay of 2 s holds back the steering but not the distance check. The first target lies 100
// units to the side, so that missile never comes near enough to detonate and the one Boom belongs
// to the second.
TEST_F(MissileTest, ArmingDelayKeepsTheLaunchHeadingButNotTheProximityDetonation) {
    GameObject& target = tagged("Target", Vec3(100, 0, 100));
    MissileGuidance& m = missile();
    m.target = &target;
    GameObject& me = m.object();
    frames(127);  // 1.984 s
    EXPECT_TRUE(same_rotation(me.rotation(), identity_rotation())) << "unarmed: no steering";
    // 131 frames are 2.047 s, just past the arming time, so a few steering frames are enough to
    // change the heading.
    frames(4);
    EXPECT_FALSE(same_rotation(me.rotation(), identity_rotation(), 1e-4f)) << "armed: steers";

    // Unarmed, but within safeDistance at its first step.
    GameObject& close = tagged("Close", Vec3(30, 0, 3));
    MissileGuidance& early = missile(Vec3(30, 0, 0));
    early.target = &close;
    ObjRef ref = early.object().ref();
    run_fixed_steps(1);
    frame();
    EXPECT_FALSE(ref);
    EXPECT_EQ(count("Boom"), 1);
}

TEST_F(MissileTest, ArmedMissileTurnsTowardItsTargetByMaxAngleTimesFrameTime) {
    GameObject& target = tagged("Target", Vec3(-200, 50, 300));
    MissileGuidance& m = missile();
    m.activateTime = 0.f;
    // Both have to be 0: with a higher maxSpeed the ramp would raise the speed again, and the
    // missile would leave its place.
    m.speed = m.maxSpeed = 0.f;  // stays put
    m.target = &target;
    GameObject& me = m.object();
    // Steering is compared from the next frame on, so the frame in which the missile starts is
    // kept out of the loop.
    frame();  // start
    for (int i = 0; i < 10; ++i) {
        const Quat before = me.rotation();
        frame();
        const Quat want = slerp_clamped(before, look_rotation(target.position() - me.position()),
                                        10.f * static_cast<float>(kFrame));
        ASSERT_TRUE(same_rotation(me.rotation(), want)) << "frame " << i;
    }
    // After 200 more frames what is left of the angle is practically nothing, so the missile has
    // to look straight at the target.
    frames(200);
    EXPECT_TRUE(
        same_rotation(me.rotation(), look_rotation(target.position() - me.position()), 1e-4f));
}

// The velocity is written anew in each physics step, not added to, so nothing of the launch push
// of 300 upward may remain.
TEST_F(MissileTest, BodyVelocityIsForwardTimesSpeedTimesStepReplacingTheLaunchPush) {
    MissileGuidance& m = missile(Vec3(0.f), kRight);
    Rigidbody& rb = *m.object().get_component<Rigidbody>();
    rb.set_velocity(Vec3(0, 300, 0));  // the weapon's launch impulse
    run_fixed_steps(1);
    // The speed is scaled by the length of the step: 2500 * 0.02 = 50 units per second. The
    // velocity is set first and the speed raised afterwards by 750 * 0.02 = 15, so 2515 shows up
    // one step later.
    EXPECT_TRUE(near_vec(rb.velocity(), Vec3(2500.f * test::kFixedStep, 0, 0), 1e-3f));
    EXPECT_FLOAT_EQ(m.speed, 2515.f);
    run_fixed_steps(1);
    EXPECT_TRUE(near_vec(rb.velocity(), Vec3(2515.f * test::kFixedStep, 0, 0), 1e-3f));
}

// At 15 per step, the 3000 between start and limit take 200 steps, or 4 s. After 199 steps the
// speed is 5485.
TEST_F(MissileTest, SpeedRampsFrom2500To5500InFourSecondsAndStops) {
    MissileGuidance& m = missile();
    run_fixed_steps(199);
    EXPECT_LT(m.speed, 5500.f);
    run_fixed_steps(1);
    EXPECT_FLOAT_EQ(m.speed, 5500.f);
    run_fixed_steps(50);
    EXPECT_FLOAT_EQ(m.speed, 5500.f);
    // 5500 * 0.02 = 110 units per second at full speed.
    EXPECT_NEAR(glm::length(m.object().get_component<Rigidbody>()->velocity()), 110.f, 1e-2f);

    // The last increment may pass maxSpeed; then the ramp stops there.
    MissileGuidance& n = missile(Vec3(50, 0, 0));
    n.maxSpeed = 2520.f;
    run_fixed_steps(5);
    // 2500, 2515, 2530: at 2515 the speed is still below 2520, so a whole increment is added. The
    // result is not cut back to maxSpeed.
    EXPECT_FLOAT_EQ(n.speed, 2530.f);
}

// The missile flies at a right angle to the target's direction, so the distance only grows and the
// first check decides. Exactly 5 is not inside.
TEST_F(MissileTest, ProximityDetonationIsStrictlyInsideSafeDistanceAndNeedsAnExplosive) {
    struct Case {
        const char* name;
        float distance;
        bool explosive;
        bool detonates;
    };
    const Case cases[] = {
        {"inside", 4.9f, true, true},
        {"exactly at", 5.f, true, false},
        {"inside, no explosive", 1.f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = count("Boom");
        // Sideways of the flight, so the missile only moves away from it.
        GameObject& target = tagged("Target", Vec3(c.distance, 0, 0));
        MissileGuidance& m = missile(Vec3(0.f), kForward, c.explosive);
        m.target = &target;
        ObjRef ref = m.object().ref();
        run_fixed_steps(10);
        // Without an Explosive on the object there is nothing to detonate, and the missile flies
        // on even one unit from its target.
        EXPECT_EQ(!ref, c.detonates);
        EXPECT_EQ(count("Boom"), before + (c.detonates ? 1 : 0));
        if (GameObject* left = ref.get()) rt().destroy(*left);
        rt().destroy(target);
        frame();
    }
}

// The enemy stands 3 units ahead, well within safeDistance, and its tag is listed. With lockTarget
// off the list is not searched, so the missile passes it with no target to measure against.
TEST_F(MissileTest, WithNoTargetAndNoLockItFliesStraightAndNeverDetonates) {
    tagged("Enemy", Vec3(0, 0, 3));
    MissileGuidance& m = missile();
    m.enemyTags = {"Enemy"};
    m.activateTime = 0.f;
    ObjRef ref = m.object().ref();
    frames(64 * 3);
    ASSERT_TRUE(ref);
    EXPECT_TRUE(same_rotation(ref->rotation(), identity_rotation()));
    EXPECT_FALSE(m.target);
    EXPECT_EQ(count("Boom"), 0);
}

// The order of the list decides, not the distance: the tank at z 900 is taken although the soldier
// stands at z 50. The next tag is tried when no active object has the first.
TEST_F(MissileTest, TagSearchTakesTheFirstTagInListOrderThatMatchesAnActiveObject) {
    GameObject& soldier = tagged("Soldier", Vec3(0, 0, 50));
    GameObject& tank = tagged("Tank", Vec3(0, 0, 900));
    struct Case {
        const char* name;
        bool tank_active, soldier_active;
        GameObject* want;
    };
    const Case cases[] = {
        {"first tag wins though farther", true, true, &tank},
        {"inactive objects do not count", false, true, &soldier},
        {"nothing to find", false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in each pass, since the last case switches the soldier back on.
        tank.set_active(c.tank_active);
        soldier.set_active(c.soldier_active);
        MissileGuidance& m = missile(Vec3(0, 0, -100));
        m.activateTime = 0.f;
        m.lockTarget = true;
        m.enemyTags = {"Tank", "Soldier"};
        frames(2);
        EXPECT_EQ(m.target.get(), c.want);
        EXPECT_EQ(m.self_located(), c.want != nullptr);
        if (!c.want) {
            soldier.set_active(true);  // searched again each frame while there is none
            frame();
            EXPECT_EQ(m.target.get(), &soldier);
            EXPECT_TRUE(m.self_located());
        }
        // Each case needs a missile without a target, as one that has found its target keeps it.
        rt().destroy(m.object());
        frame();
    }
}

TEST_F(MissileTest, SearchDuringTheArmingDelayWaits) {
    tagged("Enemy", Vec3(0, 0, 100));
    MissileGuidance& m = missile();
    m.lockTarget = true;
    m.enemyTags = {"Enemy"};
    frames(120);
    EXPECT_FALSE(m.target);
    frames(12);
    EXPECT_TRUE(m.target);
}

class LockMarkerTest : public MissileTest {
protected:
    // The camera looks along z from 10 units behind the weapon, which stays at the origin. Even a
    // target right at the weapon is thus in front of the camera and can be on screen.
    LockMarkerTest() {
        GameObject& cam = rt().create_object("camera");
        cam.set_tag("MainCamera");
        cam.set_position(Vec3(0, 0, -10));
        camera_ = &cam.add_component<Camera>();
        owner_ = &rt().create_object("weapon");
    }

    // A missile far off to the side that locks onto the object tagged "Enemy" by itself.
    MissileGuidance& locking_missile() {
        // The missile stands still 500 units to the side, so the size of the marker cannot come
        // from its own distance, which would always be beyond the lock distance of 400. The
        // distance has to be measured from the weapon.
        MissileGuidance& m = missile(Vec3(500, 0, 0));
        m.speed = m.maxSpeed = 0.f;
        m.activateTime = 0.f;
        m.lockTarget = true;
        m.enemyTags = {"Enemy"};
        m.owner = owner_;
        m.lockDistance = 400.f;
        m.lockedTexture = TextureRef{"lock_marker"};
        return m;
    }
    const std::vector<GuiDraw>& draws() { return Gui::of(rt())->draws(); }

    Camera* camera_;
    GameObject* owner_;
};

// Each case after the first takes away one condition for the marker and keeps the rest, so a
// missing marker points to that one condition.
TEST_F(LockMarkerTest, MarkerOnlyForASelfLocatedTargetInFrontOfTheWeaponAndOnScreen) {
    struct Case {
        const char* name;
        Vec3 target_at;
        Vec3 owner_facing;
        bool handed_over;
        bool with_texture;
        bool drawn;
    };
    const Case cases[] = {
        {"found by tag, in front, on screen", Vec3(0, 0, 40), kForward, false, true, true},
        {"handed over by the weapon", Vec3(0, 0, 40), kForward, true, true, false},
        {"behind the weapon", Vec3(0, 0, 40), -kForward, false, true, false},
        {"off screen", Vec3(300, 0, 40), kForward, false, true, false},
        {"no texture", Vec3(0, 0, 40), kForward, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner_->set_rotation(look_rotation(c.owner_facing));
        GameObject& enemy = tagged("Enemy", c.target_at);
        MissileGuidance& m = locking_missile();
        // Set before the first frame, so the missile has no need to search and does not count the
        // target as found by itself.
        if (c.handed_over) m.target = &enemy;
        if (!c.with_texture) m.lockedTexture = {};
        frames(3);
        // The target is held in all five cases, so a marker that is not drawn is not explained by
        // a failed lock.
        ASSERT_EQ(m.target.get(), &enemy);
        EXPECT_EQ(draws().size(), c.drawn ? 1u : 0u);
        rt().destroy(m.object());
        rt().destroy(enemy);
        frame();
    }
}

// The share of the texture's size is 0.1 + 0.45 * (1 - distance / 400), and stays at 0.1 beyond
// 400. At 200 that is 0.1 + 0.225 = 0.325, and at 100 it is 0.4375.
TEST_F(LockMarkerTest, MarkerIsTenPercentAtLockDistanceGrowingToFiftyFivePercentAtZero) {
    struct Case {
        float distance;
        float k;
    };
    const Case cases[] = {
        {800.f, 0.1f}, {400.f, 0.1f}, {200.f, 0.325f}, {100.f, 0.4375f}, {0.01f, 0.55f},
    };
    const TextureSize size = Gui::of(rt())->texture_size(TextureRef{"lock_marker"});
    // With a size of 0 the expected rectangle would be empty whatever the share is, and the size
    // checks would prove nothing.
    ASSERT_GT(size.width, 0);
    const float screen_h = static_cast<float>(rt().screen_height());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // Up and to the right of the screen centre, so both axes of the rectangle count.
        const Vec3 dir = glm::normalize(Vec3(0.1f, 0.05f, 1.f));
        GameObject& enemy = tagged("Enemy", dir * c.distance);
        MissileGuidance& m = locking_missile();
        frames(3);
        ASSERT_EQ(draws().size(), 1u);
        const GuiDraw& d = draws()[0];
        EXPECT_EQ(d.texture.name, "lock_marker");
        // The screen point counts y from the bottom and the GUI from the top, so y is flipped with
        // the screen height. Half the marker's size is then taken off to centre it on the target.
        const Vec3 s = camera_->world_to_screen_point(enemy.position());
        const float w = c.k * static_cast<float>(size.width);
        const float h = c.k * static_cast<float>(size.height);
        EXPECT_NEAR(d.rect.width, w, 1e-3f);
        EXPECT_NEAR(d.rect.height, h, 1e-3f);
        EXPECT_NEAR(d.rect.x, s.x - w * 0.5f, 1e-2f);
        EXPECT_NEAR(d.rect.y, screen_h - s.y - h * 0.5f, 1e-2f) << "top-left origin";
        rt().destroy(m.object());
        rt().destroy(enemy);
        frame();
    }
}

// ---- GenericBullet -------------------------------------------------------------------------

class TracerTest : public test::CombatTest {
protected:
    // The tag on the decal template lets the tests count and find decals without asking the
    // tracer, which may be gone by then.
    TracerTest() {
        decal_ = &marker_template("Decal");
        tracer_ = &rt().create_template("Tracer");
        tracer_->add_component<GenericBullet>().bulletHoleDecal = ref_to(*decal_);
    }

    // Spawns a tracer and hands it the ray hit, as the weapon does before its first frame.
    GenericBullet& shoot(const RayHit& hit) {
        // The tracer's own position plays no part in where the decal goes: that comes from the hit
        // handed over here, which has to be set before the tracer starts.
        GameObject& t = rt().spawn(*tracer_, Vec3(0.f), identity_rotation());
        GenericBullet& g = *t.get_component<GenericBullet>();
        g.target = hit;
        return g;
    }

    GameObject* decal_;
    GameObject* tracer_;
};

TEST_F(TracerTest, SceneDataNamesAndDefaults) {
    EXPECT_EQ(scene_fields("GenericBullet"),
              (std::vector<std::string>{"bulletHoleDecal", "decalDistance", "dieTime"}));
    const GenericBullet g;
    EXPECT_TRUE(g.target.empty());
    EXPECT_FLOAT_EQ(g.decalDistance, 0.1f);
    EXPECT_EQ(g.dieTime, 2);
}

// The wall is turned by 30 degrees so that the normal is not along an axis, and both the offset
// and the facing of the decal have to follow the real surface.
TEST_F(TracerTest, DecalSitsOffTheSurfaceAlongTheNormalAndGoesWithTheHitObject) {
    GameObject& wall = box(Vec3(5, 1, 20), Vec3(2.f), "wall");
    wall.set_rotation(euler(0, 30, 0));
    // The decal becomes a child of the wall and would take on this scale. Its own scale has to
    // make up for it, 1 / 1.5 here, for the world size to stay 1.
    wall.set_local_scale(Vec3(1.5f));
    frame();
    const RayHit hit = physics::raycast(Vec3(5, 1, 0), kForward, 100.f);
    ASSERT_EQ(hit.hit_object(), &wall);
    shoot(hit);
    EXPECT_EQ(count("Decal"), 0) << "placed when the tracer starts";
    frame();
    GameObject* decal = rt().find_with_tag("Decal");
    ASSERT_NE(decal, nullptr);
    EXPECT_TRUE(near_vec(decal->position(), hit.point + hit.normal * 0.1f));
    EXPECT_TRUE(same_rotation(decal->rotation(), look_rotation(hit.normal)));
    EXPECT_TRUE(near_vec(decal->forward(), hit.normal));
    EXPECT_EQ(decal->parent(), &wall);
    EXPECT_TRUE(near_vec(decal->lossy_scale(), Vec3(1.f), 1e-3f)) << "keeps its world size";

    // As a child the decal moves with the wall, and it is removed with it too, so no hole is left
    // hanging in the air.
    wall.set_position(wall.position() + Vec3(0, 3, 0));
    EXPECT_TRUE(near_vec(decal->position(), hit.point + hit.normal * 0.1f + Vec3(0, 3, 0)));
    ObjRef decal_ref = decal->ref();
    rt().destroy(wall);
    frame();
    EXPECT_FALSE(decal_ref);
}

// The tracer's life ends on the exact frame: 127 frames are 1.984 s, and the 128th makes 2 s. The
// decal outlives it because its parent is the wall, not the tracer.
TEST_F(TracerTest, TracerGoesAfterDieTimeWholeSecondsAndLeavesItsDecal) {
    GameObject& wall = box(Vec3(0, 0, 10), Vec3(2.f), "wall");
    frame();
    GenericBullet& g = shoot(physics::raycast(Vec3(0.f), kForward, 100.f));
    ObjRef ref = g.object().ref();
    frames(127);  // 1.984 s
    EXPECT_TRUE(ref);
    frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(count("Decal"), 1);
    EXPECT_EQ(rt().find_with_tag("Decal")->parent(), &wall);
}

// An empty hit has no object to hang a decal on and no usable point or normal. The tracer must
// skip the decal and still remove itself.
TEST_F(TracerTest, RayThatHitNothingGivesNoDecalAndTheTracerStillGoes) {
    frame();
    GenericBullet& g = shoot(RayHit{});
    ObjRef ref = g.object().ref();
    frame();
    EXPECT_EQ(count("Decal"), 0);
    // With the frame before, 129 frames are 2.016 s, just past the default dieTime of 2.
    frames(128);
    EXPECT_FALSE(ref);
}

// Even with no lifetime the tracer has to start before it is removed, since the decal is placed at
// its start. Removing it any earlier would lose the bullet hole.
TEST_F(TracerTest, DieTimeZeroGoesAtTheFirstFrameWithItsDecalPlaced) {
    box(Vec3(0, 0, 10), Vec3(2.f), "wall");
    tracer_->get_component<GenericBullet>()->dieTime = 0;
    frame();
    GenericBullet& g = shoot(physics::raycast(Vec3(0.f), kForward, 100.f));
    ObjRef ref = g.object().ref();
    frame();
    EXPECT_FALSE(ref);
    EXPECT_EQ(count("Decal"), 1);
}

}  // namespace
}  // namespace sp
