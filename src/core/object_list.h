#pragma once
// A list of objects in the order they joined it, with removal in constant time: each object
// keeps its position in the list, a removal leaves a hole, and the holes are squeezed out
// (keeping the order) once they make up half the list. The runtime keeps its top-level
// objects and each tag's objects this way, so tearing down a scene of n objects costs time in
// proportion to n, not n squared.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sp {

class GameObject;

class ObjectList {
public:
    static constexpr uint32_t kNotListed = UINT32_MAX;

    // `position` names the member of GameObject that holds its position in this list; it is
    // kNotListed while the object is in no such list.
    explicit ObjectList(uint32_t GameObject::*position) : position_(position) {}

    void push_back(GameObject& obj);
    // Takes `obj` out; nothing happens when it is not in the list.
    void erase(GameObject& obj);
    bool contains(const GameObject& obj) const;
    size_t size() const { return items_.size() - holes_; }

    // Calls f(GameObject&) for each object in order; `f` must not change the list.
    template <class F>
    void for_each(F&& f) const {
        for (GameObject* g : items_)
            if (g) f(*g);
    }
    // The first object for which pred(const GameObject&) holds, or nullptr.
    template <class P>
    GameObject* find_if(P&& pred) const {
        for (GameObject* g : items_)
            if (g && pred(*g)) return g;
        return nullptr;
    }
    std::vector<GameObject*> to_vector() const;

private:
    void compact();

    uint32_t GameObject::*position_;
    std::vector<GameObject*> items_;  // nullptr: a hole left by a removal
    size_t holes_ = 0;
};

}  // namespace sp
