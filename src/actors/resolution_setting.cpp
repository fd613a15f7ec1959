#include "actors/resolution_setting.h"

#include "core/log.h"
#include "core/runtime.h"

namespace sp {

int32_t ResolutionSetting::pixel_ratio_limit(const Store& store) {
    return store.read(kKey) == kFast ? kFast : kSharp;
}

void ResolutionSetting::set_pixel_ratio_limit(Store& store, int32_t limit) {
    store.write(kKey, limit == kFast ? kFast : kSharp);
}

void ResolutionPanel::start() {
    if (!ResolutionSetting::kAdjustable) {
        object().set_active(false);
        return;
    }
    show();
}

void ResolutionPanel::Resolution(const std::string& s) {
    if (s != "toggle") {
        log::warn("ResolutionPanel on \"", object().name(), "\": Resolution has no argument \"", s,
                  "\" (toggle)");
        return;
    }
    Store& store = runtime().store();
    const bool sharp = ResolutionSetting::pixel_ratio_limit(store) == ResolutionSetting::kSharp;
    ResolutionSetting::set_pixel_ratio_limit(
        store, sharp ? ResolutionSetting::kFast : ResolutionSetting::kSharp);
    store.flush();
    show();
}

void ResolutionPanel::show() {
    if (Text* t = label.get())
        t->text =
            ResolutionSetting::pixel_ratio_limit(runtime().store()) == ResolutionSetting::kFast
                ? "RESOLUTION: FAST"
                : "RESOLUTION: SHARP";
}

void ResolutionPanel::describe(TypeBuilder<ResolutionPanel>& t) {
    t.field("label", &ResolutionPanel::label).required();
    t.handler("Resolution", &ResolutionPanel::Resolution);
}

}  // namespace sp
