#pragma once
// The runtime's components grouped by kind, and a view over those of one type: it walks the
// lists of every kind that is that type, skipping holes (and disabled ones when asked), so a
// query builds nothing. The lists may grow while a view walks them; new members are visited.

#include <cstddef>
#include <vector>

#include "core/component.h"

namespace sp {

// The active components of one kind, in the order they became active; a component that
// leaves leaves a hole until the runtime squeezes the list at the end of the frame.
struct KindList {
    const ComponentKind* kind = nullptr;
    std::vector<Component*> members;
};

template <class T>
class ComponentsOfKind {
public:
    ComponentsOfKind(const std::vector<KindList>& lists, bool enabled_only)
        : lists_(&lists), enabled_only_(enabled_only) {}

    class iterator {
    public:
        iterator(const std::vector<KindList>* lists, bool enabled_only, size_t list)
            : lists_(lists), enabled_only_(enabled_only), list_(list) {
            settle();
        }
        T* operator*() const { return current_; }
        iterator& operator++() {
            ++member_;
            settle();
            return *this;
        }
        bool operator==(const iterator& o) const {
            return list_ == o.list_ && member_ == o.member_;
        }

    private:
        // Moves on to the first member at or after the position that counts, or to the end.
        void settle() {
            for (; list_ < lists_->size(); ++list_, member_ = 0) {
                const std::vector<Component*>& members = (*lists_)[list_].members;
                for (; member_ < members.size(); ++member_) {
                    Component* c = members[member_];
                    if (!c) continue;
                    current_ = component_as<T>(c);
                    if (!current_) break;  // this kind is no T: the whole list is skipped
                    if (!enabled_only_ || c->enabled()) return;
                }
            }
            member_ = 0;
            current_ = nullptr;
        }

        const std::vector<KindList>* lists_;
        bool enabled_only_;
        size_t list_;
        size_t member_ = 0;
        T* current_ = nullptr;
    };

    iterator begin() const { return iterator(lists_, enabled_only_, 0); }
    iterator end() const { return iterator(lists_, enabled_only_, lists_->size()); }
    T* first() const { return *begin(); }
    bool empty() const { return begin() == end(); }

private:
    const std::vector<KindList>* lists_;
    bool enabled_only_;
};

}  // namespace sp
