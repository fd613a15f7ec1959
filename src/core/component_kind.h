#pragma once
// Component kinds: one per concrete component type, stamped on the component when it is made,
// so a lookup by type compares numbers instead of casting every component it passes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sp {

class Component;

// A small number per type that is attached or asked about, in the order first seen.
uint32_t next_type_number();
template <class T>
uint32_t type_number() {
    static const uint32_t number = next_type_number();
    return number;
}

class ComponentKind {
public:
    explicit ComponentKind(uint32_t number) : number_(number) {}
    uint32_t number() const { return number_; }

    // `c`, which is of this kind, seen as a T (a base class or an interface it implements),
    // or nullptr when it is none. The answer for each T is worked out with a cast the first
    // time it is asked and kept as a pointer adjustment: for one concrete type the place of
    // a base inside the object never changes, so later questions need no RTTI.
    template <class T>
    T* as(Component* c) const;

    // The frame callbacks. A kind whose callback turns out to be the empty default (it says
    // so when called) is not called for it again: most components have only one or two.
    enum Call : uint8_t { fixed_update_call, update_call, late_update_call, gui_call };
    static constexpr int kCalls = 4;
    bool calls(Call k) const { return (idle_ & (1u << k)) == 0; }
    void mark_idle(Call k) const { idle_ = static_cast<uint8_t>(idle_ | (1u << k)); }

private:
    static constexpr ptrdiff_t kUnasked = PTRDIFF_MAX, kNotOne = PTRDIFF_MIN;

    uint32_t number_;
    mutable std::vector<ptrdiff_t> adjustments_;  // by type number
    mutable uint8_t idle_ = 0;                    // bits of the calls found empty
};

// `c` seen as a T, or nullptr when it is none (defined beside Component).
template <class T>
T* component_as(Component* c);

template <class C>
const ComponentKind& kind_of() {
    static const ComponentKind kind(type_number<C>());
    return kind;
}

}  // namespace sp
