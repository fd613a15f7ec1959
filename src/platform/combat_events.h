#pragma once
// How the enemy soldiers' package reaches the game without knowing it: the game tells the
// platform what a hit on the player means, and its hit zones take damage through Damageable.

#include <cstdint>

namespace sp {

class GameObject;

namespace combat_events {

// The game's reaction to the player being hit (the match record's power-bar flag).
void set_player_hit_handler(void (*handler)());
// Reports one hit on the player; nothing happens while the game has set no handler.
void player_hit();

}  // namespace combat_events

// A component that takes damage from other packages' weapons (the game's hit zones).
class Damageable {
public:
    virtual ~Damageable() = default;
    virtual void take_damage(int32_t amount, GameObject* source) = 0;
};

}  // namespace sp
