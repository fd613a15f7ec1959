#pragma once
// Registration of the soldier package's components for the scene data.

namespace sp {

void register_ai_components();

}  // namespace sp
