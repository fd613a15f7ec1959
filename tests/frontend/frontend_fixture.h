#pragma once
// A main menu scene built in code, with one object for every reference of MainMenuController,
// a recording audio service for the click sound, recorded links and dummy scenes 0 to 5 so a
// test can tell which scene a step loads.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "frontend/main_menu.h"
#include "frontend/register.h"
#include "match/progress.h"
#include "match/records.h"
#include "platform/audio/audio.h"
#include "platform/links.h"
#include "platform/ui/link_preview.h"
#include "platform/ui/ui.h"
#include "runtime_fixture.h"

namespace sp::test {

inline constexpr int kGunCount = 4;  // guns 0 to 3
inline constexpr const char* kClickClip = "menu_click";
inline const std::vector<int32_t> kPrices{0, 300, 1200, 2500};
inline const std::vector<std::string> kGunNames{"Pistol", "SMG", "M4", "Sniper"};

// Keeps the addresses the browser would have been asked to open.
struct RecordingOpener final : LinkOpener {
    std::vector<std::string> urls;
    bool open(const std::string& url) override {
        urls.push_back(url);
        return true;
    }
};

// The objects behind MainMenuController's references. Valid until another scene is loaded.
struct MenuScene {
    GameObject *BG, *Mode, *lvlSelection, *WeaponsSelection, *Store, *Settings, *Loading,
        *WatchVideo_Panel, *Select, *Unlock, *PriceTag, *DailyReward, *Collected_txt, *ClickSound,
        *SounOn, *SoundOff, *MusicON, *MusicOff, *BG_music, *ObjPanel, *BuyConfirm, *OwnedTag,
        *LinkPreviewPanel;
    std::vector<GameObject*> map_mision, Guns, Gunspecfic;
    std::vector<GameObject*> locks[kModeCount];
    Text* PriceTExt = nullptr;
    Text* CoinsText = nullptr;
    Text* BuyQuestion = nullptr;
    LinkPreview* preview = nullptr;
    Text *preview_title = nullptr, *preview_line = nullptr, *preview_address = nullptr;
    GameObject* menu_object = nullptr;
    MainMenuController* menu = nullptr;
    std::map<std::string, GameObject*> by_name;  // every object above
};

class FrontendTest : public RuntimeTest {
protected:
    FrontendTest() {
        register_ui_components();
        register_audio_components();
        register_frontend_components();
        prepare_runtime();
    }

    // Services and scenes the front end relies on; again after relaunch().
    void prepare_runtime() {
        links_ = &rt().add_service(std::make_unique<Links>());
        audio_ = &rt().add_service(std::make_unique<Audio>(rt()));
        for (int k = 0; k <= 5; ++k)
            rt().register_scene(k, [](Runtime& r) { r.create_object("dummy scene"); });
    }

