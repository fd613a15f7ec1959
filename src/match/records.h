#pragma once
// The two process-wide records through which the menu and the mission scenes talk: the match
// record (GameManager's statics) and the selection record (MainMenuController's statics). They
// live from launch to exit, survive scene loads and are never saved.

#include <cstdint>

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

}  // namespace sp
