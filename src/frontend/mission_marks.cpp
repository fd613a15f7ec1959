#include "frontend/mission_marks.h"

#include "core/log.h"
#include "core/runtime.h"
#include "match/progress.h"
#include "match/records.h"

namespace sp {

namespace {
void show(const std::vector<ObjRef>& marks, size_t i, bool on) {
    if (i < marks.size())
        if (GameObject* g = marks[i].get()) g->set_active(on);
}
}  // namespace

int32_t MissionMarks::next_mission() const {
    if (mode < 1 || mode > kModeCount) return -1;
    const char* prefix = game_mode(mode - 1).unlock_prefix;
    // A mission is open when the one before it is cleared; the first always is.
    for (int32_t k = 0; k < kMissionsPerMode; ++k)
        if (!progress::mission_cleared(runtime().store(), prefix, k)) return k;
    return -1;
}

void MissionMarks::on_enable() {
    if (mode < 1 || mode > kModeCount) {
        log::warn("MissionMarks on \"", object().name(), "\": no mode ", mode, " (1 to 4)");
        return;
    }
    const char* prefix = game_mode(mode - 1).unlock_prefix;
    const int32_t upcoming = next_mission();
    for (int32_t k = 0; k < kMissionsPerMode; ++k) {
        const auto i = static_cast<size_t>(k);
        show(cleared, i, progress::mission_cleared(runtime().store(), prefix, k));
        show(next, i, k == upcoming);
    }
}

void MissionMarks::describe(TypeBuilder<MissionMarks>& t) {
    t.field("mode", &MissionMarks::mode);
    t.field("cleared", &MissionMarks::cleared);
    t.field("next", &MissionMarks::next);
}

}  // namespace sp
