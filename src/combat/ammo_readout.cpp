#include "combat/ammo_readout.h"

#include <algorithm>

#include "combat/weapon.h"

namespace sp {

std::string AmmoReadout::count_text(const Weapon& gun) {
    if (gun.unlimited_magazine()) return "UNLIMITED";
    // A gun put away mid-reload comes back empty; the next shot starts its reload.
    return std::to_string(std::max(gun.bulletcounter, 0)) + " / " +
           std::to_string(gun.magazine_size());
}

bool AmmoReadout::low(const Weapon& gun) {
    if (gun.unlimited_magazine() || gun.is_reloading()) return false;
    return static_cast<float>(gun.bulletcounter) <=
           kLowShare * static_cast<float>(gun.magazine_size());
}

void AmmoReadout::update() {
    const Weapon* gun = holder->get_component_in_children<Weapon>();
    if (gun && !gun->enabled()) gun = nullptr;
    shown->set_active(gun != nullptr);
    low_warning->set_active(gun && low(*gun));
    if (!gun) return;
    count->text = count_text(*gun);
    reload_bar->set_fill_amount(gun->reload_progress());
}

void AmmoReadout::describe(TypeBuilder<AmmoReadout>& t) {
    t.field("holder", &AmmoReadout::holder).required();
    t.field("shown", &AmmoReadout::shown).required();
    t.field("count", &AmmoReadout::count).required();
    t.field("low_warning", &AmmoReadout::low_warning).required();
    t.field("reload_bar", &AmmoReadout::reload_bar).required();
}

}  // namespace sp
