#include "match/mission_card.h"

#include "core/game_time.h"

#include "match/records.h"
#include "platform/input/input.h"

namespace sp {

std::string MissionCard::title_text(int32_t mission_number) {
    return "MISSION " + std::to_string(mission_number);
}

std::string MissionCard::goal_text(int32_t soldiers) {
    return "Eliminate " + std::to_string(soldiers) + (soldiers == 1 ? " soldier." : " soldiers.");
}

void MissionCard::start() {
    card->set_active(true);
    start_routine(hide_later());
}

Routine MissionCard::hide_later() {
    co_await wait(kShowSeconds);
    dismissed_ = true;
    card->set_active(false);
}

void MissionCard::update() {
    // Written at the first frame, once the match controller has set the mission up.
    if (!written_) {
        written_ = true;
        kills_at_start_ = match::kills();
        const GameMode& mode = mode_for_counter(match::selected_mode());
        title->text = title_text(*mode.mission_counter + 1);
        goal->text = goal_text(match::soldiers_left());
        return;
    }
    const Input* input = Input::of(runtime());
    const bool tapped = input && (!input->pointer_presses().empty() || input->mouse_button_down(0));
    if (tapped || match::kills() != kills_at_start_) dismissed_ = true;
    // Out from under the pause panel, back when the mission goes on.
    const bool paused = runtime().time().paused();
    card->set_active(!dismissed_ && !paused);
}

void MissionCard::describe(TypeBuilder<MissionCard>& t) {
    t.field("card", &MissionCard::card).required();
    t.field("title", &MissionCard::title).required();
    t.field("goal", &MissionCard::goal).required();
}

}  // namespace sp
