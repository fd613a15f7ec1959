#pragma once
// The pause key (Escape, a phone's back key, gamepad Start) during a mission: it works the
// in-match pause and resume buttons, so the key and the on-screen button leave the match in
// the same state. Out of a mission Escape and the back key go back instead.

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

// Whether a mission is being played now: its clock runs and neither its clear nor its failed
// panel is up. Then the arrows and the pad walk and aim; otherwise they work the UI's focus.
bool mission_in_play(const Runtime& rt);

// Escape or a phone's back key: pauses or resumes a running mission as the pause key does,
// but in a paused mission first presses the shown back button of a panel opened over the
// pause panel (the settings); elsewhere presses the shown back button (closing the panel on
// top, or going back a screen). False when neither was there to do.
bool press_back_key(Runtime& rt);

}  // namespace sp
