#pragma once
// The player's touch-control settings, kept in the store: how big the joystick and the touch
// buttons are, how opaque, and which hand holds the fire buttons. Absent keys read as the
// defaults; stored values past the ends are taken as the nearest end.

#include <cstdint>

#include "core/store.h"

namespace sp {

struct TouchSettings {
    static constexpr const char* kSizeKey = "touch_size_percent";
    static constexpr const char* kOpacityKey = "touch_opacity_percent";
    static constexpr const char* kLeftHandedKey = "touch_left_handed";
    static constexpr int32_t kMinSizePercent = 70, kMaxSizePercent = 150;
    static constexpr int32_t kMinOpacityPercent = 20, kMaxOpacityPercent = 100;

    float size = 1.f;     // factor on the controls' radii and their distances from their corner
    float opacity = 1.f;  // factor on their alpha
    // Mirrored left to right: the joystick on the right, FIRE, ZOOM and JUMP on the left.
    bool left_handed = false;

    static TouchSettings read(const Store& store);
    friend bool operator==(const TouchSettings&, const TouchSettings&) = default;
};

}  // namespace sp
