// FpsC: walking and jumping through the character controller with its own gravity, the walk
// animation and sound, the swap buttons and the pickups, on a floor built here.

#include "actors/fps_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actor_fixture.h"
#include "match/records.h"
#include "platform/input/input.h"

namespace sp {
namespace {

using test::near_vec;

constexpr float kRestHeight = 1.f;  // a 2-unit capsule standing on a floor at 0

// A player on a wide floor, with its model, sounds, guns and swap buttons wired to the controller
// by hand. Tests set the joystick and buttons through script(), advance by fixed steps, and then
// look at the controller's move direction and at which objects are active.
class FpsCTest : public test::ActorTest {
protected:
    FpsCTest() {
        floor_ = &box(Vec3(0, -0.5f, 0), Vec3(200, 1, 200), "floor");
        player_ = &rt().create_object("Player");
        player_->set_tag("Player");
        // Starts 0.05 above its rest height, clear of the floor, so it has to fall before it is
        // grounded.
        player_->set_position(Vec3(0, kRestHeight + 0.05f, 0));
        cc_ = &player_->add_component<CharacterController>();

        model_ = &rt().create_object("model", player_);
        animator_ = &model_->add_component<Animator>();
        walk_ = &rt().create_object("walk sound", player_);
        jump_ = &rt().create_object("jump sound", player_);
        // jump_plays() looks for this clip name together with the object name "jump sound", so the
        // three must change together.
        jump_->add_component<AudioSource>().clip = ClipRef{"jump"};

        fps_ = &player_->add_component<FpsC>();
        fps_->player = model_;
        fps_->walksound = walk_;
        fps_->JumpSound = jump_;
        for (size_t i = 0; i < FpsC::kGunEntries; ++i) {
            guns_.push_back(&rt().create_object("gun " + std::to_string(i), player_));
            fps_->guns.push_back(guns_.back());
        }
        for (size_t i = 0; i < FpsC::kButtonEntries; ++i) {
            btns_.push_back(&rt().create_object("button " + std::to_string(i)));
            fps_->Btns.push_back(btns_.back());
        }
    }

    // Lets the player settle on the floor with the joystick at rest.
    void land() {
        // With steps of 0.02 s and a gravity of 20 the fall after n steps is 0.004 * n * (n + 1):
        // 0.048 after 3 and 0.08 after 4. The gap of 0.05 therefore closes in the fourth step, and
        // the rest are margin.
        run_fixed_steps(10);
        ASSERT_TRUE(cc_->is_grounded());
    }

    // A running total since the test began, so callers compare it before and after a step.
    size_t jump_plays() {
        size_t n = 0;
        for (const PlayRecord& p : audio().plays())
            n += p.object == "jump sound" && p.clip == "jump" ? 1 : 0;
        return n;
    }

