#pragma once
// The player's resolution setting: how many of the screen's pixels the game draws. "sharp"
// draws up to two per CSS pixel of a phone's page; "fast" draws one, which keeps a weaker phone
// at its frame rate and saves its battery. Kept in the store beside the look settings; the
// settings panel switches it (a SettingSwitch shown only in the browser build, the one build
// that can change its drawing size).

#include <cstdint>

#include "core/store.h"

namespace sp {

struct ResolutionSetting {
    static constexpr const char* kKey = "render_pixel_ratio_limit";
    static constexpr int32_t kSharp = 2, kFast = 1;

    // Pixels drawn per CSS pixel at most: 2 unless the player chose 1 (anything else stored is
    // taken as unset).
    static int32_t pixel_ratio_limit(const Store& store);
    static void set_pixel_ratio_limit(Store& store, int32_t limit);
};

}  // namespace sp
