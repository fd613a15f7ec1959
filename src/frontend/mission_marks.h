#pragma once
// The marks on a mode's mission grid, set each time the grid shows: "CLEARED" on the missions
// the player has cleared, and a frame round the next one to play (the first open mission not
// cleared yet), so a returning player sees at once where they stand.

#include <cstdint>
#include <vector>

#include "core/component.h"
#include "core/fields.h"

namespace sp {

class MissionMarks final : public Component {
public:
    int32_t mode = 1;              // 1 to 4
    std::vector<ObjRef> cleared;   // one per mission, shown when it is cleared
    std::vector<ObjRef> next;      // one per mission, shown on the next to play

    // The next mission to play, 0-based, or -1 when all are cleared.
    int32_t next_mission() const;

    static void describe(TypeBuilder<MissionMarks>& t);

protected:
    void on_enable() override;
};

}  // namespace sp
