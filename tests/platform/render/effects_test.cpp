// Billboards, particle bursts and tracers: their CPU state over scaled game time, and the
// quads the renderer is handed for them.

#include "platform/render/effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/random.h"
#include "expect_vec.h"
#include "platform/graphics_quality.h"
#include "platform/physics/physics.h"
#include "platform/render/mesh_renderer.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

// Game time drives the effects here: tests step the runtime by known amounts and compare ages,
// positions and alpha with closed-form values. Enabling a burst makes it emit from the runtime's
// random generator, and tests that need a particular spread or seed call emit again with their
// own. The quad tests then pass an eye, a right and an up vector to collect_effect_quads and check
// the corners, order and colour it derives from the same components. Frame times such as 0.125 are
// exact in binary, so sums of steps add no rounding.
constexpr float kGravity = 9.81f;

class EffectsTest : public test::RuntimeTest {
protected:
    // A burst whose fields are set before it is enabled, as a template copy's are.
    ParticleBurst& burst(Vec3 position, int32_t count = 16, float gravity_scale = 0.f) {
        GameObject& g = rt().create_object("burst");
        g.set_position(position);
        // Must come before the component is added: on an active object the burst would emit at
        // once, with its default count instead of the one asked for.
        g.set_active(false);
        auto& b = g.add_component<ParticleBurst>();
        b.count = count;
        b.gravity_scale = gravity_scale;
        // Longer than any of these tests runs, so particles expire just where a test shortens it.
        b.lifetime = 10.f;
        g.set_active(true);
        return b;
    }
};

TEST_F(EffectsTest, BurstEmitsCountParticlesAtItsPositionOnEnable) {
    ParticleBurst& b = burst(Vec3(1.f, 2.f, 3.f), 7);
    ASSERT_EQ(b.particles().size(), 7u);
    for (const Particle& p : b.particles()) {
        test::expect_vec(p.position, Vec3(1.f, 2.f, 3.f));
        EXPECT_EQ(p.age, 0.f);
        const float speed = glm::length(p.velocity);
        EXPECT_GE(speed, b.speed_min - 1e-4f);
        EXPECT_LE(speed, b.speed_max + 1e-4f);
    }
}

TEST_F(EffectsTest, ParticlesMoveByVelocityTimesGameTimeAndAge) {
    ParticleBurst& b = burst(Vec3(0.f), 5);
    // A copy, since stepping changes the burst's own particles.
    const std::vector<Particle> before = b.particles();
    for (int i = 0; i < 3; ++i) rt().step_frame(0.125);
    ASSERT_EQ(b.particles().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        // The burst sits at the origin without gravity, so position is simply velocity times 3 *
        // 0.125 = 0.375.
        EXPECT_TRUE(test::near_vec(b.particles()[i].position, before[i].velocity * 0.375f));
        EXPECT_NEAR(b.particles()[i].age, 0.375f, 1e-5f);
    }
}

TEST_F(EffectsTest, GravityPullsParticlesDownByItsScale) {
    ParticleBurst& b = burst(Vec3(0.f), 4, 2.f);
    const std::vector<Particle> before = b.particles();
    for (int i = 0; i < 4; ++i) rt().step_frame(0.125);
    const float t = 0.5f, g = 2.f * kGravity;
    for (size_t i = 0; i < before.size(); ++i) {
        const Particle& p = b.particles()[i];
        const Vec3 v0 = before[i].velocity;
        test::expect_vec(p.velocity, v0 - Vec3(0.f, g * t, 0.f), 1e-3f);
        // The drop is 0.5 * 19.62 * 0.25 = 2.4525. Adding speed before position in four steps
        // would give about 3.07, so the tolerance demands a result that does not depend on the
        // frame rate.
        test::expect_vec(p.position, v0 * t - Vec3(0.f, 0.5f * g * t * t, 0.f), 1e-3f);
    }
}

TEST_F(EffectsTest, TimeScaleZeroFreezesParticlesAndHalfSlowsThem) {
    ParticleBurst& b = burst(Vec3(0.f), 3);
    const std::vector<Particle> before = b.particles();
    rt().time().set_time_scale(0.f);
    rt().run_frames(10);
    for (size_t i = 0; i < before.size(); ++i) {
        test::expect_vec(b.particles()[i].position, before[i].position);
        EXPECT_EQ(b.particles()[i].age, 0.f);
    }
    rt().time().set_time_scale(0.5f);
    // A quarter second at half speed: 0.125 of game time.
    rt().step_frame(0.25);
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_TRUE(test::near_vec(b.particles()[i].position, before[i].velocity * 0.125f));
        EXPECT_NEAR(b.particles()[i].age, 0.125f, 1e-6f);
    }
}

