#include "app/page_status.h"

#include "app/fighter.h"
#include "app/pause_key.h"
#include "combat/weapon.h"
#include "core/runtime.h"
#include "match/progress.h"
#include "match/records.h"
#include "platform/ui/cover.h"

namespace sp::app {

nlohmann::json page_status(const Runtime& rt) {
    nlohmann::json s;
    s["scene_index"] = rt.scene_index();
    s["frame"] = rt.frame_count();
    s["drawable"] = {rt.screen_width(), rt.screen_height()};
    const bool mission = active_game_manager(rt) != nullptr;
    s["mission"] = mission;
    s["paused"] = mission && rt.time().paused();
    const ScreenCover* cover = ScreenCover::of(rt);
    s["cover"] = cover && cover->shown();
    s["coins"] = progress::coins(rt.store());
    // Missions cleared in each mode: what a reload must keep.
    nlohmann::json cleared = nlohmann::json::array();
    for (int m = 0; m < kModeCount; ++m) {
        int n = 0;
        for (int32_t k = 0; k < kMissionsPerMode; ++k)
            n += progress::mission_cleared(rt.store(), game_mode(m).unlock_prefix, k) ? 1 : 0;
        cleared.push_back(n);
    }
    s["cleared"] = cleared;
    s["player"] = nullptr;
    if (const GameObject* player = find_player(rt)) {
        const Vec3 p = player->position();
        s["player"] = {p.x, p.y, p.z};
    }
    // The held gun is the one enabled Weapon (the soldiers' guns are another kind).
    s["ammo"] = nullptr;
    if (const Weapon* gun = rt.live<Weapon>().first()) s["ammo"] = gun->bulletcounter;
    return s;
}

}  // namespace sp::app
