#pragma once
// A row of the settings panel that sets one stored whole number on a slider and shows it, as
// "EFFECTS 80 %", "LOOK 1.2x" or "FIELD OF VIEW 70°". The row sets up its slider's range and
// steps; the label follows a drag as it goes, and the store is written and flushed when the
// drag ends, not on every pixel. Absent is the default; a stored value out of range is shown
// (and applied by its readers) brought within it. The row shows the store again whenever the
// store changes (a reset to defaults).

#include <cstdint>
#include <optional>
#include <string>

#include "core/component.h"
#include "core/fields.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui.h"

namespace sp {

// How a row's value reads.
enum class SettingFormat { percent, times, degrees };
template <>
struct EnumTraits<SettingFormat> {
    static constexpr std::pair<const char*, SettingFormat> entries[] = {
        {"percent", SettingFormat::percent},
        {"times", SettingFormat::times},
        {"degrees", SettingFormat::degrees}};
};

class SettingSlider final : public Component {
public:
    std::string key;
    int32_t minimum = 0, maximum = 100, step = 1;
    int32_t defaultValue = 100;
    std::string caption;
    SettingFormat format = SettingFormat::percent;
    // For "times": the value that reads 1.0x (the look's default thousandths).
    int32_t unit = 1;
    Ref<Slider> slider;
    Ref<Text> label;

    // The stored value within range, or the default.
    int32_t stored() const;
    // "CAPTION 80 %" and the like.
    std::string text_for(int32_t value) const;

    static void describe(TypeBuilder<SettingSlider>& t);

protected:
    void start() override;
    void update() override;

private:
    void show(int32_t value);
    void keep(float value);

    std::optional<uint32_t> shown_;  // the store generation shown
};

}  // namespace sp
