#pragma once
// Which side a soldier, its bullets and its grenades fight on.

#include <utility>

#include "core/fields.h"

namespace sp {

enum class Side { enemy, ally };
template <>
struct EnumTraits<Side> {
    static constexpr std::pair<const char*, Side> entries[] = {{"enemy", Side::enemy},
                                                               {"ally", Side::ally}};
};

}  // namespace sp
