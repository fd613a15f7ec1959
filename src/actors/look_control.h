#pragma once
// LookControl turns the player from look input: its own object about the world vertical
// (heading) and its camera, a child object, about the camera's horizontal axis (pitch), kept
// within the pitch limit. The input layer fills the look movement from whatever the player
// uses (mouse while the cursor is locked, a finger on the right half of the screen, the right
// stick); this only reads it. While the view is zoomed in it turns slower (in proportion, or
// by the player's zoomed look percent), and a thumb's look has aim assist (aim_assist.h)
// unless the player switched it off. The player's look settings in the store, when there are
// any, replace the sensitivity and may invert up and down; they are read at start and again
// whenever the store changes, so a change in the pause panel applies at once.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/component.h"
#include "core/fields.h"

namespace sp {

class LookControl final : public Component {
public:
    float sensitivity = 0.15f;  // degrees per pixel of look movement
    ObjRef camera;              // pitched; usually a child of the player
    float pitchLimit = 80.f;    // degrees above and below the horizon
    bool invertY = false;       // moving up looks down; from the store
    // What aim assist helps a thumb onto: the enemies' hit zones (set by code, not scene data).
    std::vector<std::string> assistTags{"HitBox", "Finish"};

    // The camera's pitch in degrees, -180 to 180 (positive looks down), or 0 without one.
    float pitch() const;
    // Degrees per pixel now: the sensitivity, less while the view is zoomed in.
    float zoomed_sensitivity() const;

    static void describe(TypeBuilder<LookControl>& t);

protected:
    void start() override;
    void update() override;

private:
    void apply_settings();
    // The camera's field of view without a zoom.
    float unzoomed_degrees() const;

    float view_degrees_ = 0.f;  // the camera's field of view at start, unzoomed
    float scene_sensitivity_ = 0.f;
    std::optional<int32_t> zoomed_percent_;
    bool assist_ = true;  // aim assist for thumbs, from the store
    uint32_t settings_read_ = 0;  // the store generation the settings are from
};

}  // namespace sp