TEST_F(EffectsTest, ParticlesGoOnceTheirLifetimeIsOver) {
    ParticleBurst& b = burst(Vec3(0.f), 6);
    // Set after the particles were emitted and still obeyed, so the limit is read from the burst
    // as it runs. At 0.25 the six remain; at 0.375 they are gone.
    b.lifetime = 0.3f;
    rt().step_frame(0.125);
    rt().step_frame(0.125);
    EXPECT_EQ(b.particles().size(), 6u);
    rt().step_frame(0.125);
    EXPECT_TRUE(b.particles().empty());
    EXPECT_TRUE(b.object().active_in_hierarchy());  // the burst removes nothing itself
}

TEST_F(EffectsTest, ColourRunsFromStartToEndOverTheLifetime) {
    ParticleBurst& b = burst(Vec3(0.f), 1);
    b.colour_start = Vec4(1.f, 0.f, 0.f, 1.f);
    b.colour_end = Vec4(0.f, 0.f, 1.f, 0.f);
    b.lifetime = 1.f;
    Particle p;
    p.age = 0.25f;
    const Vec4 c = b.colour_of(p);
    EXPECT_NEAR(c.r, 0.75f, 1e-6f);
    EXPECT_NEAR(c.b, 0.25f, 1e-6f);
    EXPECT_NEAR(c.a, 0.75f, 1e-6f);
    // A fade-in first raises the alpha from nothing, the colour running on as before.
    b.fade_in = 0.5f;
    const Vec4 rising = b.colour_of(p);
    EXPECT_NEAR(rising.r, 0.75f, 1e-6f);
    EXPECT_NEAR(rising.a, 0.75f * 0.5f, 1e-6f);
    p.age = 0.75f;
    EXPECT_NEAR(b.colour_of(p).a, 0.25f, 1e-6f);
}

TEST_F(EffectsTest, ConeSpreadKeepsDirectionsAroundTheObjectsUpAxis) {
    ParticleBurst& b = burst(Vec3(0.f), 64);
    b.object().set_euler_angles(Vec3(0.f, 0.f, -90.f));  // up now points along an x axis
    const Vec3 up = b.object().up();
    // Makes sure the rotation took effect, or the cone checks could pass around the unrotated
    // axis. The sign is left open.
    ASSERT_GT(std::abs(up.x), 0.99f);
    b.spread = 20.f;
    Random random(3);
    // Enabling already emitted 64 particles around the old axis. The count below shows that emit
    // replaces them rather than adding to them.
    b.emit(random);
    ASSERT_EQ(b.particles().size(), 64u);
    for (const Particle& p : b.particles())
        EXPECT_GE(glm::dot(glm::normalize(p.velocity), up), std::cos(glm::radians(20.f)) - 1e-4f);

    // The narrowest cone: each direction must equal the up axis.
    b.spread = 0.f;
    b.emit(random);
    for (const Particle& p : b.particles())
        EXPECT_TRUE(test::near_vec(glm::normalize(p.velocity), up));
}

TEST_F(EffectsTest, FullSpreadScattersOverTheSphere) {
    ParticleBurst& b = burst(Vec3(0.f), 200);
    b.spread = 180.f;
    Random random(11);
    b.emit(random);
    int downward = 0;
    for (const Particle& p : b.particles())
        if (p.velocity.y < 0.f) ++downward;
    // An even scatter puts about 100 of the 200 below the horizon, with a typical deviation of 7,
    // so these bounds are wide but still catch a hemisphere or a cone.
    EXPECT_GT(downward, 50);
    EXPECT_LT(downward, 150);
}

TEST_F(EffectsTest, SameSeedGivesTheSameBurst) {
    ParticleBurst& b = burst(Vec3(0.f), 8);
    // Separate generators, because each emit advances the one it is given; reusing the first would
    // continue its sequence instead of repeating it.
    Random first(42), second(42), other(43);
    b.emit(first);
    const std::vector<Particle> a = b.particles();
    b.emit(second);
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].velocity, b.particles()[i].velocity);
    b.emit(other);
    EXPECT_NE(a[0].velocity, b.particles()[0].velocity);
}

