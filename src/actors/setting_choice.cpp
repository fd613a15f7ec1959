#include "actors/setting_choice.h"

#include <algorithm>

#include "core/log.h"
#include "core/runtime.h"

namespace sp {

int32_t SettingChoice::default_here() const {
#ifdef __EMSCRIPTEN__
    if (browserDefaultValue != kSameInBrowser) return browserDefaultValue;
#endif
    return defaultValue;
}

bool SettingChoice::usable() const {
    return !values.empty() && values.size() == names.size() &&
           std::find(values.begin(), values.end(), default_here()) != values.end();
}

size_t SettingChoice::current() const {
    const Store& store = runtime().store();
    const int32_t wanted = store.contains(key) ? store.read(key) : default_here();
    auto it = std::find(values.begin(), values.end(), wanted);
    if (it == values.end()) it = std::find(values.begin(), values.end(), default_here());
    return it == values.end() ? 0 : static_cast<size_t>(it - values.begin());
}

void SettingChoice::start() {
    if (!usable())
        log::warn("SettingChoice on \"", object().name(), "\": needs as many names as values (",
                  names.size(), " and ", values.size(),
                  ") and the default among the values; the row is left as it is");
    show();
}

void SettingChoice::update() {
    if (shown_.changed(runtime().store())) show();
}

void SettingChoice::Cycle(const std::string& s) {
    if (s != "next") {
        log::warn("SettingChoice on \"", object().name(), "\": Cycle has no argument \"", s,
                  "\" (next)");
        return;
    }
    if (!usable()) return;
    Store& store = runtime().store();
    store.write(key, values[(current() + 1) % values.size()]);
    store.flush();
    show();
}

void SettingChoice::show() {
    if (!usable()) return;
    if (Text* t = label.get()) t->text = caption + ": " + names[current()];
}

void SettingChoice::describe(TypeBuilder<SettingChoice>& t) {
    t.field("key", &SettingChoice::key).required();
    t.field("values", &SettingChoice::values).required();
    t.field("names", &SettingChoice::names).required();
    t.field("defaultValue", &SettingChoice::defaultValue);
    t.field("browserDefaultValue", &SettingChoice::browserDefaultValue);
    t.field("caption", &SettingChoice::caption).required();
    t.field("label", &SettingChoice::label).required();
    t.handler("Cycle", &SettingChoice::Cycle);
}

}  // namespace sp
