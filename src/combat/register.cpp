#include "combat/register.h"

#include "combat/ammo_readout.h"
#include "combat/explosives.h"
#include "combat/projectiles.h"
#include "combat/weapon.h"
#include "combat/zones.h"

namespace sp {

void register_combat_components() {
    auto& r = TypeRegistry::global();
    r.add<Health>("Health");
    r.add<HeadShot>("HeadShot");
    r.add<Exp>("Exp");
    r.add<Explosive>("Explosive");
    r.add<Explode>("Explode");
    r.add<DeathEffect>("DeathEffect");
    r.add<MyBullet>("MyBullet");
    r.add<MissileGuidance>("MissileGuidance");
    r.add<GenericBullet>("GenericBullet");
    r.add<Weapon>("Weapon");
    r.add<AmmoReadout>("AmmoReadout");
}

}  // namespace sp
