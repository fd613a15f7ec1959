#include "match/progress.h"

#include <limits>

#include "core/store.h"

namespace sp::progress {

std::string indexed_key(std::string_view prefix, int32_t index) {
    return std::string(prefix) + std::to_string(index);
}

int32_t coins(const Store& store) { return store.read(kCoins); }

void add_coins(Store& store, int32_t delta, bool flush) {
    int64_t sum = static_cast<int64_t>(store.read(kCoins)) + delta;
    // The sum is taken in 64 bits so that the clamp can see an overflow: 2147483640 plus 10 is
    // held at 2147483647.
    if (sum > std::numeric_limits<int32_t>::max()) sum = std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) sum = std::numeric_limits<int32_t>::min();
    store.write(kCoins, static_cast<int32_t>(sum));
    if (flush) store.flush();
}

bool mission_cleared(const Store& store, std::string_view unlock_prefix, int32_t mission) {
    return store.read(indexed_key(unlock_prefix, mission)) == 1;
}

bool reward_collected(const Store& store) { return store.read(kRewardCollected) == 1; }

bool switched_off(const Store& store, const char* off_key) { return store.read(off_key) == 1; }

bool gun_owned(const Store& store, int32_t gun) {
    return store.read(indexed_key(kGunPrefix, gun)) >= 1;
}

std::optional<int32_t> last_gun(const Store& store, int32_t last, std::string& unusable) {
    if (!store.contains(kLastGun)) return std::nullopt;
    const int32_t gun = store.read(kLastGun);
    if (gun < 0 || gun > last)
        unusable = std::string(kLastGun) + " " + std::to_string(gun) + " is not one of guns 0 to " +
                   std::to_string(last);
    else if (gun != 0 && !gun_owned(store, gun))
        unusable = std::string(kLastGun) + " " + std::to_string(gun) + " is not owned";
    else
        return gun;
    return std::nullopt;
}

}  // namespace sp::progress
