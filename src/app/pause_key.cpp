/*
 * Works a mission's pause through its GameManager's buttons, taking a time scale above zero as
 * running.
 */
#include "app/pause_key.h"

#include "match/game_manager.h"

namespace sp {

GameManager* active_game_manager(const Runtime& rt) { return rt.live<GameManager>().first(); }

bool toggle_pause(Runtime& rt) {
    GameManager* gm = active_game_manager(rt);
    if (!gm) return false;
    gm->Btn(rt.time().time_scale() > 0.f ? "pause" : "resume");
    return true;
}

bool pause_running_mission(Runtime& rt) {
    // The clock is tested first because toggle_pause would resume a paused mission.
    return rt.time().time_scale() > 0.f && toggle_pause(rt);
}

}  // namespace sp
