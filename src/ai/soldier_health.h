#pragma once
// A soldier's health.

#include "core/component.h"
#include "core/fields.h"

namespace sp {

// Only keeps count: a soldier is killed by the game's hit zones, never by this component.
class SoldierHealth final : public Component {
public:
    float health = 100.f;

    // Lowers `health` (never below 0) and makes the soldier flinch back into cover. Does not
    // remove or switch off anything.
    void damage(float amount);
    int hits_taken() const { return hits_; }

    static void describe(TypeBuilder<SoldierHealth>& t);

private:
    int hits_ = 0;
};

}  // namespace sp
