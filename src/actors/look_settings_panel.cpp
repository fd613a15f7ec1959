#include "actors/look_settings_panel.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/runtime.h"

namespace sp {

namespace {

constexpr float kDefault = static_cast<float>(LookSettings::kDefaultSensitivityMilli) / 1000.f;

// The sensitivity in tenths of the default; unset is the default itself. A hand-edited value
// off the steps is shown as the nearest one.
int32_t tenths(const LookSettings& s) {
    // Ten tenths, shown as 1.0x.
    if (!s.sensitivity) return 10;
    return static_cast<int32_t>(std::lround(*s.sensitivity / kDefault * 10.f));
}

}  // namespace

void LookSettingsPanel::start() { show(LookSettings::read(runtime().store())); }

void LookSettingsPanel::update() {
    if (shown_ != runtime().store().generation()) show(LookSettings::read(runtime().store()));
}

void LookSettingsPanel::Look(const std::string& s) {
    auto& store = runtime().store();
    LookSettings settings = LookSettings::read(store);
    if (s == "faster" || s == "slower") {
        const int32_t step = s == "faster" ? 1 : -1;
        // Steps start from the nearest tenth: a stored 158 is 10.53 tenths, taken as 11, so
        // "faster" gives 12 and stores 180.
        const int32_t next = std::clamp(tenths(settings) + step, kMinTenths, kMaxTenths);
        settings.sensitivity = kDefault * static_cast<float>(next) / 10.f;
    } else if (s == "invert") {
        // An unset sensitivity stays unset here, since write skips it.
        settings.invert_y = !settings.invert_y;
    } else {
        log::warn("LookSettingsPanel on \"", object().name(), "\": Look has no argument \"", s,
                  "\" (faster, slower or invert)");
        // Leaves before the write, so an unknown argument neither changes nor flushes the store.
        return;
    }
    settings.write(store);
    store.flush();
    show(settings);
}

void LookSettingsPanel::show(const LookSettings& s) {
    shown_ = runtime().store().generation();
    if (Text* t = label.get()) {
        const int32_t n = tenths(s);
        t->text = "Look " + std::to_string(n / 10) + "." + std::to_string(n % 10) + "x";
    }
    if (Text* t = invertLabel.get()) t->text = s.invert_y ? "Invert Y: on" : "Invert Y: off";
}

void LookSettingsPanel::describe(TypeBuilder<LookSettingsPanel>& t) {
    t.field("label", &LookSettingsPanel::label);
    t.field("invertLabel", &LookSettingsPanel::invertLabel).required();
    t.handler("Look", &LookSettingsPanel::Look);
}

}  // namespace sp
