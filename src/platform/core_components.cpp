/*
 * Adds Camera to the global type registry under the name "Camera".
 */
#include "platform/core_components.h"

#include "platform/camera.h"

namespace sp {

void register_core_components() { TypeRegistry::global().add<Camera>("Camera"); }

}  // namespace sp
