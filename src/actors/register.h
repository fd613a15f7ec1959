#pragma once
// Registration of the actor components for the scene data.

namespace sp {

void register_actor_components();

}  // namespace sp
