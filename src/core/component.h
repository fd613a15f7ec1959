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
#include <vector>

#include "core/handle.h"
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

protected:
    virtual void on_create() {}
    virtual void on_enable() {}
    virtual void on_disable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void late_update() {}
    virtual void fixed_update() {}
    virtual void on_gui() {}
    virtual void on_trigger_enter(Collider& /*other*/) {}
    virtual void on_collision_enter(const Collision& /*contact*/) {}

private:
    friend class Runtime;
    friend class GameObject;
    friend class RoutineScheduler;
    friend struct CallbackAccess;

    GameObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    uint32_t slot_ = 0;  // position among the object's components
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool live_ = false;               // currently counted as active and enabled
    int32_t live_index_ = -1;         // position in the runtime's live list
    int32_t start_index_ = -1;        // position in the runtime's start queue
    std::vector<uint32_t> routines_;  // scheduler slots of routines it owns
};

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
