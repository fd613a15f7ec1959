#pragma once
// Weak handles to scene objects and their components. A handle names an object by its slot
// and serial number; once the object is removed the slot's serial changes and every handle
// to it reads as none. Handles resolve through the current runtime.

#include <cstddef>
#include <cstdint>

namespace sp {

class GameObject;
class Component;

class ObjRef {
public:
    ObjRef() = default;
    ObjRef(std::nullptr_t) {}
    ObjRef(const GameObject* obj);  // NOLINT: a pointer converts to its handle
    ObjRef(const GameObject& obj) : ObjRef(&obj) {}

    // The object, or nullptr once it has been removed (or when the handle was never set).
    GameObject* get() const;
    GameObject* operator->() const { return get(); }
    GameObject& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    // True when the handle was never set (as opposed to pointing at a removed object).
    bool unset() const { return serial_ == 0; }

    friend bool operator==(const ObjRef& a, const ObjRef& b) {
        return a.index_ == b.index_ && a.serial_ == b.serial_;
    }

    uint32_t index() const { return index_; }
    uint32_t serial() const { return serial_; }
    static ObjRef from_raw(uint32_t index, uint32_t serial) {
        ObjRef r;
        r.index_ = index;
        r.serial_ = serial;
        return r;
    }

private:
    uint32_t index_ = 0;
    uint32_t serial_ = 0;  // 0 = none
};

// Handle to a component: its object and its position among the object's components
// (components are never taken off a living object, so the position is stable).
class ComponentRefBase {
public:
    ComponentRefBase() = default;
    ComponentRefBase(const Component* c);  // NOLINT
    Component* get_base() const;
    const ObjRef& object_ref() const { return obj_; }
    void set_object_ref(ObjRef r) { obj_ = r; }
    uint32_t slot() const { return slot_; }
    bool unset() const { return obj_.unset(); }

    friend bool operator==(const ComponentRefBase& a, const ComponentRefBase& b) {
        return a.obj_ == b.obj_ && a.slot_ == b.slot_;
    }

protected:
    ObjRef obj_;
    uint32_t slot_ = 0;
};

template <class T>
class Ref : public ComponentRefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* c) : ComponentRefBase(c) {}  // NOLINT
    T* get() const { return static_cast<T*>(get_base()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
};

}  // namespace sp
