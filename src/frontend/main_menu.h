#pragma once
// MainMenuController runs the main menu scene: it lays the menu out from the saved progress
// and the records when it starts, and handles every menu button: navigation, modes and
// toggles (ButtonPress), the mission maps (Level1 to Level4), the weapons panel with buying
// and the mission start (GunSelection_clciks), the one-time reward (ShopPanl) and the
// free-coins and cross-promotion buttons (ad). A buy is confirmed before the coins go; the
// about and promotion links show their preview first; the gun taken into a mission is
// remembered for the next launch.

#include <string>
#include <vector>

#include "core/component.h"
#include "core/fields.h"
#include "match/records.h"
#include "platform/ui/link_preview.h"
#include "platform/ui/ui.h"

namespace sp {

class MainMenuController final : public Component {
public:
    // The loading panel shows this long before a mission scene loads.
    static constexpr float kMissionLoadSeconds = 1.f;

    ObjRef BG;
    ObjRef Mode;
    ObjRef lvlSelection;
    std::vector<ObjRef> map_mision;
    std::vector<ObjRef> locks;
    std::vector<ObjRef> locks2;
    std::vector<ObjRef> locks3;
    std::vector<ObjRef> locks4;
    ObjRef WeaponsSelection;
    std::vector<ObjRef> Guns;
    std::vector<ObjRef> Gunspecfic;
    ObjRef Store;
    ObjRef Settings;
    ObjRef Loading;
    ObjRef WatchVideo_Panel;
    ObjRef Select;
    ObjRef Unlock;
    Ref<Text> PriceTExt;
    std::vector<int32_t> GunsPrices;
    int32_t gunNo = 0;
    int32_t LastIndex = 0;
    ObjRef DailyReward;
    ObjRef Collected_txt;
    Ref<Text> CoinsText;
    ObjRef ClickSound;
    ObjRef SounOn;
    ObjRef SoundOff;
    ObjRef MusicON;
    ObjRef MusicOff;
    ObjRef BG_music;
    ObjRef ObjPanel;
    // The question before a buy ("Buy M4 for 1200 coins?"), with BUY ("buy") and CANCEL
    // ("keep"); GunNames name the guns in it.
    ObjRef BuyConfirm;
    Ref<Text> BuyQuestion;
    std::vector<std::string> GunNames;
    // Shown in the price tag's place for a gun the player owns.
    ObjRef OwnedTag;
    // Where the about and promotion links show before they open.
    Ref<LinkPreview> link_preview;
    std::string about_text = "A shooter for phones: four fronts and sixty missions.";
    // The games the promotion buttons lead to, in the order of promo_links.
    std::vector<std::string> promo_names{"Strikepoint: Sniper Ops", "Strikepoint: Convoy"};
    // The studio's about page ("about") and the store pages of the cross-promotion buttons of
    // `ad` ("promo1", "promo2").
    std::string about_link = "https://strikepoint.example/about";
    std::vector<std::string> promo_links{"https://strikepoint.example/more-games/1",
                                         "https://strikepoint.example/more-games/2"};

    void ButtonPress(const std::string& s);
    void Level1(int32_t s);
    void Level2(int32_t s);
    void Level3(int32_t s);
    void Level4(int32_t s);
    void GunSelection_clciks(const std::string& s);
    void ShopPanl(const std::string& s);
    void ad(const std::string& s);

    static void describe(TypeBuilder<MainMenuController>& t);

protected:
    void start() override;

private:
    // A second for the loading panel to show, then the mission scene.
    Routine load_mission_scene(int scene);
    Routine Daily_rwd();

    void play_click();
    void show_coins();
    // Select for an owned gun, else Unlock with the price tag, for gun GunCount.
    void show_gun_ownership();
    // The ownership, then the model and details of GunCount in place of LastIndex's.
    void refresh_gun_display();
    // Asks to confirm the buy of the shown gun, or shows the short-of-coins panel.
    void buy_gun();
    // The asked buy, once confirmed: the coins go and the gun is owned.
    void complete_buy();
    // The gun kept from the last launch, when the save holds a usable one.
    void restore_last_gun();
    // The promotion of `game` at `url`, in the link preview.
    void start_mission();
    void pick_mission(const GameMode& mode, int32_t s);
    // Hides the lock of every mission the save holds as cleared, in all four modes.
    void hide_all_cleared_locks();
    // Entry `i` of a list of objects, or nullptr (with a warning) when the list has none.
    GameObject* entry(const std::vector<ObjRef>& list, int32_t i) const;
    void set_entry(const std::vector<ObjRef>& list, int32_t i, bool on);
    void set_price_tag(bool on);
    // A switch's two indicators and the audio group it silences; the music object is apart.
    void apply_saved_switches();
    void set_sound(bool on);
    void set_music(bool on);
    // Keeps a switch's state for the next launch.
    void remember_switch(const char* off_key, bool on);

    int32_t asked_gun_ = -1;  // the gun the shown buy question is about
};

}  // namespace sp
