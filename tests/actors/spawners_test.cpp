// Spawner and PlayerSpawner: counts by tag, pauses, offsets, sizes and the cursor lock.

#include "actors/spawners.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "actor_fixture.h"
#include "platform/input/input.h"

namespace sp {
namespace {

using test::near_vec;
using test::same_rotation;

const Vec3 kSpawnerAt(10, 2, -4);

// Sets up a tagged template with a child and a spawner that copies it. The limits have to be set
// before stepping, as the first copy comes at the first step.
class SpawnerTest : public test::ActorTest {
protected:
    SpawnerTest() {
        tmpl_ = &rt().create_template("crate");
        tmpl_->set_tag("Crate");
        tmpl_->set_local_position(Vec3(-50, 7, 3));  // not used: copies appear at the spawner
        tmpl_->set_local_rotation(euler(0, 30, 10));
        tmpl_->set_local_scale(Vec3(0.5f));
        rt().create_object("lid", tmpl_);
        spawner_obj_ = &rt().create_object("spawner");
        spawner_obj_->set_position(kSpawnerAt);
        spawner_ = &spawner_obj_->add_component<Spawner>();
        spawner_->spawnTemplate = TemplateRef{tmpl_->ref()};
    }

    // A tagged root object that did not come from the spawner: while active it counts towards
    // maxAmount, but it never shows in copies().
    GameObject& placed_crate() {
        GameObject& o = rt().create_object("placed crate");
        o.set_tag("Crate");
        return o;
    }

    size_t copies() const { return spawner_obj_->children().size(); }

    // Game times at which copies appeared, over `seconds` of fixed steps.
    std::vector<double> spawn_times(double seconds) {
        std::vector<double> times;
        // Adding 0.5 rounds to the nearest whole step; the cast alone would drop one whenever the
        // division lands just under it.
        const auto steps = static_cast<uint64_t>(seconds / test::kFixedStep + 0.5);
        for (uint64_t i = 0; i < steps; ++i) {
            const size_t before = copies();
            run_fixed_steps(1);
            // Only one time is noted per step, so two copies in one step would go missing from the
            // list.
            EXPECT_LE(copies(), before + 1) << "one spawn per step at most";
            if (copies() > before) times.push_back(rt().time().time_exact());
        }
        return times;
    }

