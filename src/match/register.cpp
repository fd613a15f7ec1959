#include "match/register.h"

#include "match/game_manager.h"
#include "match/hit_feedback.h"

namespace sp {

void register_match_components() {
    TypeRegistry::global().add<GameManager>("GameManager");
    TypeRegistry::global().add<HitFeedback>("HitFeedback");
}

}  // namespace sp
