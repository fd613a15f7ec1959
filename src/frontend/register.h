#pragma once

namespace sp {

// Registers the front end's components under the names the scene data uses.
void register_frontend_components();

}  // namespace sp
