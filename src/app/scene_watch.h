#pragma once
// Logs a scene change once per change.

#include "app/game.h"
#include "core/log.h"
#include "core/runtime.h"

namespace sp::app {

struct SceneWatch {
    int last = -1;
    void check(const Runtime& rt) {
        if (rt.scene_index() == last) return;
        last = rt.scene_index();
        log::info("scene ", last, " started (", kSceneFiles[last], ")");
    }
};

}  // namespace sp::app
