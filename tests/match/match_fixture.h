#pragma once
// A small mission scene built in code, with one object for every reference of GameManager,
// and helpers that post combat events into the match record the way the hit zones and the
// enemy AI do.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "match/game_manager.h"
#include "match/records.h"
#include "match/register.h"
#include "platform/links.h"
#include "platform/ui/link_preview.h"
#include "platform/ui/ui.h"
#include "runtime_fixture.h"

namespace sp::test {

inline constexpr int kMissions = 15;
inline constexpr int kSpawnPoints = 13;
inline constexpr int kEnemyTemplates = 10;
inline constexpr int kBodyImages = 3;
inline constexpr int kGuns = 4;
inline constexpr const char* kEnemyTag = "Enemy";
inline constexpr const char* kFinalShotTag = "FinalShot";
// What the dummy scenes 1 to 5 create, so a test can tell which one was loaded.
inline constexpr const char* kDummySceneObject = "loaded scene";

// The enemy count of each mission: mission k has 3 + k enemies.
inline std::vector<int32_t> default_enemy_counts() {
    std::vector<int32_t> out;
    for (int k = 0; k < kMissions; ++k) out.push_back(3 + k);
    return out;
}

// Where mission k starts, in the world (the start points sit under a moved parent).
inline Vec3 start_point(int k) { return Vec3(10.f * k, 1.f, 105.f); }

// The scene objects behind GameManager's references. Valid until another scene is loaded.
struct MissionScene {
    GameObject* head_img = nullptr;
    GameObject* clear_level = nullptr;
    GameObject* victory = nullptr;
    GameObject* hud_root = nullptr;   // topmost ancestor of the button group
    GameObject* hud_panel = nullptr;  // between the root and the button group
    GameObject* buttons = nullptr;    // gmePlay_btn
    GameObject* failed_level = nullptr;
    GameObject* player = nullptr;
    GameObject* pause = nullptr;
    GameObject* gun_cam = nullptr;
    GameObject* team_death = nullptr;
    GameObject* joystick = nullptr;
    GameObject* bullet_spawn_point = nullptr;
    GameObject* bullet = nullptr;  // template
    GameObject* action_camera = nullptr;
    std::vector<GameObject*> levels, guns, lvlspos, spawn_pos, enemy_templates, auto_fire_btns,
        body_img;
    Image* power_bar = nullptr;
    LinkPreview* link_preview = nullptr;  // on a hidden panel
    GameObject* manager_object = nullptr;
    GameManager* gm = nullptr;
};

class MatchTest : public RuntimeTest {
protected:
    MatchTest() {
        register_ui_components();
        register_match_components();
        prepare_runtime();
    }

    // Services and scenes a mission scene relies on; again after relaunch().
    void prepare_runtime() {
        links_ = &rt().add_service(std::make_unique<Links>());
        for (int k = 1; k <= 5; ++k)
            rt().register_scene(k, [](Runtime& r) { r.create_object(kDummySceneObject); });
    }

