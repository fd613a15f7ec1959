#include "app/game.h"

#include "actors/register.h"
#include "ai/hits.h"
#include "ai/register.h"
#include "app/landscape_guard.h"
#include "app/pause_key.h"
#include "combat/register.h"
#include "frontend/register.h"
#include "match/progress.h"
#include "match/records.h"
#include "match/register.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/core_components.h"
#include "platform/graphics_quality.h"
#include "platform/input/input.h"
#include "platform/links.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/cover.h"
#include "platform/ui/focus.h"
#include "platform/ui/pointer.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_scale.h"

namespace sp::app {

void register_component_types() {
    register_core_components();
    register_audio_components();
    register_animation_components();
    register_physics_components();
    register_nav_components();
    register_ui_components();
    register_render_components();
    register_match_components();
    register_ai_components();
    register_combat_components();
    register_actor_components();
    register_frontend_components();
}

void register_scenes(Runtime& rt) {
    int index = 0;
    for (const char* file : kSceneFiles) rt.register_scene(index++, file);
}

std::unique_ptr<Runtime> make_game_runtime(RuntimeOptions options) {
    register_component_types();
    auto rt = std::make_unique<Runtime>(std::move(options));
    rt->add_service(std::make_unique<Input>());
    rt->add_service(std::make_unique<PhysicsWorld>());
    // After physics: the mesh is read from the colliders as physics placed them this step.
    // Cells of 0.3 m: the missions' 100 m maps build in about two thirds of the time of the
    // finer default, and an agent's 0.4 m radius is still two cells.
    NavSettings nav;
    nav.cell_size = 0.3f;
    // The shipped levels' meshes, baked with these settings by tools/bake_nav.
    nav.baked_meshes = rt->asset_dir() / kBakedNavMeshesFile;
    rt->add_service(std::make_unique<NavigationWorld>(nav));
    // Headless, the recording mixer; the windowed build plugs in real output.
    // The switches as the player left them hold from the first scene on, a mission too.
    Audio& audio = rt->add_service(std::make_unique<Audio>(*rt));
    audio.set_sound_enabled(!progress::switched_off(rt->store(), progress::kSoundOff));
    audio.set_music_enabled(!progress::switched_off(rt->store(), progress::kMusicOff));
    // Links are logged instead of opened until the window plugs in the browser's opener.
    rt->add_service(std::make_unique<Links>());
    // The enemy soldiers' hits on the player drain the power bar and show where they came from.
    combat_events::set_player_hit_handler(&match::record_player_hit);
    // A screen taller than wide is covered (and a mission paused) before any press lands.
    rt->add_service(std::make_unique<ScreenCover>());
    rt->add_service(std::make_unique<LandscapeGuard>());
    rt->add_service(std::make_unique<UiScale>());
    rt->add_service(std::make_unique<GraphicsSettings>());
    // Last of the frame's beginnings: a button pressed works on what the others set up.
    rt->add_service(std::make_unique<UiPointer>());
    // After the pointer: a pointer use this frame hides the focus before keys move it.
    rt->add_service(std::make_unique<UiFocus>()).set_in_play(&mission_in_play);
    register_scenes(*rt);
    return rt;
}

}  // namespace sp::app