TEST_F(EffectsTest, EnablingDrawsFromTheRuntimesSharedGenerator) {
    ParticleBurst& b = burst(Vec3(0.f), 4);
    // Reseeded after the helper has enabled the burst, since that first emission has already drawn
    // numbers.
    rt().random().reseed(99);
    // Turning the component off and on again triggers a fresh emission.
    b.set_enabled(false);
    b.set_enabled(true);
    const std::vector<Particle> a = b.particles();
    rt().random().reseed(99);
    b.set_enabled(false);
    b.set_enabled(true);
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].velocity, b.particles()[i].velocity);
    Random same(99);
    b.emit(same);
    // Matching a plain generator with the same seed shows that enabling draws nothing else before
    // the first particle.
    EXPECT_EQ(a[0].velocity, b.particles()[0].velocity);
}

TEST_F(EffectsTest, ALowerQualityShowsFewerParticlesButDrawsTheSameRandomNumbers) {
    rt().add_service(std::make_unique<GraphicsSettings>());
    ParticleBurst& b = burst(Vec3(0.f), 20);
    for (GraphicsQuality q :
         {GraphicsQuality::high, GraphicsQuality::medium, GraphicsQuality::low}) {
        SCOPED_TRACE(static_cast<int>(q));
        rt().store().write(GraphicsQualitySetting::kKey, static_cast<int32_t>(q));
        rt().random().reseed(7);
        b.set_enabled(false);
        b.set_enabled(true);
        const size_t shown =
            static_cast<size_t>(std::ceil(20.f * graphics_preset(q).effects_density));
        EXPECT_EQ(b.particles().size(), shown);
        // The ones kept are the first of the full burst, and the generator is where a full
        // burst leaves it, so the game goes on the same.
        Random full(7);
        b.emit(full);
        const float after_full = full.range(0.f, 1.f);
        EXPECT_EQ(rt().random().range(0.f, 1.f), after_full);
    }
}

TEST_F(EffectsTest, AMarkIsShownForLessOfItsTimeAtALowerQualityAndItsObjectStays) {
    rt().add_service(std::make_unique<GraphicsSettings>());
    for (GraphicsQuality q :
         {GraphicsQuality::high, GraphicsQuality::medium, GraphicsQuality::low}) {
        SCOPED_TRACE(static_cast<int>(q));
        rt().store().write(GraphicsQualitySetting::kKey, static_cast<int32_t>(q));
        GameObject& g = rt().create_object("hole");
        auto& hole = g.add_component<Billboard>();
        hole.facing = BillboardFacing::forward;
        hole.mark_time = 2.f;
        auto& flash = g.add_component<Billboard>();  // no mark: shown all along
        const auto quads = [&] {
            return collect_effect_quads(rt(), Vec3(0.f, 0.f, -5.f), Vec3(1.f, 0.f, 0.f),
                                        Vec3(0.f, 1.f, 0.f))
                .size();
        };
        const int frames = static_cast<int>(std::lround(20.f * graphics_preset(q).decal_lifetime));
        rt().run_frames(frames - 1, 0.1);
        EXPECT_TRUE(hole.shown());
        EXPECT_EQ(quads(), 2u);
        rt().run_frames(2, 0.1);
        EXPECT_FALSE(hole.shown());
        EXPECT_TRUE(flash.shown());
        EXPECT_EQ(quads(), 1u);
        EXPECT_TRUE(g.active_in_hierarchy()) << "only the drawing stops";
        rt().destroy(g);
        rt().step_frame(0.1);
    }
}

