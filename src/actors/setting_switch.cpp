#include "actors/setting_switch.h"

#include "core/log.h"
#include "core/runtime.h"
#include "platform/audio/audio.h"

namespace sp {

namespace {
#ifdef __EMSCRIPTEN__
constexpr bool kBrowser = true;
#else
constexpr bool kBrowser = false;
#endif
}  // namespace

bool SettingSwitch::on() const {
    return !runtime().store().contains(key) || runtime().store().read(key) != offValue;
}

void SettingSwitch::start() {
    if (browserOnly && !kBrowser) {
        object().set_active(false);
        return;
    }
    show();
}

void SettingSwitch::Switch(const std::string& s) {
    if (s != "toggle") {
        log::warn("SettingSwitch on \"", object().name(), "\": Switch has no argument \"", s,
                  "\" (toggle)");
        return;
    }
    Store& store = runtime().store();
    store.write(key, on() ? offValue : onValue);
    store.flush();
    if (Audio* audio = Audio::of(runtime())) {
        if (audioGroup == SwitchedAudio::sound) audio->set_sound_enabled(on());
        if (audioGroup == SwitchedAudio::music) audio->set_music_enabled(on());
    }
    show();
}

void SettingSwitch::update() {
    if (shown_ != runtime().store().generation()) show();
}

void SettingSwitch::show() {
    shown_ = runtime().store().generation();
    if (Text* t = label.get()) t->text = caption + ": " + (on() ? onText : offText);
}

void SettingSwitch::describe(TypeBuilder<SettingSwitch>& t) {
    t.field("key", &SettingSwitch::key).required();
    t.field("onValue", &SettingSwitch::onValue);
    t.field("offValue", &SettingSwitch::offValue);
    t.field("caption", &SettingSwitch::caption).required();
    t.field("onText", &SettingSwitch::onText);
    t.field("offText", &SettingSwitch::offText);
    t.field("browserOnly", &SettingSwitch::browserOnly);
    t.field("audioGroup", &SettingSwitch::audioGroup);
    t.field("label", &SettingSwitch::label).required();
    t.handler("Switch", &SettingSwitch::Switch);
}

}  // namespace sp
