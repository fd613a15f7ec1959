#pragma once
// Vibration: a short buzz of the gamepad in use (its rumble motors) or, in the browser, of the
// phone, when the player takes a hit or fires a heavy gun. The player can switch it off in the
// settings; a mouse and keyboard simply feel nothing.

#include "core/runtime.h"

namespace sp {

struct Vibration {
    static constexpr const char* kOffKey = "vibration_off";  // 1: the player switched it off

    static bool enabled(const Store& store) { return store.read(kOffKey) != 1; }
};

// Asks the device in the player's hands to buzz at `strength` (0 to 1) for `seconds`, unless
// vibration is switched off or there is no input.
void vibrate(Runtime& rt, float strength, float seconds);

}  // namespace sp