TEST_F(EffectsTest, BillboardFadesOverItsFadeTimeOfGameTime) {
    GameObject& g = rt().create_object("flash");
    auto& fading = g.add_component<Billboard>();
    fading.colour = Vec4(1.f, 1.f, 1.f, 0.8f);
    fading.fade_time = 1.f;
    // Keeps its default fade time, to show that fading has to be asked for.
    auto& steady = g.add_component<Billboard>();
    EXPECT_NEAR(fading.alpha(), 0.8f, 1e-6f);
    rt().step_frame(0.25);
    rt().step_frame(0.25);
    // Half of the fade time has passed, so half of the colour's own alpha of 0.8 is left.
    EXPECT_NEAR(fading.alpha(), 0.4f, 1e-5f);
    rt().time().set_time_scale(0.f);
    rt().run_frames(20);
    EXPECT_NEAR(fading.alpha(), 0.4f, 1e-5f);  // paused: no fading
    rt().time().set_time_scale(1.f);
    rt().step_frame(0.25);
    rt().step_frame(0.25);
    rt().step_frame(0.25);
    // By now 1.25 seconds of game time have passed, beyond the fade time, and alpha stops at
    // exactly zero instead of going negative.
    EXPECT_EQ(fading.alpha(), 0.f);
    EXPECT_EQ(steady.alpha(), 1.f);
    fading.set_enabled(false);
    fading.set_enabled(true);  // enabling again starts the fade over
    EXPECT_NEAR(fading.alpha(), 0.8f, 1e-6f);
}

TEST_F(EffectsTest, AMarkFadesOutOverTheLastQuarterOfItsTime) {
    rt().store().write(GraphicsQualitySetting::kKey, static_cast<int32_t>(GraphicsQuality::high));
    // Steps short enough that the frame clock takes them whole.
    const float shown_for = 0.8f * graphics_preset(GraphicsQuality::high).decal_lifetime;
    GameObject& g = rt().create_object("hole");
    auto& hole = g.add_component<Billboard>();
    hole.mark_time = 0.8f;
    const float step = shown_for / 8.f;
    rt().run_frames(6, step);  // three quarters in
    EXPECT_NEAR(hole.alpha(), 1.f, 1e-4f);
    rt().step_frame(step);
    EXPECT_NEAR(hole.alpha(), 0.5f, 1e-3f);
    rt().step_frame(0.9 * step);
    EXPECT_NEAR(hole.alpha(), 0.05f, 1e-3f);
    EXPECT_TRUE(hole.shown());
}

// Flashes enabled at other times or places turn by other angles, the quad staying a square
// of the billboard's size facing the eye.
TEST_F(EffectsTest, ARolledBillboardTurnsInItsPlaneByAnAngleOfItsTimeAndPlace) {
    const auto roll_at = [&](Vec3 position) {
        GameObject& g = rt().create_object("flash");
        g.set_position(position);
        g.set_active(false);
        auto& b = g.add_component<Billboard>();
        b.random_roll = true;
        b.size = Vec2(0.2f);
        g.set_active(true);
        return &b;
    };
    const Billboard* a = roll_at(Vec3(0.f));
    const Billboard* b = roll_at(Vec3(1.f, 0.f, 0.f));
    rt().step_frame(0.02);
    const Billboard* c = roll_at(Vec3(0.f));
    EXPECT_NE(a->roll(), b->roll());
    EXPECT_NE(a->roll(), c->roll());
    EXPECT_EQ(roll_at(Vec3(0.f))->roll(), c->roll()) << "the same time and place: the same turn";
    const std::vector<EffectQuad> quads =
        collect_effect_quads(rt(), Vec3(0.f, 0.f, -5.f), Vec3(1.f, 0.f, 0.f), Vec3(0.f, 1.f, 0.f));
    ASSERT_FALSE(quads.empty());
    for (const EffectQuad& q : quads) {
        const Vec3 across = q.corners[1] - q.corners[0], upward = q.corners[3] - q.corners[0];
        EXPECT_NEAR(glm::length(across), 0.2f, 1e-5f);
        EXPECT_NEAR(glm::length(upward), 0.2f, 1e-5f);
        EXPECT_NEAR(glm::dot(across, upward), 0.f, 1e-6f);
        EXPECT_NEAR(across.z, 0.f, 1e-6f) << "still facing the eye";
    }
}

TEST_F(EffectsTest, TracerRunsItsLengthAlongTheForwardAxisAndFades) {
    GameObject& g = rt().create_object("tracer");
    g.set_position(Vec3(1.f, 0.f, 0.f));
    // Turned so that the forward axis lies along x; an end point that ignored the rotation would
    // be in the wrong place.
    g.set_euler_angles(Vec3(0.f, 90.f, 0.f));
    auto& t = g.add_component<Tracer>();
    t.length = 5.f;
    t.fade_time = 0.5f;
    test::expect_vec(t.start_point(), Vec3(1.f, 0.f, 0.f));
    test::expect_vec(t.end_point(), Vec3(1.f, 0.f, 0.f) + g.forward() * 5.f);
    EXPECT_NEAR(glm::length(t.end_point() - t.start_point()), 5.f, 1e-4f);
    EXPECT_NEAR(std::abs(g.forward().x), 1.f, 1e-4f);
    rt().step_frame(0.25);
    EXPECT_NEAR(t.alpha(), 0.5f, 1e-5f);
}

