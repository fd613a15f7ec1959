#pragma once
// The clear screen's line of what this mission earned ("THIS MISSION: 3 kills, 2 head shots,
// +300 coins"), beside the launch's totals the panel's other rows show. Written each time the
// screen shows.

#include "core/component.h"
#include "core/fields.h"
#include "platform/ui/ui.h"

namespace sp {

class MissionTally final : public Component {
public:
    Ref<Text> label;

    static void describe(TypeBuilder<MissionTally>& t);

protected:
    void on_enable() override;
};

}  // namespace sp
