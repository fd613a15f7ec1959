#pragma once
// Registration of the match components for the scene data.

namespace sp {

void register_match_components();

}  // namespace sp