TEST(FadeFactor, FallsLinearlyAndNeverFadesForZero) {
    EXPECT_EQ(fade_factor(0.f, 0.f, 100.f), 1.f);
    // The arguments act as fade time, start and current time: 1 - (2.5 - 1) / 2 = 0.25. A fade
    // time of zero gives 1 without dividing by it.
    EXPECT_NEAR(fade_factor(2.f, 1.f, 2.5f), 0.25f, 1e-6f);
    EXPECT_EQ(fade_factor(2.f, 1.f, 5.f), 0.f);
    EXPECT_EQ(fade_factor(2.f, 1.f, 1.f), 1.f);
}

TEST_F(EffectsTest, QuadsComeFarthestFirstAndFaceAsAsked) {
    const Vec3 eye(0.f), right(1.f, 0.f, 0.f), up(0.f, 1.f, 0.f);
    GameObject& near_obj = rt().create_object("near");
    near_obj.set_position(Vec3(0.f, 0.f, 2.f));
    auto& near_flash = near_obj.add_component<Billboard>();
    near_flash.size = Vec2(2.f, 1.f);
    near_flash.additive = true;
    GameObject& hole = rt().create_object("hole");
    hole.set_position(Vec3(0.f, 0.f, 6.f));
    // Turns its forward axis across the view, so a quad wrongly made to face the camera would fail
    // the flatness check below.
    hole.set_euler_angles(Vec3(0.f, 90.f, 0.f));
    auto& mark = hole.add_component<Billboard>();
    mark.facing = BillboardFacing::forward;
    GameObject& hidden = rt().create_object("hidden");
    hidden.add_component<Billboard>();
    // An inactive object and, below, a disabled component: neither may add a quad to the two
    // expected.
    hidden.set_active(false);
    GameObject& off = rt().create_object("off");
    off.add_component<Tracer>().set_enabled(false);

    // The near object was created first, so this order comes from distance. Drawing from far to
    // near lets nearer translucent quads blend over farther ones.
    std::vector<EffectQuad> quads = collect_effect_quads(rt(), eye, right, up);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_NEAR(quads[0].distance, 6.f, 1e-4f);
    EXPECT_NEAR(quads[1].distance, 2.f, 1e-4f);
    EXPECT_TRUE(quads[1].additive);
    EXPECT_FALSE(quads[0].additive);
    // The camera-facing one spans the camera's right and up by its size.
    test::expect_vec(quads[1].corners[0], Vec3(-1.f, -0.5f, 2.f));
    // Corners 0 and 2 are opposite: half of the size (2, 1) to either side of the centre gives
    // (-1, -0.5) and (1, 0.5).
    test::expect_vec(quads[1].corners[2], Vec3(1.f, 0.5f, 2.f));
    // The flat one lies across its object's forward axis.
    for (const Vec3& c : quads[0].corners)
        EXPECT_NEAR(glm::dot(c - hole.position(), hole.forward()), 0.f, 1e-4f);
}

// A fireball right above a scorch, nearer the eye than the scorch's middle, still covers it,
// and glows through the smoke in front of it.
TEST_F(EffectsTest, MarksComeFirstThenWhatCoversThenWhatAddsLight) {
    struct Placed {
        const char* name;
        float z;
        BillboardFacing facing;
        bool additive;
    };
    const Placed placed[] = {{"fire far", 9.f, BillboardFacing::camera, true},
                             {"hole near", 1.f, BillboardFacing::forward, false},
                             {"smoke near", 2.f, BillboardFacing::camera, false},
                             {"fire near", 3.f, BillboardFacing::camera, true},
                             {"hole far", 6.f, BillboardFacing::forward, false},
                             {"smoke far", 8.f, BillboardFacing::camera, false}};
    for (const Placed& p : placed) {
        GameObject& g = rt().create_object(p.name);
        g.set_position(Vec3(0.f, 0.f, p.z));
        auto& b = g.add_component<Billboard>();
        b.facing = p.facing;
        b.additive = p.additive;
    }
    const std::vector<EffectQuad> quads = collect_effect_quads(rt(), Vec3(0.f), kRight, kUp);
    ASSERT_EQ(quads.size(), std::size(placed));
    const float order[] = {6.f, 1.f, 8.f, 2.f, 9.f, 3.f};
    for (size_t i = 0; i < std::size(order); ++i) {
        EXPECT_NEAR(quads[i].distance, order[i], 1e-4f) << i;
        EXPECT_EQ(quads[i].mark, i < 2) << i;
        EXPECT_EQ(quads[i].additive, i >= 4) << i;
    }
}

