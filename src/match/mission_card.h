#pragma once
// The card at a mission's start: which mission it is, how many soldiers to eliminate, and that
// the last one is a slow-motion final shot, so a first-time player knows that step comes. It
// shows for a few seconds of the mission's clock (a pause holds it, hidden under the pause
// panel), until the first tap or until the first kill, whose shot marker shows where the card is.

#include <cstdint>
#include <string>

#include "core/component.h"
#include "core/fields.h"
#include "core/routine.h"
#include "platform/ui/ui.h"

namespace sp {

class MissionCard final : public Component {
public:
    static constexpr float kShowSeconds = 3.f;

    ObjRef card;      // hidden in the scene data, shown at the start
    Ref<Text> title;  // "MISSION 2"
    Ref<Text> goal;   // "Eliminate 4 soldiers."

    static std::string title_text(int32_t mission_number);
    static std::string goal_text(int32_t soldiers);
    static void describe(TypeBuilder<MissionCard>& t);

protected:
    void start() override;
    void update() override;

private:
    Routine hide_later();

    bool written_ = false;
    bool dismissed_ = false;
    int32_t kills_at_start_ = 0;
};

}  // namespace sp
