#pragma once

namespace sp {

// Registers the runtime's own components (Camera) for the scene data.
void register_core_components();

}  // namespace sp
