#pragma once
// How long an effect that is only seen stays, and what it leaves behind.
//
//   EffectLifetime  removes its object `seconds` of game time after it is enabled, checking
//                   each frame. A delayed destroy would do the same but takes a place in the
//                   runtime's list of timed removals, whose order decides the order in which
//                   due objects (physics bodies among them) go: an effect added there changes
//                   play. This one changes nothing but what is seen.
//   LeaveBehind     spawns `remains` upright where its object is when it starts: what a blast
//                   leaves after its own object has gone (a scorch, drifting smoke).

#include "core/component.h"
#include "core/fields.h"

namespace sp {

class EffectLifetime final : public Component {
public:
    float seconds = 1.f;

    static void describe(TypeBuilder<EffectLifetime>& t);

protected:
    void on_enable() override;
    void update() override;

private:
    float enabled_at_ = 0.f;
};

class LeaveBehind final : public Component {
public:
    TemplateRef remains;

    static void describe(TypeBuilder<LeaveBehind>& t);

protected:
    void start() override;
};

}  // namespace sp
