#include "match/records.h"

#include "core/statics.h"
#include "match/hit_feedback.h"

namespace sp {

bool MatchRecord::isHeadshot = false;
bool MatchRecord::isclear = false;
bool MatchRecord::plyerpower = false;
bool MatchRecord::isBodyshot = false;
bool MatchRecord::AutoFire = false;
int32_t MatchRecord::enemycounter = 0;
int32_t MatchRecord::kill = 0;
int32_t MatchRecord::bodyshot = 0;
int32_t MatchRecord::headshot = 0;
bool MatchRecord::iskilled = false;
bool MatchRecord::IsGun = false;

int32_t SelectionRecord::lvl_counter = 0;
int32_t SelectionRecord::shp_yrdcounter = 0;
int32_t SelectionRecord::Dust = 0;
int32_t SelectionRecord::Dust2 = 0;
int32_t SelectionRecord::TeamDeath = 0;
int32_t SelectionRecord::ModeCounter = 0;
int32_t SelectionRecord::GunCount = 0;

namespace {

// The kill counts when the running mission began.
int32_t g_kills_before_mission = 0, g_heads_before_mission = 0, g_coins_before_mission = 0;

// The unlock prefixes give distinct keys only while mission indices stay small: "Unlock" with 0 to
// 14 ends at "Unlock14", and "Unlock2" begins at "Unlock20". An index of 20 in the first mode
// would share that key.
const GameMode kModes[kModeCount] = {
    {"mode1", &SelectionRecord::lvl_counter, "next", "Unlock", 2},
    {"mode2", &SelectionRecord::shp_yrdcounter, "next2", "Unlock2", 3},
    {"mode3", &SelectionRecord::Dust, "next3", "Unlock3", 4},
    {"mode4", &SelectionRecord::Dust2, "next4", "Unlock4", 5},
};

void reset_records() {
    MatchRecord::isHeadshot = MatchRecord::isclear = MatchRecord::plyerpower = false;
    MatchRecord::isBodyshot = MatchRecord::AutoFire = MatchRecord::iskilled = false;
    MatchRecord::IsGun = false;
    MatchRecord::enemycounter = MatchRecord::kill = MatchRecord::bodyshot = 0;
    MatchRecord::headshot = 0;
    g_kills_before_mission = g_heads_before_mission = g_coins_before_mission = 0;
    SelectionRecord::lvl_counter = SelectionRecord::shp_yrdcounter = 0;
    SelectionRecord::Dust = SelectionRecord::Dust2 = 0;
    SelectionRecord::TeamDeath = SelectionRecord::ModeCounter = SelectionRecord::GunCount = 0;
}

// Registered once at start-up so tests can put the records back between cases.
const bool kRegistered = (on_statics_reset(&reset_records), true);

// By match::Event, in its order.
bool* const kFlags[] = {&MatchRecord::iskilled, &MatchRecord::plyerpower, &MatchRecord::isclear,
                        &MatchRecord::isHeadshot, &MatchRecord::isBodyshot};

}  // namespace

const GameMode& game_mode(int index) { return kModes[index]; }

const GameMode& mode_for_counter(int32_t mode_counter) {
    return kModes[(mode_counter >= 0 && mode_counter < 3) ? mode_counter : 3];
}

namespace match {

int32_t mission_kills() { return MatchRecord::kill - g_kills_before_mission; }
int32_t mission_head_kills() { return MatchRecord::headshot - g_heads_before_mission; }
void note_mission_start_coins(int32_t coins) { g_coins_before_mission = coins; }
int32_t mission_coins(int32_t coins_now) { return coins_now - g_coins_before_mission; }

void begin_mission() {
    g_kills_before_mission = MatchRecord::kill;
    g_heads_before_mission = MatchRecord::headshot;
    MatchRecord::AutoFire = true;
    MatchRecord::isHeadshot = MatchRecord::isclear = MatchRecord::plyerpower = false;
    MatchRecord::iskilled = MatchRecord::isBodyshot = MatchRecord::IsGun = false;
}

void set_enemies_left(int32_t enemies) { MatchRecord::enemycounter = enemies; }

// Two kills before the flags are lowered raise iskilled just once but add 2 to kill, so only the
// count tells how many enemies fell.
void record_kill(KillZone zone) {
    MatchRecord::isclear = true;
    --MatchRecord::enemycounter;
    MatchRecord::iskilled = true;
    ++MatchRecord::kill;
    if (zone == KillZone::head) {
        MatchRecord::isHeadshot = true;
        ++MatchRecord::headshot;
    } else {
        MatchRecord::isBodyshot = true;
        ++MatchRecord::bodyshot;
    }
}

void record_player_hit(Vec3 from) {
    MatchRecord::plyerpower = true;
    hit_feedback::player_hit_from(from);
}

// The enum value is the index into kFlags: Event::clear is 2 and reaches isclear. Reordering one
// without the other would answer the wrong event.
bool raised(Event event) { return *kFlags[static_cast<int>(event)]; }

void lower(Event event) { *kFlags[static_cast<int>(event)] = false; }

void set_auto_fire(bool on) { MatchRecord::AutoFire = on; }

void return_to_weapons() { MatchRecord::IsGun = true; }

void select_team(bool team) { SelectionRecord::TeamDeath = team ? 1 : 0; }

void select_mode(int32_t mode_counter) { SelectionRecord::ModeCounter = mode_counter; }

void select_mission(const GameMode& mode, int32_t index) { *mode.mission_counter = index; }

void select_gun(int32_t gun) { SelectionRecord::GunCount = gun; }

bool past_first_mission() {
    for (const GameMode& mode : kModes)
        if (*mode.mission_counter > 0) return true;
    return false;
}

}  // namespace match

}  // namespace sp
