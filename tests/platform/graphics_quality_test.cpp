// The graphics quality setting: read from the store with its default and its ends, and the
// presets it names.

#include "platform/graphics_quality.h"

#include <gtest/gtest.h>

#include <memory>

#include "runtime_fixture.h"

namespace sp {
namespace {

class GraphicsQualityTest : public test::RuntimeTest {};

TEST_F(GraphicsQualityTest, AbsentIsTheDefaultAndValuesPastTheEndsAreTheNearest) {
    Store& store = rt().store();
    EXPECT_EQ(GraphicsQualitySetting::read(store), GraphicsQuality::high) << "the desktop's";
    struct Case {
        int32_t stored;
        GraphicsQuality read;
    };
    for (Case c : {Case{0, GraphicsQuality::low}, Case{1, GraphicsQuality::medium},
                   Case{2, GraphicsQuality::high}, Case{-4, GraphicsQuality::low},
                   Case{9, GraphicsQuality::high}}) {
        store.write(GraphicsQualitySetting::kKey, c.stored);
        EXPECT_EQ(GraphicsQualitySetting::read(store), c.read) << c.stored;
    }
    store.erase(GraphicsQualitySetting::kKey);
    EXPECT_EQ(GraphicsQualitySetting::read(store), GraphicsQualitySetting::kDefault);
}

TEST_F(GraphicsQualityTest, EachPresetDrawsLessThanTheOneAboveAndHighDrawsEverything) {
    const GraphicsPreset& low = graphics_preset(GraphicsQuality::low);
    const GraphicsPreset& medium = graphics_preset(GraphicsQuality::medium);
    const GraphicsPreset& high = graphics_preset(GraphicsQuality::high);
    EXPECT_EQ(high.resolution_scale, 1.f);
    EXPECT_EQ(high.effects_density, 1.f);
    EXPECT_EQ(high.decal_lifetime, 1.f);
    EXPECT_TRUE(high.surface_detail);
    EXPECT_FALSE(low.surface_detail) << "low lights surfaces flat";
    // Anisotropic filtering costs a phone's GPU (and a software renderer) dearly: only high,
    // the desktop's quality, has it.
    EXPECT_EQ(low.anisotropy, 1.f) << "low filters plainly";
    EXPECT_EQ(medium.anisotropy, 1.f) << "medium, the browser's, filters plainly";
    EXPECT_GT(high.anisotropy, 1.f);
    for (auto [lower, upper] : {std::pair{&low, &medium}, {&medium, &high}}) {
        EXPECT_LT(lower->resolution_scale, upper->resolution_scale);
        EXPECT_LT(lower->effects_density, upper->effects_density);
        EXPECT_LT(lower->decal_lifetime, upper->decal_lifetime);
        EXPECT_LT(lower->shadow_map_size, upper->shadow_map_size);
    }
    EXPECT_EQ(low.shadow_map_size, 0) << "low lays soft patches instead of a shadow map";
    // Low still draws a view worth looking at, and some of every effect.
    EXPECT_GE(low.resolution_scale, 0.5f);
    EXPECT_GT(low.effects_density, 0.f);
    EXPECT_GT(low.decal_lifetime, 0.f);
}

TEST_F(GraphicsQualityTest, TheRuntimesPresetFollowsTheStoreAtOnce) {
    EXPECT_EQ(&GraphicsSettings::preset_of(rt()), &graphics_preset(GraphicsQuality::high))
        << "a runtime without the service draws everything";
    rt().add_service(std::make_unique<GraphicsSettings>());
    EXPECT_EQ(&GraphicsSettings::preset_of(rt()), &graphics_preset(GraphicsQuality::high));
    rt().store().write(GraphicsQualitySetting::kKey, 0);
    EXPECT_EQ(&GraphicsSettings::preset_of(rt()), &graphics_preset(GraphicsQuality::low));
    rt().store().write(GraphicsQualitySetting::kKey, 1);
    EXPECT_EQ(&GraphicsSettings::preset_of(rt()), &graphics_preset(GraphicsQuality::medium));
    rt().store().erase(GraphicsQualitySetting::kKey);
    EXPECT_EQ(&GraphicsSettings::preset_of(rt()), &graphics_preset(GraphicsQuality::high));
}

}  // namespace
}  // namespace sp
