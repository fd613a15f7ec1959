// A whole run of the assembled game, headless, on small test scenes written as scene data: the
// splash moves on to the menu, a mission is picked and started, the mission scene builds it,
// and its weapons button returns to the menu's gun selection.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "app/game.h"
#include "match/records.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

using nlohmann::json;

// Every scene object in these tests comes from this builder. In nlohmann's brace syntax a list
// whose entries are all pairs starting with a string becomes a JSON object, and anything else an
// array. So {{{"type", "Text"}}} passed as components is an array holding one object. Without
// components the key is still written, as an empty array.
json object(const std::string& name, json components = json::array(), bool active = true) {
    return {{"name", name}, {"active", active}, {"components", std::move(components)}};
}

// Numbers from 0, so names("gun", 2) gives ["gun0", "gun1"]. The scene builders create objects
// under the same prefixes and counts; a count changed in one place only leaves a reference to a
// name that no object has.
json names(const std::string& prefix, int n) {
    json list = json::array();
    for (int i = 0; i < n; ++i) list.push_back(prefix + std::to_string(i));
    return list;
}

// The click is wired purely by data: the target object's name, the component type on it and the
// handler to call there.
json button(const std::string& name, const std::string& target, const std::string& type,
            const std::string& handler, json arg) {
    json binding = {{"target", target}, {"component", type}, {"handler", handler}};
    // Only a null arg is left out. Mission1 passes 0, which is a number and not null, so its
    // binding does carry "arg": 0.
    if (!arg.is_null()) binding["arg"] = std::move(arg);
    return object(name, {{{"type", "UiRect"}}, {{"type", "Button"}, {"on_click", {binding}}}});
}

json splash_scene() { return {{"objects", {object("Splash", {{{"type", "SplashLoader"}}})}}}; }

json menu_scene() {
    json objects = json::array();
    for (const char* n :
         {"BG", "Mode", "lvlSelection", "WeaponsSelection", "Store", "Settings", "Loading",
          "WatchVideo_Panel", "Select", "Unlock", "DailyReward", "Collected_txt", "SounOn",
          "SoundOff", "MusicON", "MusicOff", "BG_music", "ObjPanel", "BuyConfirm", "OwnedTag"})
        objects.push_back(object(n));
    for (const char* n : {"BuyQuestion", "PreviewTitle", "PreviewLine", "PreviewAddress"})
        objects.push_back(object(n, {{{"type", "Text"}}}));
    objects.push_back(object("LinkPreview", {{{"type", "LinkPreview"},
                                              {"title", "PreviewTitle"},
                                              {"line", "PreviewLine"},
                                              {"address", "PreviewAddress"}}},
                             false));
    for (const char* prefix : {"map", "lockA", "lockB", "lockC", "lockD", "gun", "details"}) {
        int n = std::string(prefix) == "map"                ? 4
                : std::string(prefix).rfind("lock", 0) == 0 ? 15
                                                            : 2;
        for (int i = 0; i < n; ++i) objects.push_back(object(prefix + std::to_string(i)));
    }
    objects.push_back(object("Price", {{{"type", "Text"}}}));
    objects.push_back(object("Coins", {{{"type", "Text"}}}));
    objects.push_back(object("Click", {{{"type", "AudioSource"}}}));
    objects.push_back(object("Menu", {{{"type", "MainMenuController"},
                                       {"BG", "BG"},
                                       {"Mode", "Mode"},
                                       {"lvlSelection", "lvlSelection"},
                                       {"map_mision", names("map", 4)},
                                       {"locks", names("lockA", 15)},
                                       {"locks2", names("lockB", 15)},
                                       {"locks3", names("lockC", 15)},
                                       {"locks4", names("lockD", 15)},
                                       {"WeaponsSelection", "WeaponsSelection"},
                                       {"Guns", names("gun", 2)},
                                       {"Gunspecfic", names("details", 2)},
                                       {"Store", "Store"},
                                       {"Settings", "Settings"},
                                       {"Loading", "Loading"},
                                       {"WatchVideo_Panel", "WatchVideo_Panel"},
                                       {"Select", "Select"},
                                       {"Unlock", "Unlock"},
                                       {"PriceTExt", "Price"},
                                       {"GunsPrices", {0, 500}},
                                       {"gunNo", 1},
                                       {"DailyReward", "DailyReward"},
                                       {"Collected_txt", "Collected_txt"},
                                       {"CoinsText", "Coins"},
                                       {"ClickSound", "Click"},
                                       {"SounOn", "SounOn"},
                                       {"SoundOff", "SoundOff"},
                                       {"MusicON", "MusicON"},
                                       {"MusicOff", "MusicOff"},
                                       {"BG_music", "BG_music"},
                                       {"ObjPanel", "ObjPanel"},
                                       {"BuyConfirm", "BuyConfirm"},
                                       {"BuyQuestion", "BuyQuestion"},
                                       {"OwnedTag", "OwnedTag"},
                                       {"link_preview", "LinkPreview"}}}));
    objects.push_back(button("Mission1", "Menu", "MainMenuController", "Level1", 0));
    objects.push_back(
        button("SelectButton", "Menu", "MainMenuController", "GunSelection_clciks", "Select"));
    return {{"objects", objects}};
}

