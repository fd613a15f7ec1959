#include "platform/input/vibration.h"

#include "platform/input/input.h"

namespace sp {

void vibrate(Runtime& rt, float strength, float seconds) {
    if (!Vibration::enabled(rt.store())) return;
    if (Input* input = Input::of(rt)) input->rumble(strength, seconds);
}

}  // namespace sp
