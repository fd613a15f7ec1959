#include "app/game.h"

#include "platform/core_components.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"

namespace sp::app {

void register_component_types() {
    register_core_components();
    register_physics_components();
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
    register_scenes(*rt);
    return rt;
}

}  // namespace sp::app
