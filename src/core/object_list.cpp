/*
 * Keeps each object's stored index in agreement with the entry that points back at it, so
 * membership takes one comparison; erasing nulls the entry, and compaction runs once holes
 * outnumber live objects.
 */
#include "core/object_list.h"

#include "core/game_object.h"

namespace sp {

void ObjectList::push_back(GameObject& obj) {
    obj.*position_ = static_cast<uint32_t>(items_.size());
    items_.push_back(&obj);
}

bool ObjectList::contains(const GameObject& obj) const {
    const uint32_t at = obj.*position_;
    return at < items_.size() && items_[at] == &obj;
}

void ObjectList::erase(GameObject& obj) {
    if (!contains(obj)) return;
    items_[obj.*position_] = nullptr;
    obj.*position_ = kNotListed;
    ++holes_;
    // With four entries, the second removal tests 4 > 4 and leaves the holes; the third tests 6 >
    // 4 and compacts.
    if (holes_ * 2 > items_.size()) compact();
}

void ObjectList::compact() {
    size_t w = 0;
    for (GameObject* g : items_) {
        if (!g) continue;
        g->*position_ = static_cast<uint32_t>(w);
        items_[w++] = g;
    }
    items_.resize(w);
    holes_ = 0;
}

std::vector<GameObject*> ObjectList::to_vector() const {
    std::vector<GameObject*> out;
    out.reserve(size());
    for_each([&](GameObject& g) { out.push_back(&g); });
    return out;
}

}  // namespace sp
