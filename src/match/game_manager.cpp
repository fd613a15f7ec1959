#include "match/game_manager.h"

#include <algorithm>

#include "core/log.h"
#include "core/runtime.h"
#include "match/progress.h"

namespace sp {

namespace {

// What a kill's replacement and a body shot's marker are picked from: the scene has at least
// these many.
constexpr int kEnemyTemplates = 10;
constexpr int kSpawnPoints = 13;
constexpr int kBodyMarkers = 3;

void set_active(const ObjRef& r, bool on) {
    if (GameObject* g = r.get()) g->set_active(on);
}

}  // namespace

// Returns an index valid for `enemies`, `levels` and `lvlspos` alike, because the mission count is
// the shortest of the three. It gives -1 when one of them is empty, and start then sets up no
// level.
int32_t GameManager::mission_index() {
    const GameMode& mode = mode_for_counter(match::selected_mode());
    const int32_t* counter = mode.mission_counter;
    const int32_t missions =
        static_cast<int32_t>(std::min({enemies.size(), levels.size(), lvlspos.size()}));
    if (missions == 0) {
        log::error("GameManager on \"", object().name(), "\" has no missions to play");
        return -1;
    }
    if (*counter < 0 || *counter >= missions) {
        // With 15 missions, a counter of 17 becomes 14 and one of -2 becomes 0. The result goes
        // back into the records, so next_mission continues from the mission really played.
        int32_t fixed = std::clamp(*counter, 0, missions - 1);
        log::warn("mission index ", *counter, " is outside the ", missions,
                  " missions of this scene; playing mission ", fixed, " instead");
        match::select_mission(mode, fixed);
    }
    return *counter;
}

void GameManager::start() {
    match::begin_mission();
    match::note_mission_start_coins(progress::coins(runtime().store()));
    kills_answered_ = match::kills();
    if (match::team_selected()) set_active(TeamDeath, true);
    if (match::past_first_mission()) set_active(joystickf, true);
    set_active(ClearLevel, false);
    int32_t gun = match::selected_gun();
    if (gun < 0 || gun >= static_cast<int32_t>(guns.size())) {
        log::warn("gun ", gun, " is not one of the ", guns.size(), " guns of this scene; gun 0");
        gun = 0;
    }
    set_active(guns[static_cast<size_t>(gun)], true);
    set_active(player, true);
    start_routine(CamActive());
    if (GameObject* g = gmePlay_btn.get()) g->root().set_active(true);
    const int32_t i = mission_index();
    if (i < 0) return;
    match::set_enemies_left(enemies[static_cast<size_t>(i)]);
    set_active(levels[static_cast<size_t>(i)], true);
    if (GameObject* p = player.get()) p->set_position(lvlspos[static_cast<size_t>(i)]->position());
}

void GameManager::fixed_update() {
    Random& random = runtime().random();
    if (match::raised(match::Event::killed)) {
        // One replacement for each kill after which enemies were still owed, so a blast that
        // kills two at once cannot leave the mission with too few enemies to be cleared.
        const int32_t kills = std::max(match::kills() - kills_answered_, 1);
        kills_answered_ = match::kills();
        // enemies_left() + k is the count as it stood k kills earlier. If two kills in one step
        // leave 0, k = 0 gives 0 and k = 1 gives 1, so one enemy is spawned; if they leave 3, both
        // are replaced.
        int32_t owed = 0;
        for (int32_t k = 0; k < kills; ++k)
            if (match::enemies_left() + k > 0) ++owed;
        for (int32_t n = 0; n < owed; ++n) {
            GameObject* tmpl =
                enemy_sp[static_cast<size_t>(random.range(0, kEnemyTemplates))].get();
            // Position and heading are drawn separately, so an enemy may stand at one spawn point
            // and face the way of another.
            Vec3 at = spawnPos[static_cast<size_t>(random.range(0, kSpawnPoints))]->position();
            Quat heading = spawnPos[static_cast<size_t>(random.range(0, kSpawnPoints))]->rotation();
            if (tmpl) runtime().spawn(*tmpl, at, heading);
        }
        if (owed > 0) match::lower(match::Event::killed);
    }
    if (match::raised(match::Event::player_hit)) {
        Image& bar = *img;
        bar.set_fill_amount(bar.fill_amount() - kPowerPerHit);
        if (bar.fill_amount() <= 0.f) set_active(FailedLevel, true);
        match::lower(match::Event::player_hit);
    }
    if (match::raised(match::Event::clear)) {
        // The mission is cleared when the count falls below 0, not when it reaches 0; the
        // final-shot check further down uses the same limit.
        if (match::enemies_left() < 0) {
            runtime().time().set_time_scale(0.3f);
            set_active(gmePlay_btn, false);
            start_routine(Clearscren());
        }
        match::lower(match::Event::clear);
    }
    // A final shot that ended without the last kill gives the player back the controls, or
    // the mission would be left with no way on.
    if (final_shot_flying_ && !final_shot_.get()) {
        // Cleared first, so that the controls are given back once per shot and not on every later
        // step.
        final_shot_flying_ = false;
        if (match::enemies_left() >= 0) {
            runtime().time().set_time_scale(1.f);
            set_active(ActionCamera, false);
            set_active(player, true);
            if (GameObject* g = gmePlay_btn.get()) {
                g->root().set_active(true);
                g->set_active(true);
            }
        }
    }
    if (match::raised(match::Event::headshot)) {
        set_active(head_img, true);
        match::lower(match::Event::headshot);
    }
    if (match::raised(match::Event::bodyshot)) {
        set_active(Body_img[static_cast<size_t>(random.range(0, kBodyMarkers))], true);
        match::lower(match::Event::bodyshot);
    }
}

Routine GameManager::CamActive() {
    co_await wait(0.2f);
    set_active(GunCam, true);
}

// Starts at time scale 0.3 and waits in scaled time, so the first second lasts about 3.3 real
// seconds and the 3.7 about 12.3. Normal speed returns only after both, just before the clear
// panel opens.
Routine GameManager::Clearscren() {
    co_await wait(1.f);
    set_active(victory, true);
    co_await wait(3.7f);
    runtime().time().set_time_scale(1.f);
    set_active(victory, false);
    set_active(ClearLevel, true);
}

void GameManager::Fire2() {
    runtime().time().set_time_scale(0.2f);
    if (GameObject* tmpl = Bullet.get()) {
        GameObject& from = *BulletSpawnPoint;
        // The reference is kept so that fixed_update can tell when the bullet is gone. The flag is
        // needed beside it, since an empty reference alone could also mean that no shot was fired.
        final_shot_ = runtime().spawn(*tmpl, from.position(), from.rotation()).ref();
        final_shot_flying_ = true;
    }
    set_active(ActionCamera, true);
    set_active(player, false);
    set_active(gmePlay_btn, false);
}

void GameManager::next_mission(const GameMode& mode) {
    Store& store = runtime().store();
    const int32_t counter = *mode.mission_counter;
    // The cleared mission is saved under the counter's current value, so this has to come before
    // select_mission moves the counter on.
    store.write(progress::indexed_key(mode.unlock_prefix, counter), 1);
    store.flush();
    // After the mode's last mission there is none to go on to: it is played again.
    const int32_t last = static_cast<int32_t>(levels.size()) - 1;
    if (counter < last)
        match::select_mission(mode, counter + 1);
    else
        log::info("the last mission of the mode is cleared; it stays selected");
    runtime().load_scene(mode.scene);
}

void GameManager::Btn(const std::string& s) {
    GameTime& time = runtime().time();
    if (s == "auto") {
        set_active(AutoFireBtns[0], false);
        set_active(AutoFireBtns[1], true);
        match::set_auto_fire(true);
    }
    if (s == "noauto") {
        set_active(AutoFireBtns[0], true);
        set_active(AutoFireBtns[1], false);
        match::set_auto_fire(false);
    }
    for (int m = 0; m < kModeCount; ++m)
        if (s == game_mode(m).next_button) next_mission(game_mode(m));
    for (int m = 0; m < kModeCount; ++m) {
        if (s == "replay" + std::to_string(m + 1)) {
            time.set_time_scale(1.f);
            runtime().load_scene(game_mode(m).scene);
        }
    }
    if (s == "lodge") {
        match::return_to_weapons();
        runtime().load_scene(1);
    }
    // Leaving a mission for the menu's home screen (the pause panel's MENU).
    if (s == "menu") {
        time.set_time_scale(1.f);
        runtime().load_scene(1);
    }
    for (size_t p = 0; p < 3; ++p)
        if (s == "promo" + std::to_string(p + 1))
            preview_promotion(link_preview.get(), p, promo_links, promo_names, "GameManager");
    if (s == "pause") {
        time.set_time_scale(0.f);
        set_active(pause, true);
    }
    if (s == "resume") {
        set_active(pause, false);
        time.set_time_scale(1.f);
    }
}

void GameManager::describe(TypeBuilder<GameManager>& t) {
    t.field("head_img", &GameManager::head_img).required();
    t.field("ClearLevel", &GameManager::ClearLevel).required();
    t.field("victory", &GameManager::victory).required();
    t.field("gmePlay_btn", &GameManager::gmePlay_btn).required();
    t.field("FailedLevel", &GameManager::FailedLevel).required();
    t.field("player", &GameManager::player).required();
    t.field("pause", &GameManager::pause).required();
    t.field("GunCam", &GameManager::GunCam).required();
    t.field("TeamDeath", &GameManager::TeamDeath).required();
    t.field("joystickf", &GameManager::joystickf).required();
    t.field("enemies", &GameManager::enemies).min_size(kMissionsPerMode);
    t.field("levels", &GameManager::levels).required().min_size(kMissionsPerMode);
    t.field("guns", &GameManager::guns).required().min_size(1);
    t.field("lvlspos", &GameManager::lvlspos).required().min_size(kMissionsPerMode);
    t.field("spawnPos", &GameManager::spawnPos).required().min_size(kSpawnPoints);
    t.field("enemy_sp", &GameManager::enemy_sp).required().min_size(kEnemyTemplates);
    t.field("AutoFireBtns", &GameManager::AutoFireBtns).required().min_size(2);
    t.field("Body_img", &GameManager::Body_img).required().min_size(kBodyMarkers);
    t.field("img", &GameManager::img).required();
    t.field("BulletSpawnPoint", &GameManager::BulletSpawnPoint).required();
    t.field("Bullet", &GameManager::Bullet).required();
    t.field("ActionCamera", &GameManager::ActionCamera).required();
    t.field("promo_links", &GameManager::promo_links);
    t.field("promo_names", &GameManager::promo_names);
    t.field("link_preview", &GameManager::link_preview);
    t.handler("Btn", &GameManager::Btn);
    t.handler("Fire2", &GameManager::Fire2);
}

}  // namespace sp
