#include "platform/input/touch_settings.h"

#include <algorithm>

namespace sp {

namespace {

float percent(const Store& store, const char* key, int32_t lowest, int32_t highest) {
    const int32_t value = store.contains(key) ? store.read(key) : 100;
    return static_cast<float>(std::clamp(value, lowest, highest)) / 100.f;
}

}  // namespace

TouchSettings TouchSettings::read(const Store& store) {
    TouchSettings s;
    s.size = percent(store, kSizeKey, kMinSizePercent, kMaxSizePercent);
    s.opacity = percent(store, kOpacityKey, kMinOpacityPercent, kMaxOpacityPercent);
    s.left_handed = store.read(kLeftHandedKey) != 0;
    return s;
}

}  // namespace sp