    GameObject* tmpl_;
    GameObject* spawner_obj_;
    Spawner* spawner_;
};

TEST_F(SpawnerTest, TopsUpToMaxAmountCountingPlacedObjectsWithTheTag) {
    placed_crate();
    placed_crate();
    GameObject& off = placed_crate();
    off.set_active(false);  // inactive ones do not count
    spawner_->maxAmount = 3;
    spawner_->maxInterval = 2;
    run_fixed_steps(1);
    EXPECT_EQ(copies(), 1u) << "the first copy comes at the first step";
    EXPECT_EQ(rt().count_with_tag("Crate"), 3);
    // Ten seconds span several pauses of at most 2 s, so a spawner that ignored the two active
    // placed crates would have gone on to 3 copies.
    run_fixed_steps(500);
    EXPECT_EQ(copies(), 1u);
    EXPECT_EQ(rt().count_with_tag("Crate"), 3);
}

TEST_F(SpawnerTest, CopiesComeOneAtATimeAfterARandomPauseOfOneToMaxInterval) {
    spawner_->maxAmount = 6;
    spawner_->maxInterval = 3;
    spawner_->maxRadius = 2;
    // The first copy and five gaps of at most about 3 s need some 15 s, so 25 s leaves time for a
    // seventh copy to show up if the limit failed.
    const std::vector<double> times = spawn_times(25);
    ASSERT_EQ(times.size(), 6u);
    EXPECT_NEAR(times[0], test::kFixedStep, 1e-6);
    std::set<long> gaps;
    for (size_t i = 1; i < times.size(); ++i) {
        const double gap = times[i] - times[i - 1];
        EXPECT_GT(gap, 1.0) << i;
        // A copy can only appear on a fixed step, so a pause that ends between two steps stretches
        // to the next one; the last term covers rounding.
        EXPECT_LE(gap, 3.0 + test::kFixedStep + 1e-4) << i;
        gaps.insert(static_cast<long>(gap * 50));
    }
    EXPECT_GT(gaps.size(), 1u) << "the pause is drawn anew each time";
}

TEST_F(SpawnerTest, WithAMaxIntervalOfOneTheCopiesComeJustOverASecondApart) {
    spawner_->maxAmount = 4;
    spawner_->maxInterval = 1;
    // The pause is drawn from 1 to 1, so no randomness is left: a gap is one second plus at most
    // two steps.
    const std::vector<double> times = spawn_times(5);
    ASSERT_EQ(times.size(), 4u);
    for (size_t i = 1; i < times.size(); ++i) {
        EXPECT_GT(times[i] - times[i - 1], 1.0);
        EXPECT_LE(times[i] - times[i - 1], 1.0 + 2 * test::kFixedStep + 1e-4);
    }
}

TEST_F(SpawnerTest, CopiesAppearInTheSquareAroundTheSpawnerAsItsChildren) {
    spawner_obj_->set_euler_angles(Vec3(0, 45, 0));  // the square stays in world axes
    spawner_->maxAmount = 12;
    spawner_->maxInterval = 1;
    spawner_->maxRadius = 3;
    spawn_times(15);
    ASSERT_EQ(copies(), 12u);
    float spread = 0.f;
    for (GameObject* c : spawner_obj_->children()) {
        const Vec3 p = c->position();
        EXPECT_NEAR(p.y, kSpawnerAt.y, 1e-4f);
        // Each axis is checked alone because the area is a square: a copy near a corner may lie up
        // to 3 x 1.41 = 4.24 units away.
        EXPECT_LE(std::abs(p.x - kSpawnerAt.x), 3.f + 1e-4f);
        EXPECT_LE(std::abs(p.z - kSpawnerAt.z), 3.f + 1e-4f);
        spread = std::max({spread, std::abs(p.x - kSpawnerAt.x), std::abs(p.z - kSpawnerAt.z)});
        EXPECT_TRUE(same_rotation(c->rotation(), euler(0, 30, 10)))
            << "the template's own rotation, kept when attached";
        EXPECT_TRUE(c->compare_tag("Crate"));
        EXPECT_EQ(c->children().size(), 1u) << "the whole template is copied";
    }
    // Rules out copies piled up at the centre, which would pass the limits above.
    EXPECT_GT(spread, 1.f);
}

TEST_F(SpawnerTest, RemovingTheSpawnerRemovesItsCopies) {
    spawner_->maxAmount = 2;
    spawner_->maxInterval = 1;
    spawn_times(2);
    ASSERT_EQ(rt().count_with_tag("Crate"), 2);
    rt().destroy(*spawner_obj_);
    rt().step_frame(0.0);
    EXPECT_EQ(rt().count_with_tag("Crate"), 0);
}

TEST_F(SpawnerTest, SpawnersSharingATagShareTheLimit) {
    GameObject& other = rt().create_object("second spawner");
    auto& s2 = other.add_component<Spawner>();
    s2.spawnTemplate = spawner_->spawnTemplate;
    s2.maxAmount = spawner_->maxAmount = 3;
    s2.maxInterval = spawner_->maxInterval = 1;
    // Either spawner counts the other's copies too, so a place filled by one is taken for both;
    // separate counts would end at 6.
    spawn_times(10);
    EXPECT_EQ(rt().count_with_tag("Crate"), 3);
}

struct ScaleCase {
    const char* name;
    int32_t max_scale;
    std::set<float> sizes;
};
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class SpawnerScaleTest : public SpawnerTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(SpawnerScaleTest, CopiesGetAWholeNumberSizeBelowMaxScale) {
    const ScaleCase c = GetParam();
    spawner_->maxScale = c.max_scale;
    // If three sizes are drawn evenly, the chance that 24 copies miss one of them is about 3 x
    // (2/3)^24, or 0.02 percent, so the exact set can be expected.
    spawner_->maxAmount = 24;
    spawner_->maxInterval = 1;
    spawn_times(26);
    ASSERT_EQ(copies(), 24u);
    std::set<float> sizes;
    for (GameObject* copy : spawner_obj_->children()) {
        const Vec3 s = copy->lossy_scale();
        EXPECT_FLOAT_EQ(s.x, s.y);
        EXPECT_FLOAT_EQ(s.x, s.z);
        sizes.insert(s.x);
    }
    EXPECT_EQ(sizes, c.sizes);
}

// The max scale itself is excluded: 4 gives 1, 2 or 3, and 2 leaves only 1, which replaces the
// template's 0.5. At 1 or below no whole size remains and the 0.5 is kept.
INSTANTIATE_TEST_SUITE_P(MaxScales, SpawnerScaleTest,
                         ::testing::Values(ScaleCase{"DefaultKeepsTheTemplateSize", 1, {0.5f}},
                                           ScaleCase{"ZeroKeepsTheTemplateSize", 0, {0.5f}},
                                           ScaleCase{"NegativeKeepsTheTemplateSize", -3, {0.5f}},
                                           ScaleCase{"TwoGivesSizeOne", 2, {1.f}},
                                           ScaleCase{"FourGivesOneToThree", 4, {1.f, 2.f, 3.f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpawnerTest, WithoutATemplateDoesNothingAtAll) {
    spawner_->spawnTemplate = TemplateRef{};
    spawner_->maxAmount = 5;
    spawner_->maxInterval = 1;
    const size_t objects = rt().object_count();
    run_fixed_steps(200);
    EXPECT_EQ(rt().object_count(), objects);
    // Not even a random draw was made.
    Random fresh(rt().random().seed());
    // A generator with the same seed gives the same first value only while the runtime's one has
    // not been advanced, so equal values mean the steps drew nothing.
    EXPECT_EQ(rt().random().value(), fresh.value());
}

TEST_F(SpawnerTest, ARemovedTemplateStopsTheSpawning) {
    spawner_->maxAmount = 5;
    spawner_->maxInterval = 1;
    // One second holds the first copy at 0.02 s but not the second, which needs a pause of at
    // least 1 s after it.
    spawn_times(1);
    ASSERT_EQ(copies(), 1u);
    // The copy already made outlives its template; only new ones stop. tmpl_ must not be used
    // after this.
    rt().destroy(*tmpl_);
    spawn_times(5);
    EXPECT_EQ(copies(), 1u);
}

// ---- PlayerSpawner ------------------------------------------------------------------------

class PlayerSpawnerTest : public test::ActorTest {
protected:
    PlayerSpawner& spawner() {
        return rt().create_object("player spawner").add_component<PlayerSpawner>();
    }
};

TEST_F(PlayerSpawnerTest, SpawnsOneCopyAsTheTemplateLiesAndLocksTheCursor) {
    GameObject& tmpl = rt().create_template("player rig");
    tmpl.set_local_position(Vec3(3, 1, 4));
    tmpl.set_local_rotation(euler(0, 90, 0));
    rt().create_object("camera", &tmpl);
    GameObject& holder = rt().create_object("holder");
    // A holder far from the template shows which placement counts: the copy takes the template's
    // own, with no parent, unlike the copies a Spawner makes.
    holder.set_position(Vec3(100, 0, 0));
    auto& s = holder.add_component<PlayerSpawner>();
    s.spawnTemplate = TemplateRef{tmpl.ref()};
    ASSERT_FALSE(input().cursor_locked());
    rt().run_frames(5);

    GameObject* rig = rt().find_by_name("player rig");
    ASSERT_NE(rig, nullptr);
    EXPECT_FALSE(rig->is_template());
    EXPECT_EQ(rig->parent(), nullptr);
    EXPECT_TRUE(near_vec(rig->position(), Vec3(3, 1, 4)));
    EXPECT_TRUE(same_rotation(rig->rotation(), euler(0, 90, 0)));
    EXPECT_EQ(rig->children().size(), 1u);
    size_t rigs = 0;
    // Adds 0 or 1 per root; the template is left out because it bears the same name. Five frames
    // must still give one copy.
    for (GameObject* g : rt().roots()) rigs += g->name() == "player rig" && !g->is_template();
    EXPECT_EQ(rigs, 1u);
    EXPECT_TRUE(input().cursor_locked());
}

TEST_F(PlayerSpawnerTest, WithoutATemplateStillLocksTheCursor) {
    spawner();
    const size_t objects = rt().object_count();
    rt().step_frame(1.0 / 60.0);
    EXPECT_TRUE(input().cursor_locked());
    EXPECT_EQ(rt().object_count(), objects);
}

TEST_F(PlayerSpawnerTest, APressOfThePrimaryButtonLocksTheCursorAgain) {
    spawner();
    rt().step_frame(1.0 / 60.0);
    input().set_cursor_locked(false);
    rt().run_frames(3);
    EXPECT_FALSE(input().cursor_locked()) << "nothing relocks without a press";

    // The scripted button stays down until it is set to false, so the frames after this one see a
    // held button, not a press.
    script().set_mouse_button(0, true);
    rt().step_frame(1.0 / 60.0);
    EXPECT_TRUE(input().cursor_locked());

    input().set_cursor_locked(false);
    rt().run_frames(3);
    EXPECT_FALSE(input().cursor_locked()) << "holding the button is not a new press";
    script().set_mouse_button(1, true);
    rt().step_frame(1.0 / 60.0);
    EXPECT_FALSE(input().cursor_locked()) << "the secondary button does not count";

    // The release needs a frame of its own: set up and down again without one between, the button
    // would look held throughout and no press would register.
    script().set_mouse_button(0, false);
    rt().step_frame(1.0 / 60.0);
    script().set_mouse_button(0, true);
    rt().step_frame(1.0 / 60.0);
    EXPECT_TRUE(input().cursor_locked());
}

}  // namespace
}  // namespace sp
