#pragma once
// LookSettingsPanel works the look rows of the settings panel. Its handler Look takes
// "faster" and "slower", which step the look sensitivity by a tenth of the default between
// 0.2x and 3x, and "invert", which flips up and down. Every press is flushed to the store,
// where LookControl finds it at once, and shown on the labels (the sensitivity's label is left
// out where a slider row shows it). The labels show the store again whenever it changes.

#include <cstdint>
#include <optional>
#include <string>

#include "actors/look_settings.h"
#include "core/component.h"
#include "core/fields.h"
#include "platform/ui/ui.h"

namespace sp {

class LookSettingsPanel final : public Component {
public:
    static constexpr int32_t kMinTenths = 2;   // 0.2x the default sensitivity
    static constexpr int32_t kMaxTenths = 30;  // 3.0x

    Ref<Text> label;        // the sensitivity, "Look 1.0x"; may be none
    Ref<Text> invertLabel;  // "Invert Y: off" or "Invert Y: on"

    void Look(const std::string& s);

    static void describe(TypeBuilder<LookSettingsPanel>& t);

protected:
    void start() override;
    void update() override;

private:
    void show(const LookSettings& s);

    std::optional<uint32_t> shown_;  // the store generation shown
};

}  // namespace sp
