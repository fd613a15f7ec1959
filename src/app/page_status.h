#pragma once
// What the page around the browser build shows and checks of the game, once per frame: the
// scene, whether a mission runs and is paused, the turn-the-phone cover, the player's place,
// the rounds left in the held gun, the coins and the missions cleared. One line of JSON.

#include <string>

namespace sp {
class Runtime;
}

namespace sp::app {

std::string page_status_json(const Runtime& rt);

}  // namespace sp::app
