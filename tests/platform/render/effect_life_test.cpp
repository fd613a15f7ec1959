// How long an effect that is only seen stays, and what it leaves behind.

#include "platform/render/effect_life.h"

#include <gtest/gtest.h>

#include "expect_vec.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

class EffectLifeTest : public test::RuntimeTest {};

TEST_F(EffectLifeTest, AnEffectGoesOnceItsSecondsOfGameTimeAreOver) {
    GameObject& g = rt().create_object("spark");
    g.add_component<EffectLifetime>().seconds = 0.5f;
    const ObjRef ref = g.ref();
    rt().run_seconds(0.4);
    ASSERT_EQ(ref.get(), &g);
    // A paused game holds it.
    rt().time().set_time_scale(0.f);
    rt().run_seconds(1.0);
    ASSERT_EQ(ref.get(), &g);
    rt().time().set_time_scale(1.f);
    rt().run_seconds(0.15);
    EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(EffectLifeTest, ABlastLeavesItsRemainsUprightWhereItIs) {
    GameObject& remains = rt().create_template("Remains");
    GameObject& blast = rt().create_object("blast");
    blast.set_position(Vec3(1.f, 2.f, 3.f));
    blast.set_rotation(euler(40.f, 70.f, 10.f));
    blast.add_component<LeaveBehind>().remains = TemplateRef{remains.ref()};
    EXPECT_EQ(rt().find_by_name("Remains"), nullptr);
    rt().step_frame(0.0);
    GameObject* left = rt().find_by_name("Remains");
    ASSERT_NE(left, nullptr);
    test::expect_vec(left->position(), blast.position());
    test::expect_vec(left->up(), kUp);
    EXPECT_EQ(left->parent(), nullptr);
}

}  // namespace
}  // namespace sp
