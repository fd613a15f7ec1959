#include "actors/setting_choice.h"

#include <algorithm>

#include "core/log.h"
#include "core/runtime.h"

namespace sp {

bool SettingChoice::usable() const {
    return !values.empty() && values.size() == names.size() &&
           std::find(values.begin(), values.end(), defaultValue) != values.end();
}

size_t SettingChoice::current() const {
    const Store& store = runtime().store();
    const int32_t wanted = store.contains(key) ? store.read(key) : defaultValue;
    auto it = std::find(values.begin(), values.end(), wanted);
    if (it == values.end()) it = std::find(values.begin(), values.end(), defaultValue);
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
    if (shown_ != runtime().store().generation()) show();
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
    shown_ = runtime().store().generation();
    if (!usable()) return;
    if (Text* t = label.get()) t->text = caption + ": " + names[current()];
}

void SettingChoice::describe(TypeBuilder<SettingChoice>& t) {
    t.field("key", &SettingChoice::key).required();
    t.field("values", &SettingChoice::values).required();
    t.field("names", &SettingChoice::names).required();
    t.field("defaultValue", &SettingChoice::defaultValue);
    t.field("caption", &SettingChoice::caption).required();
    t.field("label", &SettingChoice::label).required();
    t.handler("Cycle", &SettingChoice::Cycle);
}

}  // namespace sp
