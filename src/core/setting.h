#pragma once
// Reading one of the player's settings from the store: absent is the default, and a value a
// damaged or hand-edited save holds outside the setting's range is brought back into it.

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "core/store.h"

namespace sp {

inline int32_t read_setting(const Store& store, std::string_view key, int32_t fallback,
                            int32_t lowest, int32_t highest) {
    if (!store.contains(key)) return fallback;
    return std::clamp(store.read(key), lowest, highest);
}

}  // namespace sp