TEST_F(EffectsTest, TracerQuadSpansItsLineWithItsWidth) {
    GameObject& g = rt().create_object("tracer");
    // Below the eye, so the tracer is not seen end-on.
    g.set_position(Vec3(0.f, -1.f, 3.f));
    auto& t = g.add_component<Tracer>();
    t.length = 4.f;
    t.width = 0.2f;
    std::vector<EffectQuad> quads =
        collect_effect_quads(rt(), Vec3(0.f), Vec3(1.f, 0.f, 0.f), Vec3(0.f, 1.f, 0.f));
    ASSERT_EQ(quads.size(), 1u);
    const EffectQuad& q = quads[0];
    // Corners 0 and 1 straddle the start and 2 and 3 the end, so the midpoint of each pair must
    // lie on the line itself.
    test::expect_vec(0.5f * (q.corners[0] + q.corners[1]), t.start_point());
    test::expect_vec(0.5f * (q.corners[2] + q.corners[3]), t.end_point());
    EXPECT_NEAR(glm::length(q.corners[1] - q.corners[0]), 0.2f, 1e-5f);
}

TEST_F(EffectsTest, ParticlesAreDrawnAsCameraFacingSquaresInTheirColour) {
    ParticleBurst& b = burst(Vec3(0.f, 0.f, 5.f), 3);
    b.size = 0.5f;
    b.colour_start = Vec4(0.f, 1.f, 0.f, 1.f);
    // Collected before a step runs, so the particles are still at the burst's position and show
    // the unmixed start colour.
    std::vector<EffectQuad> quads =
        collect_effect_quads(rt(), Vec3(0.f), Vec3(1.f, 0.f, 0.f), Vec3(0.f, 1.f, 0.f));
    ASSERT_EQ(quads.size(), 3u);
    for (const EffectQuad& q : quads) {
        EXPECT_NEAR(glm::length(q.corners[1] - q.corners[0]), 0.5f, 1e-5f);
        // The given right and up vectors have no z part, so a camera-facing square stays at the
        // particle's depth.
        EXPECT_NEAR(q.corners[0].z, 5.f, 1e-5f);
        EXPECT_EQ(q.colour, Vec4(0.f, 1.f, 0.f, 1.f));
    }
}

TEST_F(EffectsTest, ParticlesGrowOverTheirLifeAndAirSlowsThem) {
    ParticleBurst& b = burst(Vec3(0.f), 4);
    b.size = 0.5f;
    b.growth = 3.f;
    b.drag = 2.f;
    b.lifetime = 2.f;
    b.emit(rt().random());
    const Particle start = b.particles()[0];
    EXPECT_FLOAT_EQ(b.size_of(start), 0.5f);
    for (int i = 0; i < 60; ++i) b.simulate(1.f / 60.f);
    const Particle& later = b.particles()[0];
    // Half its life: halfway from its size to three times it.
    EXPECT_NEAR(b.size_of(later), 1.f, 1e-4f);
    // Without gravity the drag alone slows it: e^-2 of its speed after a second.
    EXPECT_NEAR(glm::length(later.velocity), glm::length(start.velocity) * std::exp(-2.f),
                1e-3f);
    EXPECT_LT(glm::length(later.position - start.position), glm::length(start.velocity));
}

TEST_F(EffectsTest, ABurstOfItsOwnRandomLeavesTheGamesGeneratorWhereItWas) {
    struct Case {
        bool own_random;
        bool moves_the_game;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.own_random);
        rt().random().reseed(5);
        GameObject& g = rt().create_object("burst");
        g.set_active(false);
        auto& b = g.add_component<ParticleBurst>();
        b.count = 12;
        b.own_random = c.own_random;
        g.set_active(true);
        ASSERT_EQ(b.particles().size(), 12u);
        EXPECT_NE(b.particles()[0].velocity, b.particles()[1].velocity);
        Random untouched(5);
        EXPECT_EQ(rt().random().value() != untouched.value(), c.moves_the_game);
    }
}

