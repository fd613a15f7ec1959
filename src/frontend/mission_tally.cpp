#include "frontend/mission_tally.h"

#include <string>

#include "core/runtime.h"
#include "match/progress.h"
#include "match/records.h"

namespace sp {

namespace {
std::string counted(int32_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}
}  // namespace

void MissionTally::on_enable() {
    Text* t = label.get();
    if (!t) return;
    const int32_t coins = match::mission_coins(progress::coins(runtime().store()));
    t->text = "THIS MISSION: " + counted(match::mission_kills(), "kill", "kills") + ", " +
              counted(match::mission_head_kills(), "head shot", "head shots") + ", " +
              (coins >= 0 ? "+" : "") + std::to_string(coins) + " coins";
}

void MissionTally::describe(TypeBuilder<MissionTally>& t) {
    t.field("label", &MissionTally::label).required();
}

}  // namespace sp
