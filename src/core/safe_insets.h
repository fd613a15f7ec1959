#pragma once
// What a phone's notch and rounded corners take from each edge of the screen, in pixels.

namespace sp {

struct SafeInsets {
    float top = 0.f, right = 0.f, bottom = 0.f, left = 0.f;
    bool operator==(const SafeInsets&) const = default;
};

}  // namespace sp
