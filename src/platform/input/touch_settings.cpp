#include "platform/input/touch_settings.h"

#include "core/setting.h"

namespace sp {

namespace {

float percent(const Store& store, const char* key, int32_t lowest, int32_t highest) {
    return static_cast<float>(read_setting(store, key, 100, lowest, highest)) / 100.f;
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
