// Registration of the soldier package's components for the scene data.

#include "ai/register.h"

#include "ai/cover_finder.h"
#include "ai/soldier_behaviour.h"
#include "ai/soldier_gun.h"
#include "ai/soldier_health.h"
#include "ai/soldier_motion.h"
#include "ai/squad.h"
#include "core/fields.h"

namespace sp {

void register_ai_components() {
    auto& r = TypeRegistry::global();
    r.add<SoldierBehaviour>("SoldierBehaviour");
    r.add<CoverFinder>("CoverFinder");
    r.add<SoldierGun>("SoldierGun");
    r.add<SoldierHealth>("SoldierHealth");
    r.add<SoldierMotion>("SoldierMotion");
    r.add<EnemyBullet>("EnemyBullet");
    r.add<EnemyGrenade>("EnemyGrenade");
    r.add<SquadLeader>("SquadLeader");
    r.add<SquadFollower>("SquadFollower");
    r.add<Escort>("Escort");
}

}  // namespace sp
