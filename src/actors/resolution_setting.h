#pragma once
// The player's resolution setting: how many of the screen's pixels the game draws. "sharp"
// draws up to two per CSS pixel of a phone's page; "fast" draws one, which keeps a weaker phone
// at its frame rate and saves its battery. Kept in the store beside the look settings. Only the
// browser build can change its drawing size, so only there the settings panel shows the row.

#include <cstdint>
#include <string>

#include "core/component.h"
#include "core/fields.h"
#include "core/store.h"
#include "platform/ui/ui.h"

namespace sp {

struct ResolutionSetting {
    static constexpr const char* kKey = "render_pixel_ratio_limit";
    static constexpr int32_t kSharp = 2, kFast = 1;
    // Whether this build can draw at another size than the screen's.
    static constexpr bool kAdjustable =
#ifdef __EMSCRIPTEN__
        true;
#else
        false;
#endif

    // Pixels drawn per CSS pixel at most: 2 unless the player chose 1 (anything else stored is
    // taken as unset).
    static int32_t pixel_ratio_limit(const Store& store);
    static void set_pixel_ratio_limit(Store& store, int32_t limit);
};

// Works the resolution row of the settings panel: its handler Resolution takes "toggle".
// Where the build cannot change the drawing size the row takes itself off the panel.
class ResolutionPanel final : public Component {
public:
    Ref<Text> label;  // "RESOLUTION: SHARP" or "RESOLUTION: FAST"

    void Resolution(const std::string& s);

    static void describe(TypeBuilder<ResolutionPanel>& t);

protected:
    void start() override;

private:
    void show();
};

}  // namespace sp
