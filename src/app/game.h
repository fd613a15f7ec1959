#pragma once
// Puts the game together: registers every component type and the six scenes, and builds a
// runtime with the platform services.

#include <memory>

#include "core/runtime.h"

namespace sp::app {

// Scene files by build index: 0 splash, 1 main menu, 2 to 5 the mission scenes of modes 1-4.
inline constexpr const char* kSceneFiles[] = {
    "scenes/splash.json", "scenes/menu.json",  "scenes/mode1.json",
    "scenes/mode2.json",  "scenes/mode3.json", "scenes/mode4.json",
};

void register_component_types();
void register_scenes(Runtime& rt);
std::unique_ptr<Runtime> make_game_runtime(RuntimeOptions options);

}  // namespace sp::app
