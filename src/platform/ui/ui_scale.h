#pragma once
// How big the UI is drawn. The layout is made in pixels for a 720-pixel-high screen; the
// automatic part of the scale follows the screen's height, held between a floor that keeps a
// button a finger's width (about 7 mm) on a small dense phone and a cap that keeps it from
// growing huge on a big desktop window. The player's "ui_scale_percent" (75 to 150, absent:
// 100) multiplies that, as far as the layout still fits the screen.

#include <cstdint>

#include "core/service.h"
#include "core/store.h"
#include "core/store_watch.h"

namespace sp {

class Runtime;

struct UiScaleSetting {
    static constexpr const char* kKey = "ui_scale_percent";
    static constexpr int32_t kMinPercent = 75, kMaxPercent = 150, kDefaultPercent = 100;

    // The player's factor, clamped to the range; 1 when absent.
    static float factor(const Store& store);
};

// A point is 1/160 inch (a phone's CSS pixel), so 7 mm is about 44 points; the layout's
// pause button, the smallest a thumb hits in a fight, is 56 pixels high.
inline constexpr float kTouchTargetPoints = 44.f;
inline constexpr float kTouchTargetLayoutPixels = 56.f;
// At most this many screen pixels per layout pixel and point of density.
inline constexpr float kMaxScalePerDensity = 1.5f;
// The layout fits a screen down to this many layout pixels high and wide.
inline constexpr float kFitLayoutHeight = 660.f, kFitLayoutWidth = 1170.f;

// Screen pixels per layout pixel for a screen of this size and density at the player's factor.
float ui_canvas_scale(int width, int height, float pixel_density, float player_factor);

// Keeps the player's factor, read from the store again only when the store has changed.
class UiScale final : public Service {
public:
    static const UiScale* of(const Runtime& rt);
    float player_factor(const Store& store) const;

private:
    mutable StoreWatch watch_;
    mutable float factor_ = 1.f;
};

}  // namespace sp
