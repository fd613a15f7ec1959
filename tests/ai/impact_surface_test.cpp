// What a soldier's bullet throws up where it strikes, by the surface it strikes.

#include "ai/impact_surface.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ai_fixture.h"
#include "platform/render/mesh_renderer.h"

namespace sp {
namespace {

TEST(ImpactSurface, TheGamesTextureNamesMapToTheirSurface) {
    const std::pair<const char*, ImpactSurface> cases[] = {
        {"steel", ImpactSurface::sparks},    {"metal", ImpactSurface::sparks},
        {"crate", ImpactSurface::splinters}, {"wood", ImpactSurface::splinters},
        {"concrete", ImpactSurface::dust},   {"sand", ImpactSurface::dust},
        {"asphalt", ImpactSurface::dust},    {"brick", ImpactSurface::dust},
        {"", ImpactSurface::dust},           {"Steel", ImpactSurface::dust},
    };
    for (const auto& [name, surface] : cases)
        EXPECT_EQ(impact_surface_of_texture(name), surface) << '"' << name << '"';
}

class ImpactSurfaceTest : public test::AiTest {
protected:
    // A bullet of `side` flying from `from` toward `to`.
    void fire(Vec3 from, Vec3 to, Side side = Side::enemy) {
        rt().spawn(*bullet_, from, look_rotation(to - from)).get_component<EnemyBullet>()->side =
            side;
    }
};

// Each wall in its own lane; the bullet's strike spawns the effect of the wall's surface.
TEST_F(ImpactSurfaceTest, ABulletThrowsUpWhatTheSurfaceItStrikesIsMadeOf) {
    struct Case {
        const char* name;
        const char* texture;  // of the wall's mesh; null: no mesh
        bool mesh_on_child;
        const char* effect;   // the spawned effect's name
    };
    const Case cases[] = {
        {"steel wall", "steel", false, "Sparks"},
        {"steel plate on a child", "steel", true, "Sparks"},
        {"crate", "crate", false, "Splinters"},
        {"concrete", "concrete", false, "Dust"},
        {"untextured mesh", "", false, "Dust"},
        {"no mesh", nullptr, false, "Dust"},
    };
    auto* bullet = bullet_->get_component<EnemyBullet>();
    bullet->impact_effect.root = rt().create_template("Dust").ref();
    bullet->sparks_effect.root = rt().create_template("Sparks").ref();
    bullet->splinters_effect.root = rt().create_template("Splinters").ref();
    bullet->mist_effect.root = rt().create_template("Mist").ref();
    floor(200.f);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const float x = -50.f + 10.f * static_cast<float>(i);
        GameObject& wall = block(x, 5, Vec3(4, 3, 1), "wall");
        if (c.texture) {
            GameObject& shown = c.mesh_on_child ? rt().create_object("plate") : wall;
            if (c.mesh_on_child) shown.set_parent(&wall, false);
            shown.add_component<MeshRenderer>().texture.name = c.texture;
        }
        fire(Vec3(x, 1.2f, 12), Vec3(x, 1.2f, 0));
        run(1.0);
        GameObject* fx = rt().find_by_name(c.effect);
        ASSERT_NE(fx, nullptr);
        EXPECT_NEAR(fx->position().x, x, 1e-3f);
        EXPECT_NEAR(fx->position().z, 5.5f, 1e-3f);
        rt().destroy(*fx);
        run(0.1);
    }
    // A soldier struck gives off the mist.
    GameObject& target = soldier(Vec3(30, 0, 5), Side::enemy, "target");
    fire(Vec3(30, 1.2f, 14), Vec3(30, 1.2f, 5), Side::ally);
    run(1.0);
    EXPECT_GT(target.get_component<SoldierHealth>()->hits_taken(), 0);
    EXPECT_NE(rt().find_by_name("Mist"), nullptr);
}

TEST_F(ImpactSurfaceTest, AnUnsetSurfaceEffectFallsBackToTheDust) {
    auto* bullet = bullet_->get_component<EnemyBullet>();
    GameObject& dust = rt().create_template("Dust");
    bullet->impact_effect.root = dust.ref();
    for (ImpactSurface s : {ImpactSurface::dust, ImpactSurface::sparks,
                            ImpactSurface::splinters, ImpactSurface::mist})
        EXPECT_EQ(bullet->impact_for(s).get(), &dust) << static_cast<int>(s);
    GameObject& sparks = rt().create_template("Sparks");
    bullet->sparks_effect.root = sparks.ref();
    EXPECT_EQ(bullet->impact_for(ImpactSurface::sparks).get(), &sparks);
    EXPECT_EQ(bullet->impact_for(ImpactSurface::mist).get(), &dust);
}

}  // namespace
}  // namespace sp
