#pragma once
// The component types a scene file may name, with their fields and button handlers, printed for
// whoever writes scene data.

#include <string>

namespace sp::app {

// One block per registered type, sorted by name: "Type", then "  field: kind [required]
// [at least N]" and "  handler name(arg)". Game state fields are left out.
std::string component_catalogue();

}  // namespace sp::app
