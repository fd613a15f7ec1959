#pragma once
// The held gun's ammunition on the mission screen: the rounds left in the magazine against
// what a reload fills it to (or "UNLIMITED"), a warning while the magazine runs low, and the
// reload's progress bar filling over the reload wait. The held gun is the active Weapon under
// `holder`; with none held (the knife, the final shot) the readout hides.

#include <string>

#include "core/component.h"
#include "core/fields.h"
#include "platform/ui/ui.h"

namespace sp {

class Weapon;

class AmmoReadout final : public Component {
public:
    // The warning shows at or below this share of the magazine.
    static constexpr float kLowShare = 0.2f;

    ObjRef holder;          // the guns are under it
    ObjRef shown;           // shown while a gun is held
    Ref<Text> count;        // "28 / 30"
    ObjRef low_warning;     // shown while the magazine is low and no reload runs
    Ref<Image> reload_bar;  // horizontal fill: the reload's progress

    // The count as the readout writes it.
    static std::string count_text(const Weapon& gun);
    // Whether the warning is due for this gun.
    static bool low(const Weapon& gun);

    static void describe(TypeBuilder<AmmoReadout>& t);

protected:
    void update() override;
};

}  // namespace sp
