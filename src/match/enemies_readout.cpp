#include "match/enemies_readout.h"

#include "match/records.h"

namespace sp {

std::string EnemiesReadout::text_for(int32_t soldiers_left) {
    std::string text = "ENEMIES " + std::to_string(soldiers_left);
    if (soldiers_left == 1) text += " - FINAL SHOT";
    return text;
}

void EnemiesReadout::update() { count->text = text_for(match::soldiers_left()); }

void EnemiesReadout::describe(TypeBuilder<EnemiesReadout>& t) {
    t.field("count", &EnemiesReadout::count).required();
}

}  // namespace sp