    // Builds the menu; every object starts shown unless listed in `hidden`. The controller
    // stays inactive, so its start has not run.
    MenuScene& build() {
        Runtime& r = rt();
        MenuScene s;
        auto make = [&](const std::string& name, GameObject* parent = nullptr) {
            GameObject& g = r.create_object(name, parent);
            s.by_name[name] = &g;
            return &g;
        };
        s.BG = make("BG");
        s.Mode = make("Mode");
        s.lvlSelection = make("lvlSelection");
        s.WeaponsSelection = make("WeaponsSelection");
        s.Store = make("Store");
        s.Settings = make("Settings");
        s.Loading = make("Loading");
        s.WatchVideo_Panel = make("WatchVideo_Panel");
        s.Select = make("Select");
        s.Unlock = make("Unlock");
        s.PriceTag = make("PriceTag");
        s.DailyReward = make("DailyReward");
        s.Collected_txt = make("Collected_txt", s.DailyReward);
        s.Collected_txt->set_active(false);
        s.ClickSound = make("ClickSound");
        s.SounOn = make("SounOn");
        s.SoundOff = make("SoundOff");
        s.MusicON = make("MusicON");
        s.MusicOff = make("MusicOff");
        s.BG_music = make("BG_music");
        s.ObjPanel = make("ObjPanel");
        s.BuyConfirm = make("BuyConfirm");
        s.BuyConfirm->set_active(false);
        s.BuyQuestion = &make("BuyQuestion", s.BuyConfirm)->add_component<Text>();
        s.OwnedTag = make("OwnedTag");
        s.LinkPreviewPanel = make("LinkPreview");
        s.LinkPreviewPanel->set_active(false);
        s.preview = &s.LinkPreviewPanel->add_component<LinkPreview>();
        for (auto [label, text] : {std::pair{"PreviewTitle", &s.preview_title},
                                   std::pair{"PreviewLine", &s.preview_line},
                                   std::pair{"PreviewAddress", &s.preview_address}})
            *text = &make(label, s.LinkPreviewPanel)->add_component<Text>();
        s.preview->title = s.preview_title;
        s.preview->line = s.preview_line;
        s.preview->address = s.preview_address;
        for (int m = 0; m < kModeCount; ++m) {
            s.map_mision.push_back(make("map " + std::to_string(m)));
            for (int k = 0; k < kMissionsPerMode; ++k)
                s.locks[m].push_back(make("lock " + std::to_string(m) + "-" + std::to_string(k)));
        }
        for (int g = 0; g < kGunCount; ++g) {
            s.Guns.push_back(make("gun " + std::to_string(g)));
            s.Gunspecfic.push_back(make("details " + std::to_string(g)));
        }
        GameObject* price_label = make("PriceTExt", s.PriceTag);
        s.PriceTExt = &price_label->add_component<Text>();
        s.PriceTExt->text = "price";
        s.CoinsText = &make("CoinsText")->add_component<Text>();
        s.CoinsText->text = "scene coins";
        AudioSource& click = s.ClickSound->add_component<AudioSource>();
        click.clip = ClipRef{kClickClip};

        s.menu_object = &r.create_object("MainMenu");
        s.menu_object->set_active(false);
        auto& m = s.menu_object->add_component<MainMenuController>();
        auto list = [](const std::vector<GameObject*>& objects) {
            std::vector<ObjRef> out;
            for (GameObject* g : objects) out.emplace_back(g);
            return out;
        };
        m.BG = s.BG;
        m.Mode = s.Mode;
        m.lvlSelection = s.lvlSelection;
        m.map_mision = list(s.map_mision);
        m.locks = list(s.locks[0]);
        m.locks2 = list(s.locks[1]);
        m.locks3 = list(s.locks[2]);
        m.locks4 = list(s.locks[3]);
        m.WeaponsSelection = s.WeaponsSelection;
        m.Guns = list(s.Guns);
        m.Gunspecfic = list(s.Gunspecfic);
        m.Store = s.Store;
        m.Settings = s.Settings;
        m.Loading = s.Loading;
        m.WatchVideo_Panel = s.WatchVideo_Panel;
        m.Select = s.Select;
        m.Unlock = s.Unlock;
        m.PriceTExt = s.PriceTExt;
        m.GunsPrices = kPrices;
        m.gunNo = kGunCount - 1;
        m.DailyReward = s.DailyReward;
        m.Collected_txt = s.Collected_txt;
        m.CoinsText = s.CoinsText;
        m.ClickSound = s.ClickSound;
        m.SounOn = s.SounOn;
        m.SoundOff = s.SoundOff;
        m.MusicON = s.MusicON;
        m.MusicOff = s.MusicOff;
        m.BG_music = s.BG_music;
        m.ObjPanel = s.ObjPanel;
        m.BuyConfirm = s.BuyConfirm;
        m.BuyQuestion = s.BuyQuestion;
        m.GunNames = kGunNames;
        m.OwnedTag = s.OwnedTag;
        m.link_preview = s.preview;
        s.menu = &m;
        scene_ = s;
        return scene_;
    }

    // Activates the controller and runs a frame without game time, so its start runs.
    void start_menu() {
        scene_.menu_object->set_active(true);
        rt().step_frame(0.0);
        ASSERT_TRUE(scene_.menu->started());
    }
    MenuScene& started_menu() {
        build();
        start_menu();
        return scene_;
    }

    // The shown flag of every menu object, by name.
    std::map<std::string, bool> snapshot() const {
        std::map<std::string, bool> out;
        for (const auto& [name, g] : scene_.by_name) out[name] = g->active_self();
        return out;
    }
    // Names of the objects whose shown flag differs from `before`.
    std::vector<std::string> changed_since(const std::map<std::string, bool>& before) const {
        std::vector<std::string> out;
        for (const auto& [name, g] : scene_.by_name)
            if (before.at(name) != g->active_self()) out.push_back(name);
        return out;
    }

    int clicks() const {
        int n = 0;
        for (const PlayRecord& p : audio_->plays()) n += p.clip == kClickClip ? 1 : 0;
        return n;
    }
    int32_t coins() { return progress::coins(rt().store()); }
    void set_coins(int32_t n) { rt().store().write(progress::kCoins, n); }
    const std::vector<std::string>& opened_links() const { return links_->opened(); }
    // From now on links go to the returned opener instead of only being recorded.
    RecordingOpener& record_opened() {
        auto opener = std::make_unique<RecordingOpener>();
        RecordingOpener& out = *opener;
        links_->set_opener(std::move(opener));
        return out;
    }
    bool scene_loaded(int k) const {
        return runtime_->scene_index() == k && runtime_->find_by_name("dummy scene");
    }

    // Runs frames of `frame` real seconds until the game clock reaches `t`.
    void run_to_game_time(double t, double frame = 0.01) {
        for (int i = 0; i < 100000 && rt().time().time_exact() < t - 1e-9; ++i)
            rt().step_frame(frame);
        ASSERT_GE(rt().time().time_exact(), t - 1e-9);
    }

    MenuScene& scene() { return scene_; }
    MainMenuController& menu() { return *scene_.menu; }

    LogCapture log_{true};  // the clip without a file is reported; keep the output clean
    MenuScene scene_;
    Links* links_ = nullptr;
    Audio* audio_ = nullptr;
};

}  // namespace sp::test
