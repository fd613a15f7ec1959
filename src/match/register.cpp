/*
 * Adds GameManager to the global type registry under that name.
 */
#include "match/register.h"

#include "match/game_manager.h"

namespace sp {

void register_match_components() { TypeRegistry::global().add<GameManager>("GameManager"); }

}  // namespace sp
