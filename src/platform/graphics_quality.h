#pragma once
// The player's graphics quality: low, medium or high, under "graphics_quality" in the store.
// Each names a preset of what the renderer and the effects do, kept in one table here so a
// preset is read in one place. The game plays the same at every quality: only what is drawn
// changes.

#include <cstdint>

#include "core/service.h"
#include "core/store.h"
#include "core/store_watch.h"

namespace sp {

class Runtime;

enum class GraphicsQuality : int32_t { low = 0, medium = 1, high = 2 };

struct GraphicsPreset {
    // Share of the drawable's width and height the 3D view is drawn at; it is stretched over
    // the screen, and the UI is drawn sharp on top at the full size.
    float resolution_scale = 1.f;
    // Share of each particle burst's particles that are shown.
    float effects_density = 1.f;
    // Share of its time a mark on a surface (a bullet hole) is shown.
    float decal_lifetime = 1.f;
    // Normal maps and the sun's highlights on textured surfaces; without them a surface is lit
    // as flat as its mesh.
    bool surface_detail = true;
    // How far textures seen at a grazing angle are kept sharp (1: plain trilinear filtering);
    // the driver's own limit caps it. It costs a phone's GPU memory bandwidth and a software
    // renderer dearly (under Mesa's llvmpipe a medium frame at 1280x720 took 47 ms at 2x,
    // 16 ms at 1x), so only high, the desktop's quality, has it.
    float anisotropy = 8.f;
    // Side in texels of the sun's shadow map, over a box of the world around the eye; 0: no
    // shadow map, and soft dark patches lie under soldiers and props instead.
    int32_t shadow_map_size = 0;
};

struct GraphicsQualitySetting {
    static constexpr const char* kKey = "graphics_quality";
    // A browser mostly runs on a phone, whose GPU fills a dense screen slowly: medium draws
    // about two thirds of the pixels of high. The desktop draws everything.
    static constexpr GraphicsQuality kDesktopDefault = GraphicsQuality::high;
    static constexpr GraphicsQuality kBrowserDefault = GraphicsQuality::medium;
#ifdef __EMSCRIPTEN__
    static constexpr GraphicsQuality kDefault = kBrowserDefault;
#else
    static constexpr GraphicsQuality kDefault = kDesktopDefault;
#endif

    // The stored quality, the nearest one for a value past the ends; the default when absent.
    static GraphicsQuality read(const Store& store);
};

const GraphicsPreset& graphics_preset(GraphicsQuality quality);

// The preset in force, read from the store again only when the store has changed.
class GraphicsSettings final : public Service {
public:
    // The runtime's preset; the high one when the runtime has no such service.
    static const GraphicsPreset& preset_of(const Runtime& rt);
    const GraphicsPreset& preset(const Store& store) const;

private:
    mutable StoreWatch watch_;
    mutable const GraphicsPreset* preset_ = nullptr;
};

}  // namespace sp
