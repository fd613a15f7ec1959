#include "ai/hits.h"

namespace sp::combat_events {

namespace {
void (*g_player_hit)(Vec3) = nullptr;
}

void set_player_hit_handler(void (*handler)(Vec3 from)) { g_player_hit = handler; }

void player_hit(Vec3 from) {
    if (g_player_hit) g_player_hit(from);
}

}  // namespace sp::combat_events
