#pragma once
// Scene objects: a name, a tag, a layer, an active flag, a placement in a hierarchy and a list
// of components. Objects are created and removed through the runtime, never with new/delete.

#include <memory>
#include <string>
#include <vector>

#include "core/handle.h"
#include "core/math.h"
#include "core/object_list.h"
#include "core/recycled_blocks.h"

namespace sp {

class Component;
class Runtime;

class GameObject {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();
    // Objects come and go during play (bullets, effects): their storage is recycled.
    static void* operator new(std::size_t size) { return recycled::take(size); }
    static void operator delete(void* p, std::size_t size) noexcept { recycled::give(p, size); }

    Runtime& runtime() const { return *runtime_; }
    ObjRef ref() const { return ObjRef::from_raw(index_, serial_); }

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag);
    bool compare_tag(std::string_view tag) const { return tag_ == tag; }
    // 0 to 31; layer 2 is skipped by default ray casts.
    int layer() const { return layer_; }
    void set_layer(int layer);

    // Own flag, and whether the object and all its ancestors are active (what counts).
    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    void set_active(bool active);
    // A template is an inactive tree kept only to be copied.
    bool is_template() const { return template_; }
    bool removal_pending() const { return removal_pending_; }

    // Placement relative to the parent.
    Vec3 local_position() const { return local_position_; }
    Quat local_rotation() const { return local_rotation_; }
    Vec3 local_scale() const { return local_scale_; }
    void set_local_position(Vec3 p);
    void set_local_rotation(Quat q);
    void set_local_scale(Vec3 s);
    Vec3 local_euler_angles() const { return to_euler(local_rotation_); }
    void set_local_euler_angles(Vec3 degrees) { set_local_rotation(euler(degrees)); }

    // Placement in the world.
    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossy_scale() const;
    void set_position(Vec3 p);
    void set_rotation(Quat q);
    void set_position_and_rotation(Vec3 p, Quat q);
    Vec3 euler_angles() const { return to_euler(rotation()); }
    void set_euler_angles(Vec3 degrees) { set_rotation(euler(degrees)); }
    Mat4 local_to_world() const;

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 up() const { return rotation() * kUp; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 transform_point(Vec3 local) const;
    Vec3 inverse_transform_point(Vec3 world) const;
    Vec3 transform_direction(Vec3 local) const { return rotation() * local; }

    // Turns the forward axis toward `target`, with `world_up` as up.
    void look_at(Vec3 target, Vec3 world_up = kUp);
    // Rotates by Euler angles about the object's own axes.
    void rotate(Vec3 degrees) { set_local_rotation(local_rotation_ * euler(degrees)); }
    // Rotates by `q` about world axes.
    void rotate_world(Quat q) { set_rotation(q * rotation()); }

    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    // Re-parents (nullptr: to the scene root), keeping the world placement unless told not to.
    void set_parent(GameObject* parent, bool keep_world = true);
    GameObject& root();
    bool is_descendant_of(const GameObject& other) const;

    // Components.
    template <class T, class... Args>
    T& add_component(Args&&... args);
    template <class T>
    T* get_component() const;
    // This object first, then its children depth-first; inactive ones only when asked.
    template <class T>
    T* get_component_in_children(bool include_inactive = false) const;
    template <class T>
    std::vector<T*> get_components() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    Component* component_at(uint32_t slot) const {
        return slot < components_.size() ? components_[slot].get() : nullptr;
    }

    // Changes whenever this object's or an ancestor's placement changes; comparing two stamps
    // tells whether the world placement may have moved.
    uint64_t placement_stamp() const;

    // Watches on this object's world placement (a collider in the physics world), counted on
    // it and on every ancestor: while an object counts any, its placement changes are listed
    // (Runtime::watched_moves), so a watcher finds what moved without checking everything.
    void watch_placement(int delta);
    // The watches on this object and its descendants.
    uint32_t placement_watches() const { return placement_watches_; }

private:
    friend class Runtime;
    friend class SceneBuilder;
    friend class StagedScene;
    GameObject(Runtime& rt, std::string name);

    Component& attach(std::unique_ptr<Component> c);
    void touch_placement();
    void refresh_active();  // recomputes active_in_hierarchy_ for this subtree

    Runtime* runtime_;
    uint32_t index_ = 0, serial_ = 0;
    std::string name_, tag_ = "Untagged";
    int layer_ = 0;
    bool active_self_ = true;
    bool active_in_hierarchy_ = false;
    bool template_ = false;
    bool staged_ = false;  // being loaded; kept inactive until the whole scene checks out
    bool removal_pending_ = false;
    bool removal_done_ = false;  // being torn down: inactive for good
    Vec3 local_position_{0.f};
    Quat local_rotation_ = identity_rotation();
    Vec3 local_scale_{1.f};
    uint64_t placement_version_ = 0;
    uint32_t placement_watches_ = 0;
    uint64_t watch_listed_ = 0;  // the round of Runtime::watched_moves it was last listed in
    // Positions in the runtime's list of top-level objects and in its list of the tag's.
    uint32_t root_position_ = ObjectList::kNotListed;
    uint32_t tag_position_ = ObjectList::kNotListed;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T, class... Args>
T& GameObject::add_component(Args&&... args) {
    return static_cast<T&>(attach(make_component<T>(std::forward<Args>(args)...)));
}

template <class T>
T* GameObject::get_component() const {
    for (const auto& c : components_)
        if (T* t = component_as<T>(c.get())) return t;
    return nullptr;
}

template <class T>
T* GameObject::get_component_in_children(bool include_inactive) const {
    if (!include_inactive && !active_in_hierarchy_) return nullptr;
    if (T* t = get_component<T>()) return t;
    for (GameObject* child : children_)
        if (T* t = child->get_component_in_children<T>(include_inactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::get_components() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (T* t = component_as<T>(c.get())) out.push_back(t);
    return out;
}

}  // namespace sp

#include "core/component.h"
