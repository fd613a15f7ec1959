#pragma once
// The player's look settings, kept in the store beside the progress: sensitivity in
// thousandths of a degree per pixel of look movement, and whether up and down are inverted.

#include <cstdint>
#include <optional>

#include "core/store.h"

namespace sp {

struct LookSettings {
    static constexpr const char* kSensitivityKey = "look_sensitivity_milli";
    static constexpr const char* kInvertYKey = "look_invert_y";
    static constexpr int32_t kDefaultSensitivityMilli = 150;  // 0.15 degrees a pixel

    // Unset: nothing stored, so whoever reads it keeps its own value.
    std::optional<float> sensitivity;  // degrees per pixel
    bool invert_y = false;

    // What the store holds; a stored sensitivity below one thousandth is taken as unset, so a
    // damaged value never freezes the view.
    static LookSettings read(const Store& store);
    // Writes both settings (the sensitivity only when set).
    void write(Store& store) const;

    // The sensitivity to use when `fallback` is what the scene data gives.
    float sensitivity_or(float fallback) const { return sensitivity.value_or(fallback); }
};

}  // namespace sp
