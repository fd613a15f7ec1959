#pragma once
// The player's look settings, kept in the store beside the progress: sensitivity in
// thousandths of a degree per pixel of look movement, whether up and down are inverted, and
// how fast a zoomed view turns, in percent of the look.

#include <cstdint>
#include <optional>

#include "core/store.h"

namespace sp {

struct LookSettings {
    static constexpr const char* kSensitivityKey = "look_sensitivity_milli";
    static constexpr const char* kInvertYKey = "look_invert_y";
    static constexpr const char* kZoomedPercentKey = "zoomed_look_percent";
    static constexpr int32_t kDefaultSensitivityMilli = 150;  // 0.15 degrees a pixel
    // 0.2x to 3x the default.
    static constexpr int32_t kLowestSensitivityMilli = 30, kHighestSensitivityMilli = 450;
    static constexpr int32_t kLowestZoomedPercent = 20, kHighestZoomedPercent = 100;

    // Unset: nothing stored, so whoever reads it keeps its own value.
    std::optional<float> sensitivity;  // degrees per pixel
    bool invert_y = false;
    // Unset: a zoomed view turns as much slower as it is narrower.
    std::optional<int32_t> zoomed_percent;

    // What the store holds; a stored sensitivity of zero or less is taken as unset, so a
    // damaged value never freezes the view, and one out of 0.2x to 3x is brought within.
    // A zoomed percent out of 20 to 100 is brought within too.
    static LookSettings read(const Store& store);
    // Writes the sensitivity and the inversion (the sensitivity only when set).
    void write(Store& store) const;

    // The sensitivity to use when `fallback` is what the scene data gives.
    float sensitivity_or(float fallback) const { return sensitivity.value_or(fallback); }
};

}  // namespace sp
