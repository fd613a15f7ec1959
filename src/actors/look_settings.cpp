#include "actors/look_settings.h"

#include <algorithm>
#include <cmath>

#include "core/setting.h"

namespace sp {

LookSettings LookSettings::read(const Store& store) {
    LookSettings s;
    if (store.contains(kSensitivityKey)) {
        const int32_t milli = store.read(kSensitivityKey);
        if (milli > 0)
            s.sensitivity = static_cast<float>(std::clamp(milli, kLowestSensitivityMilli,
                                                          kHighestSensitivityMilli)) /
                            1000.f;
    }
    s.invert_y = store.read(kInvertYKey) != 0;
    if (store.contains(kZoomedPercentKey))
        s.zoomed_percent = read_setting(store, kZoomedPercentKey, 0, kLowestZoomedPercent,
                                        kHighestZoomedPercent);
    return s;
}

void LookSettings::write(Store& store) const {
    // Rounded, because a float product just under a whole number would otherwise be cut down by
    // one.
    if (sensitivity)
        store.write(kSensitivityKey, static_cast<int32_t>(std::lround(*sensitivity * 1000.f)));
    store.write(kInvertYKey, invert_y ? 1 : 0);
}

}  // namespace sp
