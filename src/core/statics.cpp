/*
 * Collects reset functions in one list and runs them in first-registration order.
 */
#include "core/statics.h"

#include <algorithm>
#include <vector>

namespace sp {

namespace {
// Built on first call, so registering during static initialization finds the list ready.
std::vector<void (*)()>& resets() {
    static std::vector<void (*)()> list;
    return list;
}
}  // namespace

void on_statics_reset(void (*reset)()) {
    auto& list = resets();
    if (std::find(list.begin(), list.end(), reset) == list.end()) list.push_back(reset);
}

void reset_statics() {
    for (auto* reset : resets()) reset();
}

}  // namespace sp
