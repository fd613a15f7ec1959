#pragma once
// For whoever applies settings kept in the store: one number compared each frame tells
// whether the store changed since the last look, so the keys are read again only then.

#include <cstdint>
#include <optional>

#include "core/store.h"

namespace sp {

class StoreWatch {
public:
    // True on the first call, then once after each write or erase since the call before.
    bool changed(const Store& store) {
        if (seen_ == store.generation()) return false;
        seen_ = store.generation();
        return true;
    }

private:
    std::optional<uint32_t> seen_;
};

}  // namespace sp
