#include "platform/ui/ui_scale.h"

#include <algorithm>

#include "core/runtime.h"
#include "core/setting.h"
#include "platform/ui/ui.h"

namespace sp {

float UiScaleSetting::factor(const Store& store) {
    return static_cast<float>(read_setting(store, kKey, kDefaultPercent, kMinPercent, kMaxPercent)) /
           100.f;
}

float ui_canvas_scale(int width, int height, float pixel_density, float player_factor) {
    const float w = static_cast<float>(std::max(width, 1));
    const float h = static_cast<float>(std::max(height, 1));
    const float floor = kTouchTargetPoints * pixel_density / kTouchTargetLayoutPixels;
    const float cap = std::max(kMaxScalePerDensity * pixel_density, floor);
    const float automatic = std::clamp(h / kReferenceScreenHeight, floor, cap);
    // Overlapping buttons are worse than small ones: the fit wins over the floor.
    const float fit = std::min(h / kFitLayoutHeight, w / kFitLayoutWidth);
    return std::min(automatic * player_factor, std::max(fit, h / kReferenceScreenHeight));
}

const UiScale* UiScale::of(const Runtime& rt) { return rt.service<UiScale>(); }

float UiScale::player_factor(const Store& store) const {
    if (watch_.changed(store)) factor_ = UiScaleSetting::factor(store);
    return factor_;
}

}  // namespace sp
