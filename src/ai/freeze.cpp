/*
 * Disables a soldier's parts independently, so one that lacks some of them still freezes.
 */
#include "ai/freeze.h"

#include "ai/cover_finder.h"
#include "ai/soldier_behaviour.h"
#include "ai/soldier_gun.h"
#include "core/game_object.h"
#include "platform/nav/navigation.h"

namespace sp {

void freeze_soldier(GameObject& soldier) {
    if (auto* behaviour = soldier.get_component<SoldierBehaviour>()) behaviour->set_enabled(false);
    // Once disabled, find() returns nullopt before it reaches its cached result, so no earlier
    // spot is handed out.
    if (auto* finder = soldier.get_component<CoverFinder>()) finder->set_enabled(false);
    if (auto* gun = soldier.get_component<SoldierGun>()) gun->set_enabled(false);
    if (auto* agent = soldier.get_component<NavAgent>()) agent->set_enabled(false);
}

}  // namespace sp