    // Builds the mission scene; the GameManager object stays inactive, so its start has not
    // run and its fields can still be changed through `scene().gm`.
    MissionScene& build(std::vector<int32_t> enemies = default_enemy_counts()) {
        Runtime& r = rt();
        MissionScene s;
        auto hidden = [&](const char* name, GameObject* parent = nullptr) {
            GameObject& g = r.create_object(name, parent);
            g.set_active(false);
            return &g;
        };
        s.head_img = hidden("head_img");
        s.clear_level = &r.create_object("ClearLevel");  // the scene leaves it shown
        s.victory = hidden("victory");
        s.hud_root = hidden("Canvas");
        s.hud_panel = hidden("HudPanel", s.hud_root);
        s.buttons = &r.create_object("gmePlay_btn", s.hud_panel);
        s.failed_level = hidden("FailedLevel");
        s.player = hidden("player");
        s.player->set_position(Vec3(-5.f, 2.f, -5.f));
        s.player->set_rotation(euler(0.f, 30.f, 0.f));
        s.pause = hidden("pause");
        s.gun_cam = hidden("GunCam");
        s.team_death = hidden("TeamDeath");
        s.joystick = hidden("joystickf");
        s.action_camera = hidden("ActionCamera");

        GameObject& aim = r.create_object("GunRig");
        aim.set_position(Vec3(1.f, 2.f, 3.f));
        aim.set_rotation(euler(0.f, 90.f, 0.f));
        s.bullet_spawn_point = &r.create_object("BulletSpawnPoint", &aim);
        s.bullet_spawn_point->set_local_position(Vec3(0.f, 0.5f, 2.f));
        s.bullet_spawn_point->set_local_rotation(euler(-10.f, 0.f, 0.f));
        s.bullet = &r.create_template("FinalShotBullet");
        s.bullet->set_tag(kFinalShotTag);

        GameObject& level_root = r.create_object("Levels");
        GameObject& starts = r.create_object("StartPoints");
        starts.set_position(Vec3(0.f, 1.f, 100.f));
        for (int k = 0; k < kMissions; ++k) {
            s.levels.push_back(hidden(("level " + std::to_string(k)).c_str(), &level_root));
            GameObject& p = r.create_object("start " + std::to_string(k), &starts);
            p.set_local_position(Vec3(10.f * k, 0.f, 5.f));
            p.set_local_rotation(euler(0.f, 45.f + k, 0.f));
            s.lvlspos.push_back(&p);
        }
        for (int g = 0; g < kGuns; ++g)
            s.guns.push_back(hidden(("gun " + std::to_string(g)).c_str()));

        GameObject& spawns = r.create_object("SpawnPoints");
        spawns.set_position(Vec3(200.f, 0.f, 0.f));
        spawns.set_rotation(euler(0.f, 90.f, 0.f));
        for (int k = 0; k < kSpawnPoints; ++k) {
            GameObject& p = r.create_object("spawn " + std::to_string(k), &spawns);
            p.set_local_position(Vec3(3.f * k, 0.f, -1.f * k));
            p.set_local_rotation(euler(0.f, 20.f * k, 0.f));
            s.spawn_pos.push_back(&p);
        }
        for (int k = 0; k < kEnemyTemplates; ++k) {
            GameObject& t = r.create_template("enemy " + std::to_string(k));
            t.set_tag(kEnemyTag);
            s.enemy_templates.push_back(&t);
        }
        s.auto_fire_btns.push_back(&r.create_object("AutoFireOff"));
        s.auto_fire_btns.push_back(hidden("AutoFireOn"));
        for (int k = 0; k < kBodyImages; ++k)
            s.body_img.push_back(hidden(("body_img " + std::to_string(k)).c_str()));
        s.power_bar = &r.create_object("PowerBar").add_component<Image>();
        s.power_bar->fill_method = FillMethod::horizontal;
        s.power_bar->set_fill_amount(1.f);

        GameObject* preview_panel = hidden("LinkPreview");
        s.link_preview = &preview_panel->add_component<LinkPreview>();
        s.link_preview->title = &r.create_object("PreviewTitle", preview_panel).add_component<Text>();
        s.link_preview->line = &r.create_object("PreviewLine", preview_panel).add_component<Text>();
        s.link_preview->address =
            &r.create_object("PreviewAddress", preview_panel).add_component<Text>();

        s.manager_object = hidden("GameManager");
        GameManager& gm = s.manager_object->add_component<GameManager>();
        gm.head_img = s.head_img;
        gm.ClearLevel = s.clear_level;
        gm.victory = s.victory;
        gm.gmePlay_btn = s.buttons;
        gm.FailedLevel = s.failed_level;
        gm.player = s.player;
        gm.pause = s.pause;
        gm.GunCam = s.gun_cam;
        gm.TeamDeath = s.team_death;
        gm.joystickf = s.joystick;
        gm.enemies = std::move(enemies);
        for (GameObject* g : s.levels) gm.levels.emplace_back(g);
        for (GameObject* g : s.guns) gm.guns.emplace_back(g);
        for (GameObject* g : s.lvlspos) gm.lvlspos.emplace_back(g);
        for (GameObject* g : s.spawn_pos) gm.spawnPos.emplace_back(g);
        for (GameObject* g : s.enemy_templates) gm.enemy_sp.push_back(TemplateRef{g->ref()});
        for (GameObject* g : s.auto_fire_btns) gm.AutoFireBtns.emplace_back(g);
        for (GameObject* g : s.body_img) gm.Body_img.emplace_back(g);
        gm.img = s.power_bar;
        gm.BulletSpawnPoint = s.bullet_spawn_point;
        gm.Bullet = TemplateRef{s.bullet->ref()};
        gm.ActionCamera = s.action_camera;
        gm.link_preview = s.link_preview;
        s.gm = &gm;
        scene_ = s;
        return scene_;
    }

