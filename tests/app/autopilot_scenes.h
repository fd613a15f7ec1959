#pragma once
// Small scenes for the autopilot, written as scene data into a temporary assets folder: the
// splash, a menu laid out on the screen with every panel and button of the real one (locks
// over the mission buttons that are still locked, modal panels over the rest), and a mode's
// mission scene whose missions are lists of enemies: standing targets, or soldiers that
// shoot back.

#include <array>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game_binary.h"
#include "match/records.h"

namespace sp::test::autopilot {

using nlohmann::json;

struct Enemy {
    // The object's position. Both kinds of enemy have colliders centred 0.9 above it, so y = 0
    // stands them on the floor.
    std::array<float, 3> feet{0, 0, 10};
    bool shoots = false;  // a soldier that fights back; else a standing target
};

struct Wall {
    // The middle of the box, so y should be half the height for a wall that stands on the floor:
    // with the defaults, 1 and 2, it spans y 0 to 2.
    std::array<float, 3> centre{0, 1, 5};
    std::array<float, 3> size{4, 2, 0.5f};
};

struct Mission {
    std::vector<Enemy> enemies;
    std::vector<Wall> walls;
    // Set by hand, not derived from the list: a mission with two enemies takes 1, a mission with
    // one takes 0.
    int32_t count = 0;  // the enemy count of the mission: kills owed before the last enemy
};

struct MissionScene {
    // Also names the scene file, as in scenes/mode2.json. It counts from 1 while game_mode()
    // counts from 0, hence the - 1 where it is looked up.
    int mode = 1;                   // 1 to 4: the literals of its buttons
    std::vector<Mission> missions;  // from mission 1 on; the rest of the 15 are empty
    float power = 1.f;              // the power bar's fill at the start
    // The indices are those of the menu's price list, so a gun bought there needs an entry here.
    // The player's own gun list has 11 slots, and entries past them would not get in.
    std::vector<std::string> guns{"Pistol", "Rifle"};  // weapon types by gun index
    // An index without a gun in the list above is ignored.
    std::map<size_t, json> gun_fields;  // more Weapon fields by gun index, over the defaults
    // When false the buttons are still in the scene, but inactive.
    bool way_back = true;               // the in-match weapons buttons that lead back to the menu
    bool final_shot_hits = true;        // false: the final shot flies through everything
};

// Components are written even when empty, children only when there are some. The arguments are
// taken by value, so callers can hand over temporaries or keep their own copy.
inline json object(const std::string& name, json components = json::array(), bool active = true,
                   json children = json::array()) {
    // The JSON library reads a brace list as an object when every element is a pair that starts
    // with a string, and as an array otherwise. Adding or dropping one pair of braces in these
    // builders therefore changes the kind of value without a compile error.
    json o = {{"name", name}, {"active", active}, {"components", std::move(components)}};
    if (!children.empty()) o["children"] = std::move(children);
    return o;
}

// Works on its own copy and returns it, so calls can be nested, as in tagged(at(object(...), p),
// tag). A position set earlier is replaced.
inline json at(json o, std::array<float, 3> p) {
    o["position"] = {p[0], p[1], p[2]};
    return o;
}

inline json tagged(json o, const std::string& tag) {
    o["tag"] = tag;
    return o;
}

inline json names(const std::string& prefix, int n) {
    // Starts as an empty array, because a default json is null and n = 0 would then write null
    // instead of an empty list. For example, names("gun", 2) gives "gun0" and "gun1".
    json list = json::array();
    for (int i = 0; i < n; ++i) list.push_back(prefix + std::to_string(i));
    return list;
}

// A component whose object fields refer to objects of the same names.
inline json named_after_fields(const std::string& type, std::initializer_list<const char*> fields) {
    // A field whose object has a different name cannot go through here; the callers set those by
    // hand on the result.
    json c = {{"type", type}};
    for (const char* f : fields) c[f] = f;
    return c;
}

// A rectangle in screen pixels (720 high, as the reference height), from the top left.
inline json rect(float x, float y, float w, float h) {
    // With both anchors at the same corner the offsets alone give the edges: rect(100, 50, 100,
    // 50) reaches from (100, 50) to (200, 100).
    return {{"type", "UiRect"},
            {"anchor_min", {0, 0}},
            {"anchor_max", {0, 0}},
            {"offset_min", {x, y}},
            {"offset_max", {x + w, y + h}}};
}

// The anchors lie on opposite corners with no offsets, so the rectangle takes the size of its
// parent.
inline json full_screen() {
    return {{"type", "UiRect"},
            {"anchor_min", {0, 0}},
            {"anchor_max", {1, 1}},
            {"offset_min", {0, 0}},
            {"offset_max", {0, 0}}};
}

// A panel that lets presses through to what lies under it, or (modal) catches them.
inline json panel(const std::string& name, json children, bool active, bool modal = false) {
    // The explicit array() keeps this a list of components, so that another one can be pushed
    // behind it.
    json components = json::array({full_screen()});
    // The Image is what catches a press; a bare rectangle lets it through. The locks on the
    // mission buttons rely on the same thing.
    if (modal) components.push_back({{"type", "Image"}});
    return object(name, components, active, std::move(children));
}

// Binds a press to a handler on one component of the target object. A null arg leaves the key out
// altogether, for handlers that take none. All buttons are 100 by 50, so neighbours in a row need
// x values at least 100 apart.
inline json button(const std::string& name, float x, float y, const std::string& target,
                   const std::string& type, const std::string& handler, json arg,
                   bool active = true) {
    json binding = {{"target", target}, {"component", type}, {"handler", handler}};
    if (!arg.is_null()) binding["arg"] = std::move(arg);
    return object(name, {rect(x, y, 100, 50), {{"type", "Button"}, {"on_click", {binding}}}},
                  active);
}

// The three braces in a row are the component list, the component and its first field.
inline json splash_scene() {
    return {{"objects", {object("Splash", {{{"type", "SplashLoader"}}})}}};
}

// Mission buttons on a grid; lock k covers the button of mission k + 1.
inline float mission_x(int k) { return 100.f + static_cast<float>(k % 5) * 150.f; }
// The integer division picks the row and has to happen before the cast. With five to a row, k = 7
// lands at x = 100 + 2 * 150 = 400 and y = 200 + 1 * 100 = 300.
inline float mission_y(int k) { return 200.f + static_cast<float>(k / 5) * 100.f; }

inline json menu_scene(const std::vector<int32_t>& prices) {
    const int guns = static_cast<int>(prices.size());
    const auto menu_button = [](const std::string& name, float x, float y,
                                const std::string& handler, json arg) {
        return button(name, x, y, "Menu", "MainMenuController", handler, std::move(arg));
    };
    json mode_buttons = json::array(), maps = json::array();
    for (int m = 0; m < kModeCount; ++m) {
        mode_buttons.push_back(menu_button("ModeButton" + std::to_string(m), 100.f + 120.f * m, 50,
                                           "ButtonPress", game_mode(m).menu_button));
        json map = json::array();
        for (int k = 0; k < kMissionsPerMode; ++k)
            map.push_back(menu_button("Mission" + std::to_string(m) + "_" + std::to_string(k),
                                      mission_x(k), mission_y(k), "Level" + std::to_string(m + 1),
                                      k));
        for (int k = 0; k < kMissionsPerMode; ++k) {
            const int covered = k + 1 < kMissionsPerMode ? k + 1 : k;
            map.push_back(object(
                "lock" + std::to_string(m) + "_" + std::to_string(k),
                {rect(mission_x(covered), mission_y(covered), 100, 50), {{"type", "Image"}}}));
        }
        maps.push_back(panel("map" + std::to_string(m), map, m == 0));
    }
    json lvl = mode_buttons;
    for (json& map : maps) lvl.push_back(map);

    json objects = json::array();
    objects.push_back(
        panel("BG", {menu_button("PlayButton", 100, 100, "ButtonPress", "Play")}, true));
    objects.push_back(
        panel("Mode", {menu_button("SingleButton", 100, 200, "ButtonPress", "single")}, false));
    objects.push_back(panel("lvlSelection", lvl, false));
    json weapons = {
        menu_button("BackButton", 100, 600, "GunSelection_clciks", "Back"),
        menu_button("NextGunButton", 300, 600, "GunSelection_clciks", "next"),
        menu_button("Unlock", 500, 600, "GunSelection_clciks", "Unlock"),
        menu_button("Select", 700, 600, "GunSelection_clciks", "Select"),
        menu_button("MapButton", 900, 600, "ButtonPress", "map"),
        object("PriceTag", json::array(), true, {object("Price", {{{"type", "Text"}}})}),
        object("OwnedTag")};
    objects.push_back(panel("WeaponsSelection", weapons, false));
    objects.push_back(panel("BuyConfirm",
                            {object("BuyQuestion", {{{"type", "Text"}}}),
                             menu_button("BuyButton", 400, 300, "GunSelection_clciks", "buy"),
                             menu_button("KeepButton", 600, 300, "GunSelection_clciks", "keep")},
                            false, true));
    json preview_texts = json::array();
    for (const char* n : {"PreviewTitle", "PreviewLine", "PreviewAddress"})
        preview_texts.push_back(object(n, {{{"type", "Text"}}}));
    json preview = panel("LinkPreview", preview_texts, false, true);
    preview["components"].push_back({{"type", "LinkPreview"},
                                     {"title", "PreviewTitle"},
                                     {"line", "PreviewLine"},
                                     {"address", "PreviewAddress"}});
    objects.push_back(preview);
    objects.push_back(panel(
        "WatchVideo_Panel",
        {menu_button("CancelButton", 500, 300, "GunSelection_clciks", "cancel")}, false, true));
    objects.push_back(panel("DailyReward",
                            {menu_button("RewardButton", 500, 300, "ShopPanl", "day1"),
                             object("Collected_txt", json::array(), false)},
                            false, true));
    objects.push_back(panel("Loading", json::array(), false, true));
    for (const char* n :
         {"Store", "Settings", "SounOn", "SoundOff", "MusicON", "MusicOff", "BG_music", "ObjPanel"})
        objects.push_back(object(n));
    for (int i = 0; i < guns; ++i) {
        objects.push_back(object("gun" + std::to_string(i), json::array(), false));
        objects.push_back(object("details" + std::to_string(i), json::array(), false));
    }
    objects.push_back(object("Coins", {{{"type", "Text"}}}));
    objects.push_back(object("Click", {{{"type", "AudioSource"}}}));
    json controller = named_after_fields(
        "MainMenuController",
        {"BG", "Mode", "lvlSelection", "WeaponsSelection", "Store", "Settings", "Loading",
         "WatchVideo_Panel", "Select", "Unlock", "DailyReward", "Collected_txt", "SounOn",
         "SoundOff", "MusicON", "MusicOff", "BG_music", "ObjPanel", "BuyConfirm", "BuyQuestion",
         "OwnedTag"});
    controller["link_preview"] = "LinkPreview";
    controller["map_mision"] = names("map", 4);
    const char* lock_fields[kModeCount] = {"locks", "locks2", "locks3", "locks4"};
    for (int m = 0; m < kModeCount; ++m)
        controller[lock_fields[m]] = names("lock" + std::to_string(m) + "_", 15);
    controller["Guns"] = names("gun", guns);
    controller["Gunspecfic"] = names("details", guns);
    controller["PriceTExt"] = "Price";
    controller["GunsPrices"] = prices;
    controller["gunNo"] = guns - 1;
    controller["CoinsText"] = "Coins";
    controller["ClickSound"] = "Click";
    objects.push_back(object("Menu", {controller}));
    return {{"objects", objects}};
}

inline json health() {
    return {{"type", "Health"},
            {"HP", 100},
            {"coinseffects", {"template:coins", "template:coins", "template:coins"}}};
}

// A standing target: a body zone, 1.8 m tall.
inline json target(const std::string& name) {
    // The centre is half the height, so the box reaches from the object's position up to 1.8. The
    // tag sits on the object with the collider, and a gun that locks on by tag has to list it.
    return tagged(
        object(name, {{{"type", "BoxCollider"}, {"size", {0.8, 1.8, 0.8}}, {"center", {0, 0.9, 0}}},
                      health()}),
        "HitBox");
}

// A soldier that sees the player, fires long bursts and never misses.
inline json soldier(const std::string& name) {
    // Here accuracy and spread are sizes of error: 0 for both is what makes every shot go
    // straight. Forty shots 0.05 s apart make a burst of about 2 s, with a short pause of 0.2 s
    // between bursts.
    return tagged(object(name, {{{"type", "CapsuleCollider"},
                                 {"radius", 0.35},
                                 {"height", 1.8},
                                 {"center", {0, 0.9, 0}}},
                                {{"type", "Rigidbody"}, {"is_kinematic", true}},
                                {{"type", "NavAgent"}},
                                {{"type", "SoldierBehaviour"},
                                 {"accuracy", 0},
                                 {"reaction_time", 0.1},
                                 {"burst_length", 40},
                                 {"burst_pause", 0.2},
                                 {"fire_interval", 0.05}},
                                {{"type", "CoverFinder"}},
                                {{"type", "SoldierGun"},
                                 {"projectile", "template:soldier_bullet"},
                                 {"fire_rate", 0.05},
                                 {"spread", 0}},
                                {{"type", "SoldierHealth"}},
                                health()}),
                  "HitBox");
}

inline json gun(int index, const std::string& type, const json& fields) {
    // The same name that names("gun", n) produces for the match's gun list. It also prefixes the
    // parts, which would otherwise share names between guns.
    const std::string id = "gun" + std::to_string(index);
    // The reload clip moves nothing but still lasts 1 s, so a reload takes time as it would with a
    // real model.
    json model =
        object(id + "_model",
               {{{"type", "Animation"},
                 {"play_automatically", false},
                 {"clips", {{{"name", "Reload"}, {"length", 1}, {"tracks", json::array()}}}}}});
    json weapon = {{"type", "Weapon"},
                   {"weaponType", type},
                   {"recoil", false},
                   {"bulletcounter", 100},
                   {"Healt_bg", "Healt_bg"},
                   {"img", "TargetBar"},
                   {"healtshown", "TargetHealth"},
                   {"reloading", "reloading"},
                   {"Shotbtn1", "Shotbtn1"},
                   {"ShootBtn2", "FinalShot"},
                   {"Bullet_Pos", "Bullet_Pos"},
                   {"Head", id + "_head"},
                   {"Blood", "template:blood"},
                   {"croshairs", {"crosshair0", "crosshair1"}},
                   {"gameplay_btn", "GunControls"},
                   {"BulletSpawnPoint", id + "_muzzle"}};
    // Must come after the defaults: update() replaces keys that exist and adds the others. A
    // launcher with bulletcounter 2 loses the 100 above and keeps the rest.
    weapon.update(fields);
    // The muzzle sits low and to the right of the eye, as on a gun held in the hand, out of the
    // line of the gun's lock ray.
    return object(id, {weapon}, false,
                  {object(id + "_head"), at(object(id + "_muzzle"), {0.25f, -0.25f, 0.8f}), model});
}

inline json mission_scene(const MissionScene& layout) {
    const std::string m = std::to_string(layout.mode);
    const auto manager_button = [](const std::string& name, float x, float y,
                                   const std::string& arg, bool active = true) {
        return button(name, x, y, "Match", "GameManager", "Btn", arg, active);
    };
    json objects = json::array();
    // A box 1 thick centred at y = -0.5 has its top at 0, the height at which enemies and walls
    // are placed.
    objects.push_back(
        at(object("Floor", {{{"type", "BoxCollider"}, {"size", {80, 1, 80}}}}), {0, -0.5f, 0}));

    json eye_children = json::array();
    // A gun without extra fields gets an empty object rather than null, because update() throws on
    // null. The guns hang under the eye, so they turn with the view.
    for (size_t g = 0; g < layout.guns.size(); ++g)
        eye_children.push_back(
            gun(static_cast<int>(g), layout.guns[g],
                layout.gun_fields.count(g) ? layout.gun_fields.at(g) : json::object()));
    eye_children.push_back(object("Bullet_Pos"));
    json eye = tagged(at(object("Eye", {{{"type", "Camera"}}}, true, eye_children), {0, 1.6f, 0}),
                      "MainCamera");
    // Fills all 11 slots. With two guns the list is "gun0", "gun1" and then nine times "spare", an
    // inactive object with no components.
    json fps_guns = json::array();
    for (int g = 0; g < 11; ++g)
        fps_guns.push_back(g < static_cast<int>(layout.guns.size()) ? "gun" + std::to_string(g)
                                                                    : std::string("spare"));
    // Starts inactive, like the controls below. The eye is a child at 1.6, inside the 1.8 tall
    // body.
    objects.push_back(tagged(object("Player",
                                    {{{"type", "CharacterController"},
                                      {"radius", 0.4},
                                      {"height", 1.8},
                                      {"center", {0, 0.9, 0}}},
                                     {{"type", "FpsC"},
                                      {"player", "PlayerModel"},
                                      {"walksound", "WalkSound"},
                                      {"JumpSound", "JumpSound"},
                                      {"guns", fps_guns},
                                      {"Btns", {"spare", "spare"}}},
                                     {{"type", "LookControl"}, {"camera", "Eye"}}},
                                    false, {eye, object("PlayerModel")}),
                             "Player"));

    // The final shot button is inactive even within this panel, so showing the panel does not
    // offer the shot yet. The guns refer to the same button as their ShootBtn2.
    objects.push_back(
        panel("Controls",
              {button("FinalShot", 1000, 500, "Match", "GameManager", "Fire2", nullptr, false),
               manager_button("LodgeButton", 50, 50, "lodge", layout.way_back),
               manager_button("PauseButton", 200, 50, "pause")},
              false));
    objects.push_back(panel("pause",
                            {manager_button("ResumeButton", 500, 300, "resume"),
                             manager_button("PausedLodge", 700, 300, "lodge", layout.way_back)},
                            false, true));
    // The argument for going on differs by mode, so it is read from the game's own table instead
    // of being written out here.
    objects.push_back(
        panel("ClearLevel",
              {manager_button("NextButton", 500, 300, game_mode(layout.mode - 1).next_button),
               manager_button("ClearLodge", 700, 300, "lodge", layout.way_back)},
              false, true));
    // The argument ends in the mode number, as in "replay2".
    objects.push_back(panel("FailedLevel",
                            {manager_button("ReplayButton", 500, 300, "replay" + m),
                             manager_button("FailedLodge", 700, 300, "lodge", layout.way_back)},
                            false, true));
    // Objects that other fields name and that must not show at the start.
    for (const char* n : {"head_img", "victory", "GunCam", "TeamDeath", "joystickf", "ActionCamera",
                          "crosshair1", "Healt_bg", "reloading", "spare", "WalkSound", "JumpSound"})
        objects.push_back(object(n, json::array(), false));
    for (const char* n : {"crosshair0", "Shotbtn1", "GunControls"}) objects.push_back(object(n));
    objects.push_back(object("TargetBar", {{{"type", "Image"}}}));
    objects.push_back(object("TargetHealth", {{{"type", "Text"}}}));
    objects.push_back(object("PowerBar", {{{"type", "Image"}, {"fill_amount", layout.power}}}));
    for (int i = 0; i < 2; ++i) objects.push_back(object("auto" + std::to_string(i)));
    for (int i = 0; i < 3; ++i)
        objects.push_back(object("body" + std::to_string(i), json::array(), false));
    // Thirteen points in a row, from x = -8 to x = 4.
    for (int i = 0; i < 13; ++i)
        objects.push_back(at(object("spawn" + std::to_string(i)), {-8.f + i, 0, 15}));
    json enemies = json::array();
    // Runs over all missions, described or not, so that levels, start points and enemy counts have
    // equal length and one index fits all three.
    for (int i = 0; i < kMissionsPerMode; ++i) {
        objects.push_back(object("start" + std::to_string(i)));
        // Stays empty for a mission without a description, which gives a level with no children
        // and a count of 0.
        Mission mission;
        if (i < static_cast<int>(layout.missions.size()))
            mission = layout.missions[static_cast<size_t>(i)];
        json level = json::array();
        // Shared by enemies and walls, so the numbers run on: two enemies and a wall in the first
        // mission are "enemy0_0", "enemy0_1" and "wall0_2".
        int n = 0;
        for (const Enemy& e : mission.enemies) {
            const std::string name = "enemy" + std::to_string(i) + "_" + std::to_string(n++);
            level.push_back(at(e.shoots ? soldier(name) : target(name), e.feet));
        }
        for (const Wall& w : mission.walls)
            level.push_back(
                at(object("wall" + std::to_string(i) + "_" + std::to_string(n++),
                          {{{"type", "BoxCollider"}, {"size", {w.size[0], w.size[1], w.size[2]}}}}),
                   w.centre));
        // Starts inactive with everything in it, so enemies of other missions are not about while
        // one is played.
        objects.push_back(object("level" + std::to_string(i), json::array(), false, level));
        enemies.push_back(mission.count);
    }
    json replacements = json::array();
    for (int i = 0; i < 10; ++i) replacements.push_back("template:enemy");
    json manager = named_after_fields(
        "GameManager", {"head_img", "ClearLevel", "victory", "FailedLevel", "pause", "GunCam",
                        "TeamDeath", "joystickf", "ActionCamera"});
    // From here on come the fields whose object has another name, or that hold a list.
    manager["gmePlay_btn"] = "Controls";
    manager["player"] = "Player";
    manager["enemies"] = enemies;
    manager["levels"] = names("level", 15);
    manager["guns"] = names("gun", static_cast<int>(layout.guns.size()));
    manager["lvlspos"] = names("start", 15);
    manager["spawnPos"] = names("spawn", 13);
    manager["enemy_sp"] = replacements;
    manager["AutoFireBtns"] = names("auto", 2);
    manager["Body_img"] = names("body", 3);
    manager["img"] = "PowerBar";
    // The final shot leaves from the object under the eye, so it goes where the player looks.
    manager["BulletSpawnPoint"] = "Bullet_Pos";
    manager["Bullet"] = layout.final_shot_hits ? "template:final_shot" : "template:blank_shot";
    objects.push_back(object("Match", {manager}));
    return {{"objects", objects}};
}

// Writes the splash, the menu and the given mission scenes, with the templates they name.
inline void write_game(const std::filesystem::path& assets, const std::vector<int32_t>& prices,
                       const std::vector<MissionScene>& scenes) {
    const auto write = [&](const std::string& file, const json& j) {
        write_file(assets / file, j.dump(1));
    };
    write("scenes/splash.json", splash_scene());
    write("scenes/menu.json", menu_scene(prices));
    // Two scenes with the same mode would write the same file, and the later one would win.
    for (const MissionScene& s : scenes)
        write("scenes/mode" + std::to_string(s.mode) + ".json", mission_scene(s));
    write("templates/enemy.json", {{"template", target("Replacement")}});
    write("templates/coins.json", {{"template", object("Coins")}});
    write("templates/blood.json", {{"template", object("Blood")}});
    // A mask of -1 has every bit set, so the shot can hit any layer; 0 has none, so it hits
    // nothing. The two templates are otherwise equal.
    for (const auto& [name, layers] : {std::pair("final_shot", -1), std::pair("blank_shot", 0)})
        write("templates/" + std::string(name) + ".json",
              {{"template",
                object("FinalShot",
                       {{{"type", "MyBullet"}, {"layerMask", layers}, {"speed", 200}}})}});
    // A guided missile that flies 40 m/s, steers from its first frame and is gone after 16 m.
    write("templates/missile.json",
          {{"template",
            object("Missile",
                   {{{"type", "SphereCollider"}, {"radius", 0.1}},
                    {{"type", "Rigidbody"}, {"use_gravity", false}},
                    {{"type", "MissileGuidance"},
                     {"activateTime", 0},
                     {"maxAngle", 120},
                     {"speed", 2000},
                     {"maxSpeed", 2000},
                     {"safeDistance", 1.5}},
                    {{"type", "Explosive"}, {"detonation", "CollisionBased"}, {"blastRadius", 3}},
                    {{"type", "RemoveAfter"}, {"seconds", 0.4}}})}});
    write("templates/soldier_bullet.json",
          {{"template", object("SoldierBullet", {{{"type", "EnemyBullet"}}})}});
}

}  // namespace sp::test::autopilot
