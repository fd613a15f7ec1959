#pragma once
// The two process-wide records through which the menu and the mission scenes talk: the match
// record (GameManager's statics) and the selection record (MainMenuController's statics). They
// live from launch to exit, survive scene loads and are never saved. The game reads them by
// their scene names and changes them only through the operations in `match` below.

#include <cstdint>

#include "core/math.h"

namespace sp {

// GameManager's static fields. Combat posts events as flags; GameManager consumes each flag
// once per fixed step.
struct MatchRecord {
    static bool isHeadshot;
    static bool isclear;
    static bool plyerpower;
    static bool isBodyshot;
    static bool AutoFire;
    static int32_t enemycounter;
    static int32_t kill;
    static int32_t bodyshot;
    static int32_t headshot;
    static bool iskilled;
    static bool IsGun;
};

// MainMenuController's static fields: what the player chose.
struct SelectionRecord {
    static int32_t lvl_counter;
    static int32_t shp_yrdcounter;
    static int32_t Dust;
    static int32_t Dust2;
    static int32_t TeamDeath;
    static int32_t ModeCounter;
    static int32_t GunCount;
};

// What each game mode maps to.
struct GameMode {
    const char* menu_button;    // "mode1" ...
    int32_t* mission_counter;   // the selection record's index of the mode's mission
    const char* next_button;    // "next" ...
    const char* unlock_prefix;  // "Unlock" ...
    int scene;                  // build index of the mode's mission scene
};

inline constexpr int kModeCount = 4;
inline constexpr int kMissionsPerMode = 15;
const GameMode& game_mode(int index);  // 0 to 3
// The mode for a ModeCounter value: 0 to 2 as they are, anything else the fourth.
const GameMode& mode_for_counter(int32_t mode_counter);

namespace match {

// ---- the match record ----

enum class KillZone { body, head };
// The flags combat raises and GameManager answers.
enum class Event { killed, player_hit, clear, headshot, bodyshot };

// A mission scene starts: auto fire on, no flag raised, the weapons panel not asked for. The
// kill counts so far are noted, so the mission's own can be told from the launch's totals.
void begin_mission();
// This mission's kills and head-shot kills (the counters above count since launch).
int32_t mission_kills();
int32_t mission_head_kills();
// The coin balance as the mission began (noted by GameManager, which has the store), and
// what the mission has earned on top of it.
void note_mission_start_coins(int32_t coins);
int32_t mission_coins(int32_t coins_now);
void set_enemies_left(int32_t enemies);
// An enemy killed through its body or head zone: one enemy fewer, the kill counted and the
// flags for the replacement, the clear check and the shot indicator raised.
void record_kill(KillZone zone);
// An enemy soldier's shot from `from` hit the player: the power bar drains on the next step
// and the HUD shows the hit and where it came from.
void record_player_hit(Vec3 from);
bool raised(Event event);
void lower(Event event);
void set_auto_fire(bool on);
// The player leaves the mission for the weapons panel of the menu.
void return_to_weapons();

// What the game reads of it.
inline int32_t enemies_left() { return MatchRecord::enemycounter; }
// The soldiers still to kill: at no enemy left one more stands, frozen for the final shot,
// and its kill clears the mission.
inline int32_t soldiers_left() {
    return MatchRecord::enemycounter < 0 ? 0 : MatchRecord::enemycounter + 1;
}
inline int32_t kills() { return MatchRecord::kill; }
inline int32_t body_kills() { return MatchRecord::bodyshot; }
inline int32_t head_kills() { return MatchRecord::headshot; }
inline bool auto_fire() { return MatchRecord::AutoFire; }
inline bool returning_to_weapons() { return MatchRecord::IsGun; }

// ---- the selection record ----

void select_team(bool team);
void select_mode(int32_t mode_counter);
void select_mission(const GameMode& mode, int32_t index);
void select_gun(int32_t gun);

// What the game reads of it.
inline bool team_selected() { return SelectionRecord::TeamDeath == 1; }
inline int32_t selected_mode() { return SelectionRecord::ModeCounter; }
inline int32_t selected_gun() { return SelectionRecord::GunCount; }
// Whether any mode has a mission past its first selected.
bool past_first_mission();

}  // namespace match

}  // namespace sp