    // Activates the GameManager and runs a frame with no game time in it: the set-up runs,
    // no fixed step does.
    void start_match() {
        scene_.manager_object->set_active(true);
        rt().step_frame(0.0);
        ASSERT_TRUE(scene_.gm->started());
    }

    MissionScene& start_mission(std::vector<int32_t> enemies = default_enemy_counts()) {
        build(std::move(enemies));
        start_match();
        return scene_;
    }

    // Runs frames of 20 ms real time until exactly one more fixed step has run.
    void tick() {
        ASSERT_GT(rt().time().time_scale(), 0.f) << "no fixed step runs while the game is paused";
        const uint64_t before = rt().time().fixed_step_count();
        for (int i = 0; i < 1000 && rt().time().fixed_step_count() == before; ++i)
            rt().step_frame(0.02);
        ASSERT_EQ(rt().time().fixed_step_count(), before + 1);
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tick();
    }

    // Runs frames of `frame` real seconds until `done` holds; the real seconds it took, or -1
    // when it did not happen within `limit` real seconds.
    template <class Pred>
    double run_until(Pred done, double limit, double frame = 0.01) {
        for (int i = 1; i * frame <= limit + 1e-9; ++i) {
            rt().step_frame(frame);
            if (done()) return i * frame;
        }
        return -1;
    }
    // Runs frames of `frame` real seconds until the game clock has reached `game_time`.
    void run_to_game_time(double game_time, double frame = 0.01) {
        const double took =
            run_until([&] { return rt().time().time_exact() >= game_time - 1e-9; }, 100.0, frame);
        ASSERT_GE(took, 0) << "the game clock did not reach " << game_time;
    }

    // Combat events, as the hit zones and the enemy soldiers report them.
    static void body_kill() { match::record_kill(match::KillZone::body); }
    static void head_kill() { match::record_kill(match::KillZone::head); }
    static void player_hit() { match::record_player_hit(Vec3(0.f)); }

    int enemies_spawned() const { return runtime_->count_with_tag(kEnemyTag); }
    std::vector<GameObject*> spawned_enemies() const {
        return runtime_->find_all_with_tag(kEnemyTag);
    }
    float power() const { return scene_.power_bar->fill_amount(); }
    int body_images_shown() const {
        int n = 0;
        for (GameObject* g : scene_.body_img) n += g->active_self() ? 1 : 0;
        return n;
    }
    // Whether one of the dummy scenes replaced the mission scene.
    bool dummy_scene_loaded() const { return runtime_->find_by_name(kDummySceneObject) != nullptr; }
    const std::vector<std::string>& opened_links() const { return links_->opened(); }

    MissionScene& scene() { return scene_; }

    MissionScene scene_;
    Links* links_ = nullptr;
};

}  // namespace sp::test
