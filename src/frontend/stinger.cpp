#include "frontend/stinger.h"

#include "core/game_object.h"
#include "core/log.h"
#include "platform/audio/audio.h"

namespace sp {

void Stinger::on_enable() {
    for (const ObjRef& music : silences)
        if (GameObject* g = music.get()) g->set_active(false);
    if (AudioSource* source = get_component<AudioSource>()) {
        source->play();
    } else if (!warned_) {
        warned_ = true;
        log::warn("Stinger on \"", object().name(), "\" has no AudioSource to play its phrase");
    }
}

void Stinger::describe(TypeBuilder<Stinger>& t) { t.field("silences", &Stinger::silences); }

}  // namespace sp
