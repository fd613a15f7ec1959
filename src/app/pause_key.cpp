#include "app/pause_key.h"

#include "match/game_manager.h"
#include "platform/ui/back_button.h"

namespace sp {

GameManager* active_game_manager(const Runtime& rt) { return rt.live<GameManager>().first(); }

bool toggle_pause(Runtime& rt) {
    GameManager* gm = active_game_manager(rt);
    if (!gm) return false;
    gm->Btn(rt.time().paused() ? "resume" : "pause");
    return true;
}

bool pause_running_mission(Runtime& rt) { return !rt.time().paused() && toggle_pause(rt); }

bool mission_in_play(const Runtime& rt) {
    const GameManager* gm = active_game_manager(rt);
    const auto shown = [](const ObjRef& panel) {
        const GameObject* g = panel.get();
        return g && g->active_in_hierarchy();
    };
    return gm && !rt.time().paused() && !shown(gm->ClearLevel) && !shown(gm->FailedLevel);
}

bool press_back_key(Runtime& rt) {
    if (!active_game_manager(rt)) return press_back_button(rt);
    // A panel over the pause panel (the settings) closes first, back to the pause panel.
    if (rt.time().paused() && press_back_button(rt)) return true;
    return toggle_pause(rt);
}

}  // namespace sp
