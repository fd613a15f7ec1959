#include "match/register.h"

#include "match/enemies_readout.h"
#include "match/game_manager.h"
#include "match/hit_feedback.h"
#include "match/mission_card.h"

namespace sp {

void register_match_components() {
    auto& r = TypeRegistry::global();
    r.add<GameManager>("GameManager");
    r.add<HitFeedback>("HitFeedback");
    r.add<MissionCard>("MissionCard");
    r.add<EnemiesReadout>("EnemiesReadout");
}

}  // namespace sp
