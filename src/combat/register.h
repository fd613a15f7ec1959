#pragma once
// Registration of the combat components for the scene data.

namespace sp {

void register_combat_components();

}  // namespace sp