json mission_scene() {
    json objects = json::array();
    // Built inactive, so whatever the test later finds shown was switched on by the running
    // mission.
    for (const char* n : {"head_img", "ClearLevel", "victory", "FailedLevel", "pause", "GunCam",
                          "TeamDeath", "joystickf", "BulletSpawnPoint", "ActionCamera", "gun0"})
        objects.push_back(object(n, json::array(), false));
    objects.push_back(object("Player", json::array(), false));
    objects.push_back(object("Buttons", json::array(), false));
    for (const char* prefix : {"level", "start", "spawn", "auto", "body"}) {
        std::string p = prefix;
        // Spawn points number 13, auto buttons 2 and body images 3; levels and start points take
        // the final 15. The names() calls in the Match object repeat these numbers.
        int n = p == "spawn" ? 13 : p == "auto" ? 2 : p == "body" ? 3 : 15;
        for (int i = 0; i < n; ++i) {
            // Only the levels start switched off, so that the mission has to turn on the one that
            // was picked.
            json o = object(p + std::to_string(i), json::array(), p != "level");
            // The index goes into x and the start points alone get z 100: start3 is at (3, 0, 100)
            // and spawn3 at (3, 0, 0). A z of 100 therefore tells a start point from the other
            // places in the scene.
            o["position"] = {i, 0, p == "start" ? 100 : 0};
            objects.push_back(o);
        }
    }
    objects.push_back(object("PowerBar", {{{"type", "Image"}, {"fill_amount", 1}}}));
    json enemies = json::array(), templates = json::array();
    // One entry for each of the 15 missions, all 3, which is the enemycounter the test expects
    // once the mission has set itself up.
    for (int i = 0; i < 15; ++i) enemies.push_back(3);
    // All ten slots, and the Bullet field too, name the one template that the test writes to
    // templates/enemy.json.
    for (int i = 0; i < 10; ++i) templates.push_back("template:enemy");
    objects.push_back(object("Match", {{{"type", "GameManager"},
                                        {"head_img", "head_img"},
                                        {"ClearLevel", "ClearLevel"},
                                        {"victory", "victory"},
                                        {"gmePlay_btn", "Buttons"},
                                        {"FailedLevel", "FailedLevel"},
                                        {"player", "Player"},
                                        {"pause", "pause"},
                                        {"GunCam", "GunCam"},
                                        {"TeamDeath", "TeamDeath"},
                                        {"joystickf", "joystickf"},
                                        {"enemies", enemies},
                                        {"levels", names("level", 15)},
                                        {"guns", names("gun", 1)},
                                        {"lvlspos", names("start", 15)},
                                        {"spawnPos", names("spawn", 13)},
                                        {"enemy_sp", templates},
                                        {"AutoFireBtns", names("auto", 2)},
                                        {"Body_img", names("body", 3)},
                                        {"img", "PowerBar"},
                                        {"BulletSpawnPoint", "BulletSpawnPoint"},
                                        {"Bullet", "template:enemy"},
                                        {"ActionCamera", "ActionCamera"}}}));
    objects.push_back(button("Lodge", "Match", "GameManager", "Btn", "lodge"));
    return {{"objects", objects}};
}

