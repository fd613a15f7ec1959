#include "frontend/main_menu.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/log.h"
#include "core/runtime.h"
#include "match/progress.h"
#include "platform/audio/audio.h"

namespace sp {

namespace {

void set_active(const ObjRef& r, bool on) {
    if (GameObject* g = r.get()) g->set_active(on);
}

}  // namespace

// Returns nullptr both for an index outside the list, with a warning, and for an entry that
// resolves to nothing, without one. The warning finds the field's name through the address of
// `list`, so pass the member vector itself, not a copy.
GameObject* MainMenuController::entry(const std::vector<ObjRef>& list, int32_t i) const {
    if (i < 0 || i >= static_cast<int32_t>(list.size())) {
        log::warn("MainMenuController on \"", object().name(), "\": ", field_name(*this, &list),
                  " has no entry ", i, " (", list.size(), " entries)");
        return nullptr;
    }
    return list[static_cast<size_t>(i)].get();
}

void MainMenuController::set_entry(const std::vector<ObjRef>& list, int32_t i, bool on) {
    if (GameObject* g = entry(list, i)) g->set_active(on);
}

void MainMenuController::set_price_tag(bool on) {
    Text* price = PriceTExt.get();
    if (!price) return;
    // The tag is the label's parent; a label placed on its own stands for the tag.
    GameObject& label = price->object();
    (label.parent() ? *label.parent() : label).set_active(on);
}

void MainMenuController::play_click() {
    GameObject* g = ClickSound.get();
    AudioSource* source = g ? g->get_component<AudioSource>() : nullptr;
    if (source) source->play();
}

void MainMenuController::show_coins() {
    if (Text* t = CoinsText.get()) t->text = std::to_string(progress::coins(runtime().store()));
}

void MainMenuController::hide_all_cleared_locks() {
    // Indexed by mode, in the same order as game_mode: with m = 2 and k = 4, a cleared mission
    // hides locks3[4]. Locks are only hidden here, so the lock of an uncleared mission keeps the
    // state the scene gave it.
    static constexpr std::vector<ObjRef> MainMenuController::*kLocks[kModeCount] = {
        &MainMenuController::locks, &MainMenuController::locks2, &MainMenuController::locks3,
        &MainMenuController::locks4};
    const auto& store = runtime().store();
    for (int m = 0; m < kModeCount; ++m)
        for (int32_t k = 0; k < kMissionsPerMode; ++k)
            if (progress::mission_cleared(store, game_mode(m).unlock_prefix, k))
                set_entry(this->*kLocks[m], k, false);
}

void MainMenuController::start() {
    // The menu's waits run in scaled time: entered from a paused mission ("lodge" at time
    // scale 0) they would never end and the game would hang on the loading panel.
    runtime().time().set_time_scale(1.f);
    auto& store = runtime().store();
    restore_last_gun();
    if (!progress::reward_collected(store)) set_active(DailyReward, true);
    match::select_mode(0);
    if (match::returning_to_weapons()) {
        // Back from a mission through its weapons button: straight to the gun selection. The
        // scene starts with no progress drawn in, so the saved balance, unlocks and the shown
        // gun's ownership and the sound switches are applied here too; everything else stays as
        // the scene has it.
        set_active(BG, false);
        set_active(WeaponsSelection, true);
        set_entry(Guns, match::selected_gun(), true);
        set_entry(Gunspecfic, match::selected_gun(), true);
        LastIndex = match::selected_gun();
        show_coins();
        hide_all_cleared_locks();
        show_gun_ownership();
        apply_saved_switches();
        return;
    }
    set_active(BG, true);
    set_active(WeaponsSelection, false);
    set_active(ObjPanel, false);
    show_coins();
    set_active(Store, false);
    set_active(lvlSelection, false);
    set_active(Settings, false);
    set_active(Loading, false);
    set_entry(Guns, match::selected_gun(), false);
    set_entry(Gunspecfic, match::selected_gun(), false);
    LastIndex = match::selected_gun();
    set_active(WatchVideo_Panel, false);
    set_active(Select, true);
    set_active(Unlock, false);
    set_active(SounOn, true);
    set_active(SoundOff, false);
    set_active(MusicON, true);
    set_active(MusicOff, false);
    set_entry(map_mision, 0, true);
    set_entry(map_mision, 1, false);
    set_active(Mode, false);
    match::select_team(false);
    hide_all_cleared_locks();
    if (store.read(progress::kDefaultGun) != 1) store.write(progress::kDefaultGun, 1);
    set_active(OwnedTag, progress::gun_owned(store, match::selected_gun()));
    apply_saved_switches();
}

void MainMenuController::restore_last_gun() {
    std::string unusable;
    if (std::optional<int32_t> gun = progress::last_gun(runtime().store(), gunNo, unusable)) {
        match::select_gun(*gun);
    } else if (!unusable.empty()) {
        log::warn("MainMenuController on \"", object().name(), "\": ", unusable, "; gun 0 instead");
        match::select_gun(0);
    }
}


// The switches as the player left them; switched on, the music object keeps its scene state.
void MainMenuController::apply_saved_switches() {
    const auto& store = runtime().store();
    set_sound(!progress::switched_off(store, progress::kSoundOff));
    const bool music = !progress::switched_off(store, progress::kMusicOff);
    set_music(music);
    if (!music) set_active(BG_music, false);
}

void MainMenuController::set_sound(bool on) {
    set_active(SounOn, on);
    set_active(SoundOff, !on);
    if (Audio* audio = Audio::of(runtime())) audio->set_sound_enabled(on);
}

void MainMenuController::set_music(bool on) {
    set_active(MusicON, on);
    set_active(MusicOff, !on);
    if (Audio* audio = Audio::of(runtime())) audio->set_music_enabled(on);
}

// `off_key` names an off flag, so switching on stores 0 and switching off stores 1. Saving is kept
// out of set_sound and set_music, which lets apply_saved_switches use them without writing back
// what it has just read.
void MainMenuController::remember_switch(const char* off_key, bool on) {
    auto& store = runtime().store();
    store.write(off_key, on ? 0 : 1);
    store.flush();
}

void MainMenuController::ButtonPress(const std::string& s) {
    play_click();
    // One row per argument: Store, lvlSelection, WeaponsSelection, Settings, Mode and the
    // current gun model, each shown, hidden or left alone.
    enum Cell { keep, on, off };
    auto panels = [&](Cell store, Cell lvl, Cell weapons, Cell settings, Cell mode, Cell gun) {
        auto apply = [](const ObjRef& r, Cell c) {
            if (c != keep) set_active(r, c == on);
        };
        apply(Store, store);
        apply(lvlSelection, lvl);
        apply(WeaponsSelection, weapons);
        apply(Settings, settings);
        apply(Mode, mode);
        if (gun != keep) set_entry(Guns, match::selected_gun(), gun == on);
    };
    if (s == "single") {
        panels(off, on, off, off, off, off);
        match::select_team(false);
    }
    if (s == "team") {
        panels(off, on, off, off, off, off);
        match::select_team(true);
    }
    if (s == "Play") panels(off, off, off, off, on, off);
    for (int m = 0; m < kModeCount; ++m) {
        if (s != game_mode(m).menu_button) continue;
        panels(off, keep, off, off, off, off);
        for (int e = 0; e < kModeCount; ++e) set_entry(map_mision, e, e == m);
        match::select_mode(m);
    }
    if (s == "Weapons") {
        panels(off, off, on, off, off, on);
        set_entry(Gunspecfic, match::selected_gun(), true);
    }
    if (s == "about") {
        if (LinkPreview* preview = link_preview.get())
            preview->show("ABOUT STRIKEPOINT", about_text, about_link);
        else
            log::warn("MainMenuController on \"", object().name(), "\": no link_preview; ",
                      about_link, " is not opened");
    }
    if (s == "Settings") panels(off, off, off, on, off, off);
    if (s == "map") panels(off, on, off, off, off, off);
    if (s == "ok") {
        panels(off, off, off, off, off, off);
        set_active(BG, true);
    }
    if (s == "shop") panels(on, off, off, off, off, off);
    // "Soundon" and "Musicon" are the buttons showing the switch on: pressing them turns it off.
    if (s == "Soundon") {
        set_sound(false);
        remember_switch(progress::kSoundOff, false);
    }
    if (s == "SoundOFF") {
        set_sound(true);
        remember_switch(progress::kSoundOff, true);
    }
    if (s == "Musicon") {
        set_active(BG_music, false);
        set_music(false);
        remember_switch(progress::kMusicOff, false);
    }
    if (s == "Musicoff") {
        set_music(true);
        set_active(BG_music, true);
        remember_switch(progress::kMusicOff, true);
    }
}

// Records the mission but does not load it: the player passes through the gun selection first, and
// start_mission loads the scene once "Select" is pressed.
void MainMenuController::pick_mission(const GameMode& mode, int32_t s) {
    set_entry(Guns, match::selected_gun(), true);
    set_entry(Gunspecfic, match::selected_gun(), true);
    set_active(WeaponsSelection, true);
    set_active(lvlSelection, false);
    play_click();
    match::select_mission(mode, s);
}

// The handler names count from 1 and the modes from 0, so Level3 picks in game_mode(2). `s` is
// handed on without a range check; GameManager::mission_index corrects a counter outside its
// scene's missions.
void MainMenuController::Level1(int32_t s) { pick_mission(game_mode(0), s); }
void MainMenuController::Level2(int32_t s) { pick_mission(game_mode(1), s); }
void MainMenuController::Level3(int32_t s) { pick_mission(game_mode(2), s); }
void MainMenuController::Level4(int32_t s) { pick_mission(game_mode(3), s); }

void MainMenuController::show_gun_ownership() {
    if (progress::gun_owned(runtime().store(), match::selected_gun())) {
        set_active(Select, true);
        set_active(Unlock, false);
        set_price_tag(false);
        set_active(OwnedTag, true);
    } else {
        set_active(Select, false);
        set_active(Unlock, true);
        set_price_tag(true);
        set_active(OwnedTag, false);
        if (match::selected_gun() < 0 ||
            match::selected_gun() >= static_cast<int32_t>(GunsPrices.size()))
            log::warn("MainMenuController on \"", object().name(), "\": GunsPrices has no entry ",
                      match::selected_gun(), "; the price label is left as it is");
        else if (Text* price = PriceTExt.get())
            price->text = std::to_string(GunsPrices[static_cast<size_t>(match::selected_gun())]);
    }
}

void MainMenuController::refresh_gun_display() {
    show_gun_ownership();
    // The old model goes off before the new one goes on, because both can be the same gun. With
    // gunNo 4 and gun 4 selected, "next" stays at 4: the model is hidden and shown again, where
    // the reverse order would leave no gun on screen.
    set_entry(Guns, LastIndex, false);
    set_entry(Gunspecfic, LastIndex, false);
    set_entry(Guns, match::selected_gun(), true);
    set_entry(Gunspecfic, match::selected_gun(), true);
    LastIndex = match::selected_gun();
}

void MainMenuController::buy_gun() {
    const int32_t g = match::selected_gun();
    if (g < 0 || g >= static_cast<int32_t>(GunsPrices.size())) {
        // Without a price the gun cannot be sold; nothing is stored.
        log::warn("MainMenuController on \"", object().name(), "\": GunsPrices has no entry ", g,
                  "; gun ", g, " is not for sale");
        return;
    }
    const int32_t price = GunsPrices[static_cast<size_t>(g)];
    auto& store = runtime().store();
    if (progress::coins(store) < price) {
        set_entry(Guns, LastIndex, false);
        set_entry(Guns, g, false);
        set_active(WatchVideo_Panel, true);
        set_active(WeaponsSelection, false);
        return;
    }
    asked_gun_ = g;
    const bool named = g < static_cast<int32_t>(GunNames.size());
    if (!named)
        log::warn("MainMenuController on \"", object().name(), "\": GunNames has no entry ", g);
    const std::string name = named ? GunNames[static_cast<size_t>(g)] : "gun " + std::to_string(g);
    if (Text* question = BuyQuestion.get())
        question->text = "Buy " + name + " for " + std::to_string(price) + " coins?";
    set_active(BuyConfirm, true);
}

void MainMenuController::complete_buy() {
    const int32_t g = asked_gun_;
    asked_gun_ = -1;
    set_active(BuyConfirm, false);
    // Without a question shown (a stray press) nothing is sold.
    if (g < 0 || g >= static_cast<int32_t>(GunsPrices.size())) return;
    const int32_t price = GunsPrices[static_cast<size_t>(g)];
    auto& store = runtime().store();
    if (progress::coins(store) < price) return;
    store.write(progress::indexed_key(progress::kGunPrefix, g), 1);
    progress::add_coins(store, -price, false);
    show_coins();
    set_price_tag(false);
    set_active(OwnedTag, true);
    set_active(Select, true);
    set_active(Unlock, false);
}

void MainMenuController::start_mission() {
    const int32_t mode = match::selected_mode();
    if (mode >= 0 && mode < kModeCount) start_routine(load_mission_scene(game_mode(mode).scene));
    auto& store = runtime().store();
    store.write(progress::kLastGun, match::selected_gun());
    store.flush();
    set_entry(Guns, match::selected_gun(), false);
    set_active(Loading, true);
    set_active(WeaponsSelection, false);
}

void MainMenuController::GunSelection_clciks(const std::string& s) {
    play_click();
    if (s == "Missionslct") {
        set_entry(Guns, match::selected_gun(), true);
        set_entry(Gunspecfic, match::selected_gun(), true);
        set_active(WeaponsSelection, true);
        set_active(lvlSelection, false);
    }
    if (s == "next") {
        match::select_gun(std::min(match::selected_gun() + 1, gunNo));
        refresh_gun_display();
    }
    if (s == "Back") {
        match::select_gun(std::max(match::selected_gun() - 1, 0));
        refresh_gun_display();
    }
    if (s == "Unlock") buy_gun();
    if (s == "buy") complete_buy();
    if (s == "keep") {
        asked_gun_ = -1;
        set_active(BuyConfirm, false);
    }
    if (s == "cancel") {
        set_entry(Guns, LastIndex, false);
        set_active(WatchVideo_Panel, false);
        set_entry(Guns, match::selected_gun(), true);
        set_active(WeaponsSelection, true);
    }
    if (s == "Select") start_mission();
}

void MainMenuController::ShopPanl(const std::string& s) {
    if (s != "day1") return;
    auto& store = runtime().store();
    // A second tap while the panel is still up (it closes after 1.3 s) pays nothing more.
    if (progress::reward_collected(store)) return;
    progress::add_coins(store, 500, false);
    // The flag blocks a second payout here and keeps later menu starts from showing the panel, so
    // it is flushed at once instead of waiting for another save.
    store.write(progress::kRewardCollected, 1);
    store.flush();
    set_active(Collected_txt, true);
    show_coins();
    start_routine(Daily_rwd());
}

void MainMenuController::ad(const std::string& s) {
    if (s == "myad") {
        progress::add_coins(runtime().store(), 500, true);
        show_coins();
    }
    for (size_t p = 0; p < 2; ++p)
        if (s == "promo" + std::to_string(p + 1))
            preview_promotion(link_preview.get(), p, promo_links, promo_names,
                              "MainMenuController on \"" + object().name() + "\"");
}

Routine MainMenuController::load_mission_scene(int scene) {
    co_await wait(kMissionLoadSeconds);
    runtime().load_scene(scene);
}

Routine MainMenuController::Daily_rwd() {
    co_await wait(1.3f);
    set_active(DailyReward, false);
}

void MainMenuController::describe(TypeBuilder<MainMenuController>& t) {
    t.field("BG", &MainMenuController::BG).required();
    t.field("Mode", &MainMenuController::Mode).required();
    t.field("lvlSelection", &MainMenuController::lvlSelection).required();
    t.field("map_mision", &MainMenuController::map_mision).required().min_size(kModeCount);
    t.field("locks", &MainMenuController::locks).required().min_size(kMissionsPerMode);
    t.field("locks2", &MainMenuController::locks2).required().min_size(kMissionsPerMode);
    t.field("locks3", &MainMenuController::locks3).required().min_size(kMissionsPerMode);
    t.field("locks4", &MainMenuController::locks4).required().min_size(kMissionsPerMode);
    t.field("WeaponsSelection", &MainMenuController::WeaponsSelection).required();
    t.field("Guns", &MainMenuController::Guns).required().min_size(1);
    t.field("Gunspecfic", &MainMenuController::Gunspecfic).required().min_size(1);
    t.field("Store", &MainMenuController::Store).required();
    t.field("Settings", &MainMenuController::Settings).required();
    t.field("Loading", &MainMenuController::Loading).required();
    t.field("WatchVideo_Panel", &MainMenuController::WatchVideo_Panel).required();
    t.field("Select", &MainMenuController::Select).required();
    t.field("Unlock", &MainMenuController::Unlock).required();
    t.field("PriceTExt", &MainMenuController::PriceTExt).required();
    t.field("GunsPrices", &MainMenuController::GunsPrices).min_size(1);
    t.field("gunNo", &MainMenuController::gunNo);
    t.field("LastIndex", &MainMenuController::LastIndex).code_only();
    t.field("DailyReward", &MainMenuController::DailyReward).required();
    t.field("Collected_txt", &MainMenuController::Collected_txt).required();
    t.field("CoinsText", &MainMenuController::CoinsText).required();
    t.field("ClickSound", &MainMenuController::ClickSound).required();
    t.field("SounOn", &MainMenuController::SounOn).required();
    t.field("SoundOff", &MainMenuController::SoundOff).required();
    t.field("MusicON", &MainMenuController::MusicON).required();
    t.field("MusicOff", &MainMenuController::MusicOff).required();
    t.field("BG_music", &MainMenuController::BG_music).required();
    t.field("ObjPanel", &MainMenuController::ObjPanel).required();
    t.field("BuyConfirm", &MainMenuController::BuyConfirm).required();
    t.field("BuyQuestion", &MainMenuController::BuyQuestion).required();
    t.field("GunNames", &MainMenuController::GunNames);
    t.field("OwnedTag", &MainMenuController::OwnedTag).required();
    t.field("link_preview", &MainMenuController::link_preview).required();
    t.field("about_text", &MainMenuController::about_text);
    t.field("promo_names", &MainMenuController::promo_names);
    t.field("about_link", &MainMenuController::about_link);
    t.field("promo_links", &MainMenuController::promo_links);
    t.handler("ButtonPress", &MainMenuController::ButtonPress);
    t.handler("Level1", &MainMenuController::Level1);
    t.handler("Level2", &MainMenuController::Level2);
    t.handler("Level3", &MainMenuController::Level3);
    t.handler("Level4", &MainMenuController::Level4);
    t.handler("GunSelection_clciks", &MainMenuController::GunSelection_clciks);
    t.handler("ShopPanl", &MainMenuController::ShopPanl);
    t.handler("ad", &MainMenuController::ad);
}

}  // namespace sp
