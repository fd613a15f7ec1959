/*
 * Passes enable changes and routine requests on to the runtime of the component's object. Without
 * an object, switching changes only the flag and routine calls do nothing.
 */
#include "core/component.h"

#include "core/runtime.h"

namespace sp {

Component::~Component() = default;

// Needs an attached object, so the callers below test object_ first.
Runtime& Component::runtime() const { return object_->runtime(); }

void Component::set_enabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (object_) runtime().component_enabled_changed(*this);
}

bool Component::active_and_enabled() const {
    return enabled_ && object_ && object_->active_in_hierarchy();
}

void Component::start_routine(Routine r) {
    if (!object_ || !object_->active_in_hierarchy()) return;  // an inactive object runs none
    runtime().routines().start(this, std::move(r));
}

void Component::stop_all_routines() {
    if (object_) runtime().routines().cancel_owner(this);
}

}  // namespace sp
