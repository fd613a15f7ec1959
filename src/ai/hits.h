#pragma once
// How the soldiers' shots reach the game without this package knowing it: the game's hit zones
// take damage through Damageable, and the game says what a hit on the player means.

#include <cstdint>

#include "core/math.h"

namespace sp {

class GameObject;

// A component that takes damage from the soldiers' bullets (the game's hit zones).
class Damageable {
public:
    virtual ~Damageable() = default;
    virtual void take_damage(int32_t amount, GameObject* source) = 0;
};

namespace combat_events {

// The game's reaction to the player being hit by an enemy soldier's bullet or grenade, told
// where the shot came from (so the player can be shown where to look).
void set_player_hit_handler(void (*handler)(Vec3 from));
// Reports one hit on the player from `from`; nothing happens while the game has set no handler.
void player_hit(Vec3 from);

}  // namespace combat_events

}  // namespace sp
