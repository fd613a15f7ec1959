#pragma once
// A row of the settings panel that switches one stored setting between two values and shows
// which, as "CAPTION: ON". Its handler Switch takes "toggle"; every switch is flushed to the
// store at once. The setting is on unless the store holds offValue, so a new player has it on.
// A row for what only the browser build can change takes itself off the desktop's panel. The
// row shows the store again whenever the store changes (a reset to defaults). A row for the
// sound or the music switch also switches that group of the audio at once (the mission's
// settings; the menu has its own toggles).

#include <cstdint>
#include <optional>
#include <string>

#include "core/component.h"
#include "core/fields.h"
#include "platform/ui/ui.h"

namespace sp {

// The audio group a switch also switches on and off, if any.
enum class SwitchedAudio { none, sound, music };
template <>
struct EnumTraits<SwitchedAudio> {
    static constexpr std::pair<const char*, SwitchedAudio> entries[] = {
        {"none", SwitchedAudio::none},
        {"sound", SwitchedAudio::sound},
        {"music", SwitchedAudio::music}};
};

class SettingSwitch final : public Component {
public:
    std::string key;  // the store key
    int32_t onValue = 0, offValue = 1;
    std::string caption;
    std::string onText = "ON", offText = "OFF";
    bool browserOnly = false;
    SwitchedAudio audioGroup = SwitchedAudio::none;
    Ref<Text> label;

    bool on() const;
    void Switch(const std::string& s);

    static void describe(TypeBuilder<SettingSwitch>& t);

protected:
    void start() override;
    void update() override;

private:
    void show();

    std::optional<uint32_t> shown_;  // the store generation shown
};

}  // namespace sp
