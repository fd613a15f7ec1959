#include "actors/settings_reset.h"

#include "core/log.h"
#include "core/runtime.h"

namespace sp {

void SettingsReset::Reset(const std::string& s) {
    if (s != "ask" && s != "confirm" && s != "cancel") {
        log::warn("SettingsReset on \"", object().name(), "\": Reset has no argument \"", s,
                  "\" (ask, confirm or cancel)");
        return;
    }
    if (GameObject* q = question.get()) q->set_active(s == "ask");
    if (s != "confirm") return;
    Store& store = runtime().store();
    for (const std::string& key : keys) store.erase(key);
    store.flush();
}

void SettingsReset::describe(TypeBuilder<SettingsReset>& t) {
    t.field("keys", &SettingsReset::keys).required();
    t.field("question", &SettingsReset::question).required();
    t.handler("Reset", &SettingsReset::Reset);
}

}  // namespace sp
