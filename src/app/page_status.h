#pragma once
// What the page around the browser build shows and checks of the game, once per frame: the
// scene, whether a mission runs and is paused, the turn-the-phone cover, the player's place,
// the rounds left in the held gun, the coins and the missions cleared.

#include <nlohmann/json.hpp>

namespace sp {
class Runtime;
}

namespace sp::app {

nlohmann::json page_status(const Runtime& rt);

}  // namespace sp::app
