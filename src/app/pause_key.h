#pragma once
// The pause key (Escape, gamepad Start) during a mission: it works the in-match pause and
// resume buttons, so the key and the on-screen button leave the match in the same state.

#include "core/runtime.h"

namespace sp {

class GameManager;

// The GameManager of the running mission (active, in the scene), or nullptr outside one.
GameManager* active_game_manager(const Runtime& rt);

// Pauses the running mission when its clock runs, resumes it when it is stopped. Returns
// false (and does nothing) when no mission runs.
bool toggle_pause(Runtime& rt);

// Pauses the running mission when its clock runs (the game went out of the player's hands);
// true when it did.
bool pause_running_mission(Runtime& rt);

}  // namespace sp
