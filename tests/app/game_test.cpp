// The assembled game: every component type the scene data names is registered, and the runtime
// has every service the game code reaches for.

#include <gtest/gtest.h>

#include "ai/hits.h"
#include "app/game.h"
#include "core/fields.h"
#include "core/statics.h"
#include "match/hit_feedback.h"
#include "match/records.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/links.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

TEST(GameTest, RegistersTheComponentsOfEverySubsystem) {
    test::TempDir save;
    RuntimeOptions o;
    o.save_dir = save.path();
    auto rt = app::make_game_runtime(o);
    // Looked up by the spelling scene files use for `type`. EXPECT lets the loop go on, so one run
    // names every listed type that is missing.
    for (const char* type : {"Camera",
                             "BoxCollider",
                             "Rigidbody",
                             "CharacterController",
                             "NavAgent",
                             "UiRect",
                             "Button",
                             "Image",
                             "Text",
                             "AudioSource",
                             "Animation",
                             "Animator",
                             "MeshRenderer",
                             "GameManager",
                             "SoldierBehaviour",
                             "CoverFinder",
                             "SoldierGun",
                             "SoldierHealth",
                             "SquadLeader",
                             "Weapon",
                             "Health",
                             "HeadShot",
                             "Exp",
                             "MyBullet",
                             "MissileGuidance",
                             "GenericBullet",
                             "Explosive",
                             "Explode",
                             "DeathEffect",
                             "FpsC",
                             "LookControl",
                             "SmoothFollow",
                             "Spawner",
                             "Bot",
                             "SquadMemberSetter"})
        EXPECT_NE(TypeRegistry::global().find(type), nullptr) << type;

    // A service is asked for by its C++ type; null would mean the runtime was assembled without
    // it.
    EXPECT_NE(rt->service<Input>(), nullptr);
    EXPECT_NE(rt->service<PhysicsWorld>(), nullptr);
    EXPECT_NE(rt->service<NavigationWorld>(), nullptr);
    EXPECT_NE(rt->service<Audio>(), nullptr);
    EXPECT_NE(rt->service<Links>(), nullptr);
    // Build indices 0 to 5, the range that `--scene` accepts.
    for (int scene = 0; scene < 6; ++scene) EXPECT_TRUE(rt->has_scene(scene)) << scene;
}

// The soldiers report hits on the player through their package; the assembled game turns each
// report into the power-bar flag and the HUD's note of where the shot came from.
TEST(GameTest, ReportedPlayerHitsRaiseThePowerFlag) {
    test::TempDir save;
    RuntimeOptions o;
    o.save_dir = save.path();
    combat_events::set_player_hit_handler(nullptr);
    reset_statics();
    auto rt = app::make_game_runtime(o);
    EXPECT_FALSE(MatchRecord::plyerpower);
    combat_events::player_hit(Vec3(3.f, 0.f, 4.f));
    EXPECT_TRUE(MatchRecord::plyerpower);
    // And the HUD is told where the shot came from.
    EXPECT_EQ(hit_feedback::reports().player_hits, 1u);
    EXPECT_EQ(hit_feedback::reports().last_shooter, Vec3(3.f, 0.f, 4.f));
    reset_statics();
}

}  // namespace
}  // namespace sp
