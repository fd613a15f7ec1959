#pragma once
// The game plays in landscape. On a screen taller than wide (a phone held upright, a narrow
// window) a cover asks the player to turn the phone, a running mission pauses under it, and
// the mission stays paused when the phone is turned back, until the player resumes it.

#include "core/service.h"

namespace sp::app {

class LandscapeGuard final : public Service {
public:
    void begin_frame(Runtime& rt) override;
};

}  // namespace sp::app
