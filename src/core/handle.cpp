/*
 * Turns objects and components into index and serial handles, and looks them up again on each use,
 * so no pointer is kept.
 */
#include "core/handle.h"

#include "core/runtime.h"

namespace sp {

ObjRef::ObjRef(const GameObject* obj) {
    if (obj) *this = obj->ref();
}

GameObject* ObjRef::get() const {
    // Serial 0 marks an unset handle.
    if (serial_ == 0) return nullptr;
    Runtime* rt = Runtime::current();
    return rt ? rt->resolve(index_, serial_) : nullptr;
}

ComponentRefBase::ComponentRefBase(const Component* c) {
    if (c) {
        obj_ = c->object().ref();
        slot_ = c->slot();
    }
}

Component* ComponentRefBase::get_base() const {
    GameObject* o = obj_.get();
    return o ? o->component_at(slot_) : nullptr;
}

}  // namespace sp
