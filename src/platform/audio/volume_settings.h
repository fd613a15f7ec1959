#pragma once
// The player's effects and music volumes, kept in the store as whole percents (absent: full).
// The audio service applies them to the mixer whenever the store changes.

#include <cstdint>

#include "core/setting.h"
#include "core/store.h"

namespace sp {

inline constexpr const char* kEffectsVolumeKey = "effects_volume_percent";
inline constexpr const char* kMusicVolumeKey = "music_volume_percent";
inline constexpr int32_t kFullVolumePercent = 100;

// The gain, 0 to 1, the store gives for `key`; a value out of 0 to 100 is clamped.
inline float volume_gain(const Store& store, const char* key) {
    return static_cast<float>(read_setting(store, key, kFullVolumePercent, 0, kFullVolumePercent)) /
           100.f;
}

}  // namespace sp
