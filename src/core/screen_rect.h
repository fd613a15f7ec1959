#pragma once
// A rectangle on the screen, shared by the UI toolkit and immediate-mode GUI drawing.

#include "core/math.h"

namespace sp {

struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;  // pixels, origin at the top left
    bool contains(Vec2 p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
};

}  // namespace sp