    GameObject* floor_;
    GameObject* player_;
    CharacterController* cc_;
    GameObject* model_;
    Animator* animator_;
    GameObject* walk_;
    GameObject* jump_;
    FpsC* fps_;
    std::vector<GameObject*> guns_, btns_;
};

// ---- movement -----------------------------------------------------------------------------

TEST_F(FpsCTest, TakesTheControllerOfItsOwnObjectAtStart) {
    // The fixture leaves this reference unset, which shows that the first step fills it in.
    EXPECT_EQ(fps_->controller.get(), nullptr);
    run_fixed_steps(1);
    EXPECT_EQ(fps_->controller.get(), cc_);
}

TEST_F(FpsCTest, WithoutInputOnTheGroundPressesDownEveryStepWithTheWalkOff) {
    land();
    // Something else left the walk on: the first grounded step without input switches it off.
    animator_->set_enabled(true);
    walk_->set_active(true);
    const Vec3 rest = player_->position();
    for (int i = 0; i < 20; ++i) {
        run_fixed_steps(1);
        ASSERT_TRUE(cc_->is_grounded()) << "step " << i;
        // The downward part is set afresh on each grounded step, so it stays at -20 * 0.02 = -0.4
        // instead of growing as it does in a fall.
        EXPECT_TRUE(near_vec(fps_->move_direction(), Vec3(0, -20.f * test::kFixedStep, 0), 1e-6f));
        EXPECT_FALSE(animator_->enabled());
        EXPECT_FALSE(walk_->active_self());
    }
    EXPECT_TRUE(near_vec(player_->position(), rest, 1e-3f)) << "neither sinks nor creeps";
}

TEST_F(FpsCTest, FallsWithItsOwnGravityBeforeItIsGrounded) {
    // Placed high up without land(), so the fall starts from rest and five steps stay far above
    // the floor. The speed grows by 30 * 0.02 = 0.6 a step, to 3 after the fifth.
    player_->set_position(Vec3(0, 10, 0));
    fps_->gravity = 30.f;
    for (int i = 1; i <= 5; ++i) {
        run_fixed_steps(1);
        EXPECT_NEAR(fps_->move_direction().y, -30.f * test::kFixedStep * static_cast<float>(i),
                    1e-4f);
    }
    EXPECT_FALSE(cc_->is_grounded());
}

// One joystick position and heading, with the velocity and walk state expected after a single
// grounded step. h and v are the Horizontal and Vertical axes, and yaw is in degrees.
struct WalkCase {
    const char* name;
    float h, v;
    float yaw;  // the player's heading
    bool walking;
    Vec3 velocity;  // horizontal, world axes
};
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class FpsCWalkTest : public FpsCTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(FpsCWalkTest, JoystickDeflectionSetsTheVelocityAndTheWalk) {
    const WalkCase c = GetParam();
    player_->set_euler_angles(Vec3(0, c.yaw, 0));
    land();
    // Both start opposite to the expected state, so the test fails if the step leaves them alone.
    animator_->set_enabled(!c.walking);
    walk_->set_active(!c.walking);
    script().set_axis("Horizontal", c.h);
    script().set_axis("Vertical", c.v);
    const Vec3 before = player_->position();
    run_fixed_steps(1);

    const Vec3 md = fps_->move_direction();
    // The vertical part is left out because it carries the controller's gravity.
    EXPECT_TRUE(near_vec(Vec3(md.x, 0, md.z), c.velocity, 1e-4f));
    EXPECT_EQ(animator_->enabled(), c.walking);
    EXPECT_EQ(walk_->active_self(), c.walking);
    const Vec3 moved = player_->position() - before;
    // Checks the real movement as well as the intended one: at 6 units a second a step covers
    // 0.12.
    EXPECT_TRUE(near_vec(Vec3(moved.x, 0, moved.z), c.velocity * test::kFixedStep, 1e-3f));
}

const float kDiag = 6.f;  // full diagonal: not normalised, so each axis keeps the full speed

// At the default speed of 6 a deflection of 0.2 gives 1.2, so there is no dead zone at that size.
// A heading of 90 degrees turns forward from +z to +x, and right from +x to -z. The full diagonal
// has a length of about 8.49.
INSTANTIATE_TEST_SUITE_P(
    Deflections, FpsCWalkTest,
    ::testing::Values(WalkCase{"Rest", 0.f, 0.f, 0.f, false, Vec3(0.f)},
                      WalkCase{"SmallLeftAloneCounts", -0.2f, 0.f, 0.f, true, Vec3(-1.2f, 0, 0)},
                      WalkCase{"SmallBackAloneCounts", 0.f, -0.2f, 0.f, true, Vec3(0, 0, -1.2f)},
                      WalkCase{"FullForward", 0.f, 1.f, 0.f, true, Vec3(0, 0, 6)},
                      WalkCase{"FullDiagonalIsFaster", 1.f, 1.f, 0.f, true, Vec3(kDiag, 0, kDiag)},
                      WalkCase{"ForwardAlongTheHeading", 0.f, 1.f, 90.f, true, Vec3(6, 0, 0)},
                      WalkCase{"RightAlongTheHeading", 1.f, 0.f, 90.f, true, Vec3(0, 0, -6)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FpsCTest, SpeedScalesTheWalk) {
    fps_->speed = 2.5f;
    land();
    script().set_axis("Vertical", 0.5f);
    run_fixed_steps(1);
    EXPECT_NEAR(fps_->move_direction().z, 1.25f, 1e-5f);
}

TEST_F(FpsCTest, HoldingJumpJumpsAgainOnEveryGroundedStep) {
    land();
    script().set_button("Jump", true);
    const float dt = test::kFixedStep;
    size_t grounded_steps = 0;
    // A jump lasts about 40 steps: the height after n steps, 0.02 * (8n - 0.2n(n + 1)), is back at
    // 0 for n = 39. So 200 steps hold about five jumps.
    for (int i = 0; i < 200; ++i) {
        // All three are read before the step, because the grounded state left by the previous step
        // decides whether this one jumps.
        const bool grounded = cc_->is_grounded();
        const float vy = fps_->move_direction().y;
        const size_t plays = jump_plays();
        run_fixed_steps(1);
        if (grounded) {
            ++grounded_steps;
            // Gravity already acts in the step of the take-off, so the speed is 8 - 0.4 = 7.6 and
            // not the full 8.
            EXPECT_NEAR(fps_->move_direction().y, 8.f - 20.f * dt, 1e-5f) << "step " << i;
            EXPECT_EQ(jump_plays(), plays + 1) << "the sound restarts at every jump";
        } else {
            EXPECT_NEAR(fps_->move_direction().y, vy - 20.f * dt, 1e-5f) << "step " << i;
            EXPECT_EQ(jump_plays(), plays) << "no jump in the air, step " << i;
        }
    }
    // 8 up against 20 down: 0.8 s in the air per jump, so 4 s hold several jumps.
    EXPECT_GE(grounded_steps, 4u);
    // Catches a sound played outside a jump, and a jump without one, over the whole run.
    EXPECT_EQ(jump_plays(), grounded_steps);
    EXPECT_TRUE(jump_->get_component<AudioSource>()->is_playing());
}

TEST_F(FpsCTest, JumpSpeedSetsTheTakeOff) {
    fps_->jumpSpeed = 3.f;
    land();
    script().set_button("Jump", true);
    const float y = player_->position().y;
    run_fixed_steps(1);
    EXPECT_NEAR(fps_->move_direction().y, 3.f - 20.f * test::kFixedStep, 1e-5f);
    // The take-off speed of 3 - 0.4 = 2.6 lifts the player by 0.052 in this step, enough to leave
    // the ground.
    EXPECT_NEAR(player_->position().y - y, (3.f - 20.f * test::kFixedStep) * test::kFixedStep,
                1e-3f);
    EXPECT_FALSE(cc_->is_grounded());
}

TEST_F(FpsCTest, WalkingOffALedgeKeepsTheLastGroundVelocity) {
    // A ledge 3 units ahead; beyond it nothing.
    floor_->set_active(false);
    box(Vec3(0, -0.5f, 0), Vec3(6, 1, 6), "ledge");
    land();
    script().set_axis("Vertical", 1.f);
    // At 0.12 a step the edge is about 25 steps away. The guard ends the loop if the player never
    // leaves the ledge, and the assertion after it then fails.
    int guard = 0;
    while (cc_->is_grounded() && guard++ < 200) run_fixed_steps(1);
    ASSERT_FALSE(cc_->is_grounded());
    // The walk has to be on at this point, or the checks in the air could not show that it is
    // kept.
    ASSERT_TRUE(animator_->enabled());
    ASSERT_TRUE(walk_->active_self());

    // In the air the joystick has no say, and the walk keeps its last state.
    script().set_axis("Vertical", -1.f);
    script().set_axis("Horizontal", 1.f);
    float vy = fps_->move_direction().y;
    for (int i = 0; i < 30; ++i) {
        const Vec3 before = player_->position();
        run_fixed_steps(1);
        ASSERT_FALSE(cc_->is_grounded());
        const Vec3 md = fps_->move_direction();
        // On the ground this joystick position would ask for (6, 0, -6), so a velocity still at
        // (0, 0, 6) shows it is ignored.
        EXPECT_TRUE(near_vec(Vec3(md.x, 0, md.z), Vec3(0, 0, 6), 1e-5f)) << "step " << i;
        EXPECT_NEAR(md.y, vy - 20.f * test::kFixedStep, 1e-5f);
        // Each step is compared with the one before it, so rounding errors do not add up over the
        // fall.
        vy = md.y;
        EXPECT_NEAR(player_->position().z - before.z, 6.f * test::kFixedStep, 1e-3f);
        EXPECT_LT(player_->position().y, before.y);
        EXPECT_TRUE(animator_->enabled());
        EXPECT_TRUE(walk_->active_self());
    }
}

TEST_F(FpsCTest, DoesNothingWhileTheGameIsPaused) {
    land();
    script().set_axis("Vertical", 1.f);
    // Set after landing, which needs running time to bring the player to the floor.
    rt().time().set_time_scale(0.f);
    const Vec3 at = player_->position();
    rt().run_frames(30);
    EXPECT_TRUE(near_vec(player_->position(), at, 1e-6f));
    // land() left the walk sound off, so it would be on by now if a step had seen the joystick.
    EXPECT_FALSE(walk_->active_self());
}

// ---- swap buttons -------------------------------------------------------------------------

// One character per entry: '1' active afterwards, '0' inactive, '.' untouched.
struct SwapCase {
    const char* name;
    const char* arg;
    // The selected gun's index in guns, put into SelectionRecord::GunCount before the press.
    int gun_count;
    // One character for each of the 11 guns. Entries 7 to 9 are the pickup weapons and 10 is the
    // alternative item.
    const char* guns;
    const char* btns;
};
void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

class FpsCSwapTest : public FpsCTest, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(FpsCSwapTest, ButtonsSetTheEntriesInTheirOrder) {
    const SwapCase c = GetParam();
    // GunCount is static and outlives the test, so each test that depends on it sets its own value
    // first.
    SelectionRecord::GunCount = c.gun_count;
    // Every entry starts opposite to what the press should leave; untouched ones alternate.
    auto prepare = [](const std::vector<GameObject*>& list, const char* want) {
        // want is indexed by the list's length, so its string needs a character for every entry.
        for (size_t i = 0; i < list.size(); ++i)
            list[i]->set_active(want[i] == '.' ? i % 2 == 0 : want[i] == '0');
    };
    auto check = [](const std::vector<GameObject*>& list, const char* want, const char* what) {
        for (size_t i = 0; i < list.size(); ++i) {
            const bool expected = want[i] == '.' ? i % 2 == 0 : want[i] == '1';
            EXPECT_EQ(list[i]->active_self(), expected) << what << " entry " << i;
        }
    };
    prepare(guns_, c.guns);
    prepare(btns_, c.btns);
    fps_->Btn(c.arg);
    check(guns_, c.guns, "guns");
    check(btns_, c.btns, "Btns");
}

// The selected gun is set first and the pickups and item after it, so the later writes win. With
// "on" and gun 8, entry 8 is switched on and then off with the other pickups. With "off" and gun
// 10, entry 10 goes off and then on as the alternative item.
INSTANTIATE_TEST_SUITE_P(
    Presses, FpsCSwapTest,
    ::testing::Values(SwapCase{"OnTakesTheGunBack", "on", 2, "..1....0000", "01"},
                      SwapCase{"OnWithGunZero", "on", 0, "1......0000", "01"},
                      SwapCase{"OnWithGunEightUndoesItself", "on", 8, ".......0000", "01"},
                      SwapCase{"OnWithGunTenEndsWithTheItemOff", "on", 10, ".......0000", "01"},
                      SwapCase{"OffTakesTheAlternativeItem", "off", 2, "..0....0001", "10"},
                      SwapCase{"OffWithGunEight", "off", 8, ".......0001", "10"},
                      SwapCase{"OffWithGunTenEndsWithTheItemOn", "off", 10, ".......0001", "10"},
                      SwapCase{"ArgumentsAreCaseSensitive", "On", 2, "...........", ".."},
                      SwapCase{"OtherArgumentsDoNothing", "auto", 2, "...........", ".."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FpsCTest, SwapButtonsTakeAPickupWeaponAwayForGood) {
    SelectionRecord::GunCount = 1;
    guns_[1]->set_active(false);
    // A pickup weapon in hand while GunCount still names gun 1, which is why "on" brings back gun
    // 1 and not this one.
    guns_[9]->set_active(true);
    fps_->Btn("off");
    fps_->Btn("on");
    EXPECT_TRUE(guns_[1]->active_self());
    EXPECT_FALSE(guns_[9]->active_self());
    EXPECT_FALSE(guns_[10]->active_self());
}

TEST_F(FpsCTest, AGunCountBeyondTheListIsReportedNotUsed) {
    // One past the end, as the valid entries are 0 to 10.
    SelectionRecord::GunCount = 11;
    guns_[10]->set_active(false);
    fps_->Btn("off");
    // The bad index is skipped but the rest of the press still runs, so the alternative item comes
    // on.
    EXPECT_TRUE(guns_[10]->active_self());
    EXPECT_TRUE(log_.contains("guns has no entry 11", LogLevel::error));
}

// ---- pickups ------------------------------------------------------------------------------

class FpsCPickupTest : public FpsCTest {
protected:
    // A pickup around the player: a root with the trigger on a child, tagged `tag`.
    GameObject& pickup(const char* tag) {
        // Three levels deep, with the tag on the middle one, so a test can tell whether the whole
        // crate goes or just the tagged part.
        GameObject& root = rt().create_object(std::string("crate ") + tag);
        root.set_position(player_->position());
        GameObject& t = rt().create_object("trigger", &root);
        t.set_tag(tag);
        auto& c = t.add_component<BoxCollider>();
        // Reaches 1.5 units to each side of the player, so the two overlap from the first step
        // without any walking.
        c.size = Vec3(3.f);
        c.is_trigger = true;
        c.refresh();
        rt().create_object("decoration", &t);
        return root;
    }
};

// A trigger's tag and the gun entry that touching it should switch on.
struct PickupCase {
    const char* tag;
    int entry;  // -1: not a pickup
};
void PrintTo(const PickupCase& c, std::ostream* os) { *os << c.tag; }

class FpsCPickupTagTest : public FpsCPickupTest,
                          public ::testing::WithParamInterface<PickupCase> {};

TEST_P(FpsCPickupTagTest, ATaggedPickupReplacesWhateverWasHeld) {
    const PickupCase c = GetParam();
    land();
    SelectionRecord::GunCount = 3;
    // Starts from a known state, with just the selected gun, one pickup and the alternative item
    // held.
    for (GameObject* g : guns_) g->set_active(false);
    guns_[3]->set_active(true);
    guns_[7]->set_active(true);  // an earlier pickup
    guns_[10]->set_active(true);
    // An ObjRef turns empty when its object is destroyed, so it can be tested after the removal,
    // when a plain reference would dangle.
    ObjRef crate = pickup(c.tag);
    ObjRef trigger = crate->children()[0];
    ObjRef decoration = trigger->children()[0];
    run_fixed_steps(1);
    rt().step_frame(0.f);  // the removal takes effect at the end of a frame

    // An unknown tag must change nothing: the held guns stay on and the crate stays in the scene.
    if (c.entry < 0) {
        EXPECT_TRUE(guns_[3]->active_self());
        EXPECT_TRUE(guns_[7]->active_self());
        EXPECT_TRUE(guns_[10]->active_self());
        EXPECT_TRUE(crate);
        return;
    }
    EXPECT_FALSE(guns_[3]->active_self());
    // For "Pickup" entry 7 was on already and must stay on; for the other two tags it has to go
    // off.
    for (int i = 7; i <= 9; ++i) EXPECT_EQ(guns_[i]->active_self(), i == c.entry) << i;
    EXPECT_FALSE(guns_[10]->active_self());
    // These were switched off above, so one that is on now was set by mistake.
    for (int i : {0, 1, 2, 4, 5, 6}) EXPECT_FALSE(guns_[i]->active_self()) << "untouched " << i;
    EXPECT_FALSE(crate) << "the pickup's topmost object goes";
    EXPECT_FALSE(trigger);
    EXPECT_FALSE(decoration);
}

// The tag has to match exactly: another case, as in "pickup1", or another number, as in "Pickup3",
// is not a pickup.
INSTANTIATE_TEST_SUITE_P(Tags, FpsCPickupTagTest,
                         ::testing::Values(PickupCase{"Pickup", 7}, PickupCase{"Pickup1", 8},
                                           PickupCase{"Pickup2", 9}, PickupCase{"Untagged", -1},
                                           PickupCase{"pickup1", -1}, PickupCase{"Pickup3", -1}),
                         [](const auto& info) { return std::string(info.param.tag); });

TEST_F(FpsCPickupTest, ALaterPickupReplacesAnEarlierOne) {
    land();
    SelectionRecord::GunCount = 0;
    guns_[0]->set_active(true);
    pickup("Pickup");
    run_fixed_steps(2);
    // Asserted, since the second half means something only if the first pickup is really held.
    ASSERT_TRUE(guns_[7]->active_self());
    ASSERT_FALSE(guns_[0]->active_self());

    // Placed around the player where it now stands, so this one too is taken without walking.
    pickup("Pickup2");
    run_fixed_steps(2);
    EXPECT_FALSE(guns_[7]->active_self());
    EXPECT_FALSE(guns_[8]->active_self());
    EXPECT_TRUE(guns_[9]->active_self());
    EXPECT_FALSE(guns_[0]->active_self());
}

TEST_F(FpsCPickupTest, WalkingIntoAPickupTakesIt) {
    land();
    GameObject& crate = pickup("Pickup1");
    // Moved away before a step runs, so it is not taken where it was created. Its near side is
    // then 3.5 units ahead, at most 30 steps at 0.12 each, well inside the guard of 100.
    crate.set_position(player_->position() + Vec3(0, 0, 5));
    // The loop watches this reference because crate itself dangles once the pickup is removed.
    ObjRef ref = crate;
    script().set_axis("Vertical", 1.f);
    int guard = 0;
    while (ref && guard++ < 100) run_fixed_steps(1);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(guns_[8]->active_self());
}

}  // namespace
}  // namespace sp
