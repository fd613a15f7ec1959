#pragma once
// Behaviour components: the base class every game and platform component derives from.
//
// Callbacks, all optional, in the frame order of the runtime:
//   on_create   once, when the component first becomes part of an active object
//   on_enable   each time it becomes active and enabled;  on_disable  the reverse
//   start       once, before its first update or fixed update, after the code that created
//               it has finished (so a spawner can fill fields first)
//   fixed_update, update, late_update, on_gui   while active, enabled and started
//   on_trigger_enter, on_collision_enter        contacts, after the physics step
// A component of an inactive object gets no callbacks.

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/component_kind.h"
#include "core/handle.h"
#include "core/recycled_blocks.h"
#include "core/routine.h"

namespace sp {

class GameObject;
class Runtime;
class Collider;
struct Collision;
struct TypeInfo;

class Component {
public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    // Components come and go with the objects of play (bullets, effects): their storage is
    // recycled.
    static void* operator new(std::size_t size) { return recycled::take(size); }
    static void operator delete(void* p, std::size_t size) noexcept { recycled::give(p, size); }

    GameObject& object() const { return *object_; }
    Runtime& runtime() const;

    bool enabled() const { return enabled_; }
    // Switches the component on or off; on an active object this runs on_enable / on_disable.
    void set_enabled(bool on);
    bool active_and_enabled() const;
    bool started() const { return started_; }
    // Position among the object's components (stable for the object's life).
    uint32_t slot() const { return slot_; }

    template <class T>
    T* get_component() const;

    // Runs `r` at once up to its first wait; it ends with this component's object.
    void start_routine(Routine r);
    void stop_all_routines();

    // The registered type of this component, or nullptr for an unregistered one.
    const TypeInfo* type_info() const { return type_; }
    // Its concrete type, stamped by make_component.
    const ComponentKind& kind() const { return *kind_; }

protected:
    virtual void on_create() {}
    virtual void on_enable() {}
    virtual void on_disable() {}
    virtual void start() {}
    // The frame callbacks' defaults do nothing, and say so, so they are not called again.
    virtual void update() { kind_->mark_idle(ComponentKind::update_call); }
    virtual void late_update() { kind_->mark_idle(ComponentKind::late_update_call); }
    virtual void fixed_update() { kind_->mark_idle(ComponentKind::fixed_update_call); }
    virtual void on_gui() { kind_->mark_idle(ComponentKind::gui_call); }
    virtual void on_trigger_enter(Collider& /*other*/) {}
    virtual void on_collision_enter(const Collision& /*contact*/) {}

private:
    friend class Runtime;
    friend class GameObject;
    friend class RoutineScheduler;
    friend struct CallbackAccess;
    template <class C, class... Args>
    friend std::unique_ptr<C> make_component(Args&&... args);

    GameObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    const ComponentKind* kind_ = nullptr;
    uint32_t slot_ = 0;  // position among the object's components
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool live_ = false;  // currently counted as active and enabled
    // Positions in the runtime's lists of live components to call, by callback.
    int32_t fixed_update_index_ = -1, update_index_ = -1, late_update_index_ = -1, gui_index_ = -1;
    int32_t kind_index_ = -1;         // position in the runtime's list of its kind's active ones
    int32_t start_index_ = -1;        // position in the runtime's start queue
    std::vector<uint32_t> routines_;  // scheduler slots of routines it owns
};

// Every component is made here, so that it knows its kind before it is attached.
template <class C, class... Args>
std::unique_ptr<C> make_component(Args&&... args) {
    static_assert(std::is_base_of_v<Component, C>);
    static_assert(alignof(C) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
                  "recycled storage is not aligned further");
    auto c = std::make_unique<C>(std::forward<Args>(args)...);
    c->kind_ = &kind_of<C>();
    return c;
}

template <class T>
T* ComponentKind::as(Component* c) const {
    using Asked = std::remove_cv_t<T>;
    const uint32_t asked = type_number<Asked>();
    if constexpr (std::is_base_of_v<Component, Asked>)
        if (asked == number_) return static_cast<T*>(c);
    if (asked >= adjustments_.size()) adjustments_.resize(asked + 1, kUnasked);
    ptrdiff_t& adjustment = adjustments_[asked];
    if (adjustment == kUnasked) {
        Asked* t = dynamic_cast<Asked*>(c);
        adjustment = t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : kNotOne;
    }
    if (adjustment == kNotOne) return nullptr;
    return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + adjustment);
}

template <class T>
T* component_as(Component* c) {
    return c->kind().template as<T>(c);
}

// Lets the platform services (physics contacts, GUI drawing) deliver callbacks.
struct CallbackAccess {
    static void trigger_enter(Component& c, Collider& other) { c.on_trigger_enter(other); }
    static void collision_enter(Component& c, const Collision& hit) { c.on_collision_enter(hit); }
    static void gui(Component& c) { c.on_gui(); }
};

}  // namespace sp

#include "core/game_object.h"

template <class T>
T* sp::Component::get_component() const {
    return object_->get_component<T>();
}
