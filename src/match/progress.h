#pragma once
// Saved progress: the keys the game keeps in the persistent store, and the tests the game
// applies when it reads them. Keys are used exactly as written; designers and old saves rely
// on them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sp {

class Store;

namespace progress {

inline constexpr const char* kCoins = "CoinsAded";
inline constexpr const char* kRewardCollected = "collect";
inline constexpr const char* kGunPrefix = "gunbuy";
inline constexpr const char* kDefaultGun = "gunbuy0";
// The menu's sound and music switches, 1 while switched off; kept across launches.
inline constexpr const char* kSoundOff = "sound_off";
inline constexpr const char* kMusicOff = "music_off";
// The gun last taken into a mission from the weapons panel; absent until one is.
inline constexpr const char* kLastGun = "last_gun";

// A prefix followed directly by the decimal index: ("Unlock2", 0) gives "Unlock20".
std::string indexed_key(std::string_view prefix, int32_t index);

int32_t coins(const Store& store);
// Adds (or, negative, takes) coins as one read, change and write; the balance never wraps
// past the int range. Flushes when asked.
void add_coins(Store& store, int32_t delta, bool flush);

// Cleared missions and the one-time reward count only when stored as exactly 1; a gun is owned
// at 1 or more.
bool mission_cleared(const Store& store, std::string_view unlock_prefix, int32_t mission);
bool reward_collected(const Store& store);
// A sound or music switch (kSoundOff, kMusicOff) is off only when stored as exactly 1.
bool switched_off(const Store& store, const char* off_key);
bool gun_owned(const Store& store, int32_t gun);
// The stored last gun when it is one of guns 0 to `last` and still owned (gun 0 always is: the
// menu gives it to every player). Nothing when none is
// stored, or when the stored one is unusable: then `unusable` says why.
std::optional<int32_t> last_gun(const Store& store, int32_t last, std::string& unusable);

}  // namespace progress
}  // namespace sp
