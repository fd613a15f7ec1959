#include "platform/render/effect_life.h"

#include "core/game_object.h"
#include "core/runtime.h"

namespace sp {

void EffectLifetime::on_enable() { enabled_at_ = runtime().time().time(); }

void EffectLifetime::update() {
    if (runtime().time().time() - enabled_at_ >= seconds) runtime().destroy(object());
}

void EffectLifetime::describe(TypeBuilder<EffectLifetime>& t) {
    t.field("seconds", &EffectLifetime::seconds);
}

void LeaveBehind::start() {
    if (const GameObject* what = remains.get())
        runtime().spawn(*what, object().position(), identity_rotation());
}

void LeaveBehind::describe(TypeBuilder<LeaveBehind>& t) { t.field("remains", &LeaveBehind::remains); }

}  // namespace sp
