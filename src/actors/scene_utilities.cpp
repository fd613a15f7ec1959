/*
 * Moves, detaches, spins, switches off or removes objects, each component working from a single
 * runtime callback and sharing no state with the others.
 */
#include "actors/scene_utilities.h"

#include "core/runtime.h"

namespace sp {

void CutPos::fixed_update() {
    GameObject* heli = Helicopter.get();
    if (!heli) return;
    // Aims at the position before this step's move, so the view trails by 0.1 units at a 0.02 s
    // step.
    object().look_at(heli->position(), kUp);
    const float dt = runtime().time().fixed_delta_time();
    heli->set_position(heli->position() + heli->forward() * (kSpeed * dt));
}

void CutPos::describe(TypeBuilder<CutPos>& t) {
    t.field("Helicopter", &CutPos::Helicopter).required();
}

void Parentnull::on_create() { object().set_parent(nullptr); }

// The angle ignores the step length, so a different fixed step changes the spin speed.
void RotationGuns::fixed_update() { object().rotate(Vec3(0.f, 1.f, 0.f)); }

void AutoFalse::on_enable() {
    // Deactivation ends the pending wait, so each activation gets a fresh one.
    start_routine(falsee());
}

Routine AutoFalse::falsee() {
    co_await wait(time);
    object().set_active(false);
}

void AutoFalse::describe(TypeBuilder<AutoFalse>& t) { t.field("time", &AutoFalse::time); }

void RemoveAfter::start() { runtime().destroy(object(), seconds); }

void RemoveAfter::describe(TypeBuilder<RemoveAfter>& t) {
    t.field("seconds", &RemoveAfter::seconds);
}

}  // namespace sp
