#pragma once
// Aim assist for thumbs (a finger on the touch screen, a gamepad's stick), never for a mouse:
// with the crosshair on an enemy the thumb's look slows down, and while the player turns, an
// enemy in sight close to the crosshair pulls the aim gently toward it. On unless the player
// switched it off in the settings.

#include <string>
#include <vector>

#include "core/math.h"
#include "core/store.h"

namespace sp {

class GameObject;

struct AimAssist {
    static constexpr const char* kOffKey = "aim_assist_off";  // 1: the player switched it off
    static constexpr float kSlowdown = 0.5f;  // of the thumb's look, over an enemy
    static constexpr float kPullCone = 6.f;   // degrees around the crosshair an enemy pulls from
    static constexpr float kPullRate = 12.f;  // degrees per second, at the most
    static constexpr float kReach = 150.f;    // metres

    static bool enabled(const Store& store) { return store.read(kOffKey) != 1; }
    static void set_enabled(Store& store, bool on) { store.write(kOffKey, on ? 0 : 1); }
};

// This frame's look (pixels) as the assist makes it, for a view from `camera`: `thumb` is the
// part of `look` from a thumb; enemies are the objects with one of `tags`. `degrees_per_pixel`
// turns the pull into look movement (upward movement looking down when `invert_y`);
// `seconds` is the frame's length.
Vec2 assisted_look(const GameObject& camera, Vec2 look, Vec2 thumb,
                   const std::vector<std::string>& tags, float degrees_per_pixel, bool invert_y,
                   float seconds);

}  // namespace sp