class JourneyTest : public test::RuntimeTest {
protected:
    // An output stream does not create missing folders, so "scenes" and "templates" are made
    // first. The stream is a temporary that closes at the end of its statement, leaving the file
    // complete on disk before anything loads it.
    void write(const std::string& file, const json& j) {
        std::filesystem::create_directories((assets.path() / file).parent_path());
        std::ofstream(assets.path() / file) << j.dump(1);
    }
    test::TempDir assets{"strikepoint-journey"};
};

// Scene indexes mark the route: 0 is the splash, 1 the menu and 2 the mission, then 1 again. The
// steps build on each other, so a failed load, scene change or press stops the test through
// ASSERT.
TEST_F(JourneyTest, SplashMenuMissionAndBackToTheGunSelection) {
    write("scenes/splash.json", splash_scene());
    write("scenes/menu.json", menu_scene());
    write("scenes/mode1.json", mission_scene());
    write("templates/enemy.json", {{"template", object("Enemy")}});
    RuntimeOptions o;
    o.seed = 9;
    o.save_dir = save_dir();
    o.asset_dir = assets.path();
    // Assigning alone would build the new runtime while the fixture's old one still lived.
    // Resetting first ends the old one before another starts on the save folder.
    runtime_.reset();
    runtime_ = app::make_game_runtime(o);

    ASSERT_TRUE(rt().load_scene_now(0)) << rt().failure();
    // 5.9 s is just short of the splash's 6 s and the next 0.2 s reaches 6.1 s, so both sides of
    // the limit are checked with a margin of 0.1 s.
    rt().run_seconds(5.9);
    EXPECT_EQ(rt().scene_index(), 0);
    rt().run_seconds(0.2);
    ASSERT_EQ(rt().scene_index(), 1) << "the splash moves on after 6 s";
    rt().step_frame(0.0);  // the menu starts
    EXPECT_TRUE(rt().find_by_name("BG")) << "the home layer is shown";
    // The test has pressed nothing yet, so this entry must have been stored by the game itself.
    EXPECT_EQ(rt().store().read("gunbuy0"), 1);

    ASSERT_TRUE(rt().press_button("Mission1"));
    EXPECT_TRUE(rt().find_by_name("WeaponsSelection"));
    ASSERT_TRUE(rt().press_button("SelectButton"));
    // Looked for before any time runs, because the mission scene replaces the menu within the next
    // 1.1 s.
    EXPECT_TRUE(rt().find_by_name("Loading"));
    rt().run_seconds(1.1);
    ASSERT_EQ(rt().scene_index(), 2) << rt().failure();
    rt().step_frame(0.0);  // the mission sets itself up
    EXPECT_EQ(MatchRecord::enemycounter, 3);
    // Player and level0 are inactive in the scene data, and this test treats being found by name
    // as being shown.
    ASSERT_NE(rt().find_by_name("Player"), nullptr) << "the player is shown";
    EXPECT_NEAR(rt().find_by_name("Player")->position().z, 100.f, 1e-4f)
        << "at mission 0's start point";
    EXPECT_NE(rt().find_by_name("level0"), nullptr);

    ASSERT_TRUE(rt().press_button("Lodge"));
    // The press does not have to change the scene at once: this frame lets the load happen, and
    // the zero-length one after it lets the new menu start.
    rt().step_frame(1.0 / 60);
    ASSERT_EQ(rt().scene_index(), 1) << "back in the menu";
    rt().step_frame(0.0);
    // A static member, so it outlives the mission scene and can tell the freshly loaded menu which
    // layer to open.
    EXPECT_TRUE(MatchRecord::IsGun);
    EXPECT_TRUE(rt().find_by_name("WeaponsSelection")) << "straight to the gun selection";
    // The menu file has BG active, so its absence shows that the menu hid it on this second start.
    EXPECT_FALSE(rt().find_by_name("BG"));
    EXPECT_FALSE(rt().has_failed());
}

}  // namespace
}  // namespace sp
