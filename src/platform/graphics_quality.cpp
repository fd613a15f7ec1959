#include "platform/graphics_quality.h"

#include <array>

#include "core/runtime.h"
#include "core/setting.h"

namespace sp {

namespace {

constexpr std::array<GraphicsPreset, 3> kPresets{{
    // resolution, effects, decals, surface detail, anisotropy, shadow map
    {0.6f, 0.4f, 0.3f, false, 1.f, 0},    // low
    {0.8f, 0.7f, 0.6f, true, 1.f, 1024},  // medium
    {1.f, 1.f, 1.f, true, 4.f, 2048},     // high
}};

}  // namespace

GraphicsQuality GraphicsQualitySetting::read(const Store& store) {
    return static_cast<GraphicsQuality>(
        read_setting(store, kKey, static_cast<int32_t>(kDefault), 0, 2));
}

const GraphicsPreset& graphics_preset(GraphicsQuality quality) {
    return kPresets[static_cast<size_t>(quality)];
}

const GraphicsPreset& GraphicsSettings::preset_of(const Runtime& rt) {
    const GraphicsSettings* settings = rt.service<GraphicsSettings>();
    return settings ? settings->preset(rt.store()) : graphics_preset(GraphicsQuality::high);
}

const GraphicsPreset& GraphicsSettings::preset(const Store& store) const {
    if (watch_.changed(store)) preset_ = &graphics_preset(GraphicsQualitySetting::read(store));
    return *preset_;
}

}  // namespace sp
