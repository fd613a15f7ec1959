#include "actors/resolution_setting.h"

namespace sp {

int32_t ResolutionSetting::pixel_ratio_limit(const Store& store) {
    return store.read(kKey) == kFast ? kFast : kSharp;
}

void ResolutionSetting::set_pixel_ratio_limit(Store& store, int32_t limit) {
    store.write(kKey, limit == kFast ? kFast : kSharp);
}

}  // namespace sp
