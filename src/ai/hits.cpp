/*
 * Relays player hits through a single global callback; a later handler replaces the earlier one.
 */
#include "ai/hits.h"

namespace sp::combat_events {

namespace {
void (*g_player_hit)() = nullptr;
}

void set_player_hit_handler(void (*handler)()) { g_player_hit = handler; }

void player_hit() {
    if (g_player_hit) g_player_hit();
}

}  // namespace sp::combat_events