// A blast's scorch: flat on the first standing surface below its object, through a body in
// between (the grenade that went off), and not drawn with no ground within reach.
TEST_F(EffectsTest, AGroundMarkLiesFlatOnWhatStandsBelowItsObject) {
    register_physics_components();
    rt().add_service(std::make_unique<PhysicsWorld>());
    GameObject& floor = rt().create_object("floor");
    floor.set_position(Vec3(0.f, -0.5f, 0.f));
    auto& slab = floor.add_component<BoxCollider>();
    slab.size = Vec3(40.f, 1.f, 40.f);
    slab.refresh();
    GameObject& ball = rt().create_object("ball");
    ball.set_position(Vec3(0.f, 0.6f, 0.f));
    auto& round = ball.add_component<SphereCollider>();
    round.radius = 0.3f;
    round.refresh();
    ball.add_component<Rigidbody>().use_gravity = false;
    struct Case {
        const char* name;
        Vec3 at;
        bool shown;
    };
    const Case cases[] = {
        {"above a body lying on the floor", Vec3(0.f, 1.f, 0.f), true},
        {"in the air within reach", Vec3(6.f, 2.8f, 0.f), true},
        {"right on the floor", Vec3(-6.f, 0.f, 0.f), true},
        {"too high above the floor", Vec3(12.f, 4.f, 0.f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& g = rt().create_object("scorch");
        g.set_position(c.at);
        g.set_active(false);
        auto& mark = g.add_component<Billboard>();
        mark.facing = BillboardFacing::ground;
        mark.size = Vec2(2.f, 2.f);
        g.set_active(true);
        EXPECT_EQ(mark.shown(), c.shown);
        const std::vector<EffectQuad> quads =
            collect_effect_quads(rt(), Vec3(0.f, 10.f, -10.f), kRight, kUp);
        ASSERT_EQ(quads.size(), c.shown ? 1u : 0u);
        if (c.shown) {
            for (const Vec3& corner : quads[0].corners) EXPECT_NEAR(corner.y, 0.f, 1e-3f);
            EXPECT_NEAR(glm::length(quads[0].corners[0] - quads[0].corners[1]), 2.f, 1e-3f);
            EXPECT_NEAR(glm::length(quads[0].corners[1] - quads[0].corners[2]), 2.f, 1e-3f);
            const Vec3 middle = 0.25f * (quads[0].corners[0] + quads[0].corners[1] +
                                         quads[0].corners[2] + quads[0].corners[3]);
            EXPECT_NEAR(middle.x, c.at.x, 1e-3f);
            EXPECT_NEAR(middle.z, c.at.z, 1e-3f);
        }
        rt().destroy(g);
        rt().step_frame(0.0);
    }
}

TEST(EffectsRegistration, TheEffectsAreRegisteredWithTheirFields) {
    register_render_components();
    const TypeInfo* billboard = TypeRegistry::global().find("Billboard");
    ASSERT_NE(billboard, nullptr);
    for (const char* f :
         {"colour", "texture", "size", "additive", "fade_time", "facing", "mark_time", "random_roll"})
        EXPECT_NE(billboard->field(f), nullptr) << f;
    const TypeInfo* burst = TypeRegistry::global().find("ParticleBurst");
    ASSERT_NE(burst, nullptr);
    for (const char* f : {"count", "speed_min", "speed_max", "spread", "gravity_scale", "size",
                          "growth", "drag", "colour_start", "colour_end", "lifetime", "fade_in",
                          "additive", "texture", "own_random"})
        EXPECT_NE(burst->field(f), nullptr) << f;
    const TypeInfo* tracer = TypeRegistry::global().find("Tracer");
    ASSERT_NE(tracer, nullptr);
    for (const char* f : {"length", "width", "colour", "fade_time", "additive"})
        EXPECT_NE(tracer->field(f), nullptr) << f;
    const TypeInfo* shake = TypeRegistry::global().find("ViewShake");
    ASSERT_NE(shake, nullptr);
    for (const char* f : {"strength", "reach", "duration"})
        EXPECT_NE(shake->field(f), nullptr) << f;
}

}  // namespace
}  // namespace sp
