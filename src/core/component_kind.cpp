/*
 * Hands out consecutive numbers from 0, one per call, program-wide.
 */
#include "core/component_kind.h"

namespace sp {

uint32_t next_type_number() {
    static uint32_t count = 0;
    return count++;
}

}  // namespace sp
