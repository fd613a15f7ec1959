// Scene and template files: what a good file builds, and how every kind of broken file is
// reported, one message per problem, without leaving anything behind in the runtime.

#include "core/scene_loader.h"
#include "expect_vec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/fields.h"
#include "core/log.h"
#include "core/runtime.h"
#include "no_refs.h"
#include "runtime_fixture.h"

namespace sp {
namespace {
// Loads scene and template JSON into a Runtime and checks what is built and what is reported. Test
// components are registered under the names that the JSON uses, so their fields, limits and
// required references can be set from data. A good load returns staged, inactive roots, top-level
// objects before templates, which a test then discards; a failed load returns messages and no
// objects. Broken files are rows of one table, run from disk and again from memory. The last tests
// call the field codecs and the type registry directly.
enum class Team { red = 0, blue = 5 };
}  // namespace

// The specialisation must stand in sp itself, not in the unnamed namespace, and come before the
// first code that reads or describes a Team field; hence the break in the namespace.
template <>
struct EnumTraits<Team> {
    // An enumeration field is read through this table, by name or by number: "blue" and 5 both
    // give Team::blue, while 3 matches no entry and is refused. The values are not table
    // positions; entry 1 has the value 5.
    static constexpr std::pair<const char*, Team> entries[] = {{"red", Team::red},
                                                               {"blue", Team::blue}};
};

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Serves as the target of component references. Its value tells the markers of the test level
// apart: 4 on the gun, 9 on the crate and 1 on the enemy's eye.
struct LoadMarker : Component {
    int32_t value = 0;
    static void describe(TypeBuilder<LoadMarker>& t) { t.field("value", &LoadMarker::value); }
};

// One field of every kind the scene data can hold.
struct LoadProbe : Component {
    bool flag = false;
    int32_t count = 0;
    float speed = 0.f;
    std::string label;
    Vec3 offset{0.f};
    Quat turn = identity_rotation();
    Team team = Team::red;
    // Three kinds of reference, all written as text. ObjRef takes an id or a unique object name,
    // TemplateRef takes "template:NAME", and Ref<LoadMarker> names an object as well but ends up
    // holding that object's LoadMarker, so it is refused when the object has none.
    ObjRef target;
    TemplateRef prefab;
    Ref<LoadMarker> marker;
    std::vector<int32_t> counts;
    std::vector<ObjRef> waypoints;
    std::vector<Ref<LoadMarker>> markers;
    std::vector<std::string> names;
    std::vector<TemplateRef> prefabs;
    int32_t hits = 0;  // game state

    // Plain counters that are not described, so scene data cannot reach them. created tells
    // whether on_create ran: 0 while the object is staged or a template, 1 after a start.
    int created = 0, pokes = 0, added = 0;
    std::string said;
    void on_create() override { ++created; }
    void poke() { ++pokes; }
    void add(int32_t n) { added += n; }
    void say(const std::string& s) { said = s; }

    // The strings are the keys that scene data uses, and a key missing from this list is reported
    // as an unknown field. For handlers the parameter of the member function decides the argument
    // kind: none for poke, a whole number for add, a text for say.
    static void describe(TypeBuilder<LoadProbe>& t) {
        t.field("flag", &LoadProbe::flag);
        t.field("count", &LoadProbe::count);
        t.field("speed", &LoadProbe::speed);
        t.field("label", &LoadProbe::label);
        t.field("offset", &LoadProbe::offset);
        t.field("turn", &LoadProbe::turn);
        t.field("team", &LoadProbe::team);
        t.field("target", &LoadProbe::target);
        t.field("prefab", &LoadProbe::prefab);
        t.field("marker", &LoadProbe::marker);
        t.field("counts", &LoadProbe::counts);
        t.field("waypoints", &LoadProbe::waypoints);
        t.field("markers", &LoadProbe::markers);
        t.field("names", &LoadProbe::names);
        t.field("prefabs", &LoadProbe::prefabs);
        // The key is known but refused in scene data, which gives a message of its own rather than
        // "unknown field". The registry still lists the field.
        t.field("hits", &LoadProbe::hits).code_only();
        t.handler("Poke", &LoadProbe::poke);
        t.handler("Add", &LoadProbe::add);
        t.handler("Say", &LoadProbe::say);
    }
};

// Fields the game cannot do without.
struct LoadStrict : Component {
    ObjRef goal;
    std::vector<ObjRef> path;
    Ref<LoadMarker> marker;
    TemplateRef spawn;
    static void describe(TypeBuilder<LoadStrict>& t) {
        t.field("goal", &LoadStrict::goal).required();
        // The list has two rules: at least 2 entries, and none of them null. ["a"] fails the
        // first, ["a", null] the second, and leaving the key out fails the first too.
        t.field("path", &LoadStrict::path).required().min_size(2);
        t.field("marker", &LoadStrict::marker).required();
        t.field("spawn", &LoadStrict::spawn).required();
    }
};

// Numbers the game takes only within a range.
struct LoadRanged : Component {
    int32_t amount = 1;
    float spacing = 1.f;
    static void describe(TypeBuilder<LoadRanged>& t) {
        // Both ends belong to the range: 0 and 100 are taken, -1 and 101 are refused. The message
        // repeats the range and the value.
        t.field("amount", &LoadRanged::amount).range(0, 100);
        t.field("spacing", &LoadRanged::spacing).range(0.5, 2.5);
    }
};

// Left out of register_types, so that lookups of an unknown type can be tried: find returns null
// for it and component_type_name gives a name that contains the C++ one.
struct Unregistered : Component {};
struct LoadImpostor : Component {};

// Called by the loader fixture's constructor and by the registry tests, in whatever order they
// run. The registry is global to the process, so the same types are added many times over; add
// returns the existing entry for a type it already knows.
void register_types() {
    TypeRegistry::global().add<LoadMarker>("LoadMarker");
    TypeRegistry::global().add<LoadProbe>("LoadProbe");
    TypeRegistry::global().add<LoadStrict>("LoadStrict");
    TypeRegistry::global().add<LoadRanged>("LoadRanged");
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// Looks at direct children alone and returns the first with that name, or null, so callers assert
// on the result before using it.
GameObject* child_named(const GameObject& g, const std::string& name) {
    for (GameObject* c : g.children())
        if (c->name() == name) return c;
    return nullptr;
}

using test::expect_vec;

// A quaternion and its negative describe the same rotation, so their dot product may be 1 or -1;
// taking the absolute value accepts both.
void expect_same_rotation(Quat a, Quat b) { EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.f, 1e-5f); }

class SceneLoaderTest : public ::testing::Test {
protected:
    // The types go in first, since a component name in a file can be resolved only once it is
    // registered. dummy.json gives the required template field of LoadStrict something to name.
    // The runtime comes last, when the asset folder it is given already holds the files.
    SceneLoaderTest() {
        register_types();
        fs::create_directories(assets() / "scenes");
        fs::create_directories(assets() / "templates");
        write("templates/dummy.json", R"({"template": {"name": "Dummy"}})");
        RuntimeOptions o;
        o.save_dir = save_.path();
        o.asset_dir = assets();
        runtime_ = std::make_unique<Runtime>(o);
    }

    Runtime& rt() { return *runtime_; }
    const fs::path& assets() const { return assets_.path(); }

    // Writes one file under the assets and makes its folders as needed. Binary mode keeps the
    // bytes as given, so NULs, line ends and with them the expected columns stay exact. The stream
    // is a temporary that closes at the end of the statement, so the file is complete before a
    // load reads it.
    void write(const std::string& rel, const std::string& text) {
        fs::path p = assets() / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    SceneLoadResult load(const fs::path& rel) { return load_scene_file(rt(), rel); }

    // Deletes what a successful load staged (tests that do not start the scene).
    void discard(const SceneLoadResult& r) {
        // Templates are among the roots too, so this one pass removes all that the load staged.
        // Children go with their root.
        for (GameObject* g : r.roots) SceneBuilder::discard(rt(), *g);
    }

    // Members are destroyed in reverse order, so the runtime goes before the two folders it was
    // given. Keep runtime_ last.
    test::TempDir save_{"strikepoint-save"};
    test::TempDir assets_{"strikepoint-assets"};
    std::unique_ptr<Runtime> runtime_;
};

// ---- a good scene ----------------------------------------------------------------------

constexpr const char* kLevel = R"json({"objects": [
  {"name": "Player", "id": "player", "tag": "Player", "layer": 3,
   "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
   "components": [
     {"type": "LoadProbe", "flag": true, "count": -7, "speed": 6.5, "label": "hero",
      "offset": [0.5, -1, 2], "turn": [90, 0, 0], "team": "blue",
      "target": "crate", "prefab": "template:enemy", "marker": "gun",
      "counts": [1, 2, 3], "waypoints": ["crate", null, "Gun"], "markers": ["gun", "Crate"],
      "names": ["a", "b"], "prefabs": ["template:enemy", null, "template:weapons/rifle"]}
   ],
   "children": [
     {"name": "Gun", "id": "gun", "position": [0, 0, 1],
      "components": [{"type": "LoadMarker", "value": 4}]}
   ]},
  {"name": "Crate", "id": "crate", "active": false,
   "components": [{"type": "LoadMarker", "enabled": false, "value": 9}]},
  {"name": "Hud", "parent": "player", "position": [0, 1, 0]}
]})json";

// This template leans on itself: target and marker name its own child by id, and prefab names the
// template file it stands in. team is given as the number 5 instead of the name.
constexpr const char* kEnemy = R"json({"template": {
  "name": "Enemy", "tag": "Enemy",
  "components": [{"type": "LoadProbe", "target": "eye", "marker": "eye",
                  "prefab": "template:enemy", "team": 5}],
  "children": [{"name": "Eye", "id": "eye", "components": [{"type": "LoadMarker", "value": 1}]}]
}})json";

constexpr const char* kRifle = R"json({"template": {"name": "Rifle", "layer": 2}})json";

// Adds the level and the two templates it names. The rifle lies in a subfolder, so
// "template:weapons/rifle" stands for templates/weapons/rifle.json.
class GoodSceneTest : public SceneLoaderTest {
protected:
    GoodSceneTest() {
        write("scenes/level.json", kLevel);
        write("templates/enemy.json", kEnemy);
        write("templates/weapons/rifle.json", kRifle);
    }
};

TEST_F(GoodSceneTest, StagesTopLevelObjectsThenTemplates) {
    const size_t before = rt().object_count();
    SceneLoadResult r = load("scenes/level.json");
    ASSERT_TRUE(r.ok()) << joined(r.errors);
    // The file lists three top-level entries, but Hud names the player as its parent and so is no
    // root. That leaves Player and Crate, plus the two templates.
    ASSERT_EQ(r.roots.size(), 4u);
    EXPECT_EQ(r.roots[0]->name(), "Player");
    EXPECT_EQ(r.roots[1]->name(), "Crate");
    EXPECT_EQ(r.roots[2]->name(), "Enemy") << "templates follow, in the order first named";
    EXPECT_EQ(r.roots[3]->name(), "Rifle");
    EXPECT_TRUE(r.roots[2]->is_template());
    EXPECT_TRUE(r.roots[3]->is_template());
    EXPECT_FALSE(r.roots[0]->is_template());
    // Player, Gun, Crate, Hud, Enemy, Eye, Rifle.
    EXPECT_EQ(rt().object_count(), before + 7);

    // The player's own switch is on, yet staged objects are held inactive as a whole until the
    // scene starts.
    for (GameObject* g : r.roots) EXPECT_FALSE(g->active_in_hierarchy()) << g->name();
    EXPECT_EQ(rt().find_by_name("Player", true), nullptr) << "staged objects are not found";
    EXPECT_EQ(r.roots[0]->get_component<LoadProbe>()->created, 0) << "no callback ran";
    discard(r);
    EXPECT_EQ(rt().object_count(), before);
}

TEST_F(GoodSceneTest, ObjectSettingsAndPlacement) {
    SceneLoadResult r = load("scenes/level.json");
    ASSERT_TRUE(r.ok()) << joined(r.errors);
    GameObject& player = *r.roots[0];
    EXPECT_EQ(player.tag(), "Player");
    EXPECT_EQ(player.layer(), 3);
    EXPECT_TRUE(player.active_self());
    expect_vec(player.local_position(), Vec3(1, 2, 3));
    expect_same_rotation(player.local_rotation(), euler(0, 90, 0));
    expect_vec(player.local_scale(), Vec3(2, 2, 2));

    GameObject* gun = child_named(player, "Gun");
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->tag(), "Untagged");
    EXPECT_EQ(gun->layer(), 0);
    expect_vec(gun->local_scale(), Vec3(1, 1, 1));
    // Placement in the file is local to the parent.
    expect_vec(gun->local_position(), Vec3(0, 0, 1));
    // World position: the player's scale of 2 turns (0, 0, 1) into (0, 0, 2), its 90 degrees about
    // y turn that into (2, 0, 0), and its position (1, 2, 3) brings it to (3, 2, 3).
    expect_vec(gun->position(), Vec3(3, 2, 3));

    GameObject* hud = child_named(player, "Hud");
    ASSERT_NE(hud, nullptr) << "\"parent\" puts a top-level object under another";
    // The same steps give (0, 2, 0), which a turn about y leaves as it is, and then (1, 4, 3). So
    // the offset in the file counts as local even when the link comes from "parent".
    expect_vec(hud->position(), Vec3(1, 4, 3));
    EXPECT_EQ(player.children().size(), 2u);

    GameObject& crate = *r.roots[1];
    EXPECT_FALSE(crate.active_self());
    auto* crate_marker = crate.get_component<LoadMarker>();
    ASSERT_NE(crate_marker, nullptr);
    EXPECT_FALSE(crate_marker->enabled());
    EXPECT_EQ(crate_marker->value, 9);
    EXPECT_EQ(r.roots[3]->layer(), 2);
    discard(r);
}

TEST_F(GoodSceneTest, FieldValuesAndReferences) {
    SceneLoadResult r = load("scenes/level.json");
    ASSERT_TRUE(r.ok()) << joined(r.errors);
    GameObject& player = *r.roots[0];
    GameObject& crate = *r.roots[1];
    GameObject& enemy = *r.roots[2];
    GameObject* gun = child_named(player, "Gun");
    ASSERT_NE(gun, nullptr);
    auto* p = player.get_component<LoadProbe>();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->type_info(), nullptr);
    EXPECT_EQ(p->type_info()->name, "LoadProbe");

    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->count, -7);
    EXPECT_FLOAT_EQ(p->speed, 6.5f);
    EXPECT_EQ(p->label, "hero");
    expect_vec(p->offset, Vec3(0.5f, -1, 2));
    expect_same_rotation(p->turn, euler(90, 0, 0));
    EXPECT_EQ(p->team, Team::blue);
    // The crate stands after the player in the file, so references can be resolved only when the
    // objects of the file exist.
    EXPECT_EQ(p->target.get(), &crate) << "a reference may point forward in the file";
    EXPECT_EQ(p->prefab.get(), &enemy);
    EXPECT_EQ(p->marker.get(), gun->get_component<LoadMarker>());
    EXPECT_EQ(p->counts, (std::vector<int32_t>{1, 2, 3}));
    ASSERT_EQ(p->waypoints.size(), 3u);
    EXPECT_EQ(p->waypoints[0].get(), &crate);
    // A null keeps its place in the list as an unset reference, so the entry after it stays at
    // index 2.
    EXPECT_TRUE(p->waypoints[1].unset());
    EXPECT_EQ(p->waypoints[2].get(), gun) << "a unique name resolves like an id";
    ASSERT_EQ(p->markers.size(), 2u);
    EXPECT_EQ(p->markers[0].get(), gun->get_component<LoadMarker>());
    EXPECT_EQ(p->markers[1].get(), crate.get_component<LoadMarker>());
    EXPECT_EQ(p->names, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(p->prefabs.size(), 3u);
    EXPECT_EQ(p->prefabs[0].get(), &enemy) << "a template is loaded once, however often named";
    EXPECT_TRUE(p->prefabs[1].unset());
    EXPECT_EQ(p->prefabs[2].get(), r.roots[3]);
    EXPECT_EQ(p->hits, 0);
    discard(r);
}

TEST_F(GoodSceneTest, ReferencesInsideATemplateStayInIt) {
    SceneLoadResult r = load("scenes/level.json");
    ASSERT_TRUE(r.ok()) << joined(r.errors);
    GameObject& enemy = *r.roots[2];
    GameObject* eye = child_named(enemy, "Eye");
    ASSERT_NE(eye, nullptr);
    // Just the root of a template carries the mark; its children do not, though they are staged
    // and cleared along with it.
    EXPECT_FALSE(eye->is_template());
    auto* p = enemy.get_component<LoadProbe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->target.get(), eye);
    EXPECT_EQ(p->marker.get(), eye->get_component<LoadMarker>());
    EXPECT_EQ(p->prefab.get(), &enemy) << "a template may name itself";
    EXPECT_EQ(p->team, Team::blue) << "an enumeration also reads from its number";
    EXPECT_EQ(enemy.tag(), "Enemy");
    discard(r);
}

TEST_F(GoodSceneTest, StartedSceneComesToLifeAndTemplatesStayInactive) {
    // This test goes the whole way through the runtime instead of stopping at staged objects, so
    // the objects become part of the running scene and need no discard.
    rt().register_scene(0, fs::path("scenes/level.json"));
    ASSERT_TRUE(rt().load_scene_now(0)) << rt().failure();

    GameObject* player = rt().find_by_name("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->active_in_hierarchy());
    EXPECT_EQ(player->get_component<LoadProbe>()->created, 1);
    EXPECT_EQ(rt().find_with_tag("Player"), player);
    ASSERT_NE(rt().find_by_name("Gun"), nullptr);
    GameObject* hud = rt().find_by_name("Hud");
    ASSERT_NE(hud, nullptr) << "objects placed under another by \"parent\" start with it";
    EXPECT_EQ(hud->parent(), player);
    // Without the second argument find_by_name passes over inactive objects; with true it finds
    // them, templates included.
    EXPECT_EQ(rt().find_by_name("Crate"), nullptr) << "inactive in the file, inactive now";
    ASSERT_NE(rt().find_by_name("Crate", true), nullptr);

    GameObject* enemy = rt().find_by_name("Enemy", true);
    ASSERT_NE(enemy, nullptr);
    EXPECT_TRUE(enemy->is_template());
    EXPECT_FALSE(enemy->active_in_hierarchy());
    EXPECT_EQ(enemy->get_component<LoadProbe>()->created, 0);

    // A copy's internal references point into the copy.
    GameObject& copy = rt().spawn(*enemy, Vec3(5, 0, 0), identity_rotation());
    EXPECT_TRUE(copy.active_in_hierarchy());
    GameObject* copy_eye = child_named(copy, "Eye");
    ASSERT_NE(copy_eye, nullptr);
    // spawn has to redirect the reference: copied as it stands, it would still point at the
    // template's Eye.
    EXPECT_EQ(copy.get_component<LoadProbe>()->target.get(), copy_eye);
}

TEST_F(SceneLoaderTest, TemplatesNamingEachOtherLoadOnce) {
    // a and b name each other, so following the links without remembering what is already loaded
    // would not end. The list also names a twice, which must not give a second copy.
    write("scenes/s.json",
          R"({"objects": [{"name": "S", "components": [{"type": "LoadProbe",
              "prefabs": ["template:a", "template:b", "template:a"]}]}]})");
    write("templates/a.json", R"({"template": {"name": "A", "components": [
              {"type": "LoadProbe", "prefab": "template:b"}]}})");
    write("templates/b.json", R"({"template": {"name": "B", "components": [
              {"type": "LoadProbe", "prefab": "template:a"}]}})");
    SceneLoadResult r = load("scenes/s.json");
    ASSERT_TRUE(r.ok()) << joined(r.errors);
    ASSERT_EQ(r.roots.size(), 3u);
    GameObject& a = *r.roots[1];
    GameObject& b = *r.roots[2];
    EXPECT_EQ(a.name(), "A");
    EXPECT_EQ(b.name(), "B");
    EXPECT_EQ(a.get_component<LoadProbe>()->prefab.get(), &b);
    EXPECT_EQ(b.get_component<LoadProbe>()->prefab.get(), &a);
    auto& prefabs = r.roots[0]->get_component<LoadProbe>()->prefabs;
    ASSERT_EQ(prefabs.size(), 3u);
    EXPECT_EQ(prefabs[0].get(), &a);
    EXPECT_EQ(prefabs[2].get(), &a);
    discard(r);
}

TEST_F(GoodSceneTest, AbsolutePathLoadsAndIsNamedRelativeToTheAssets) {
    SceneLoadResult good = load(assets() / "scenes/level.json");
    EXPECT_TRUE(good.ok()) << joined(good.errors);
    discard(good);

    write("scenes/bad.json", R"({"objects": [{"name": "A", "colour": 1}]})");
    SceneLoadResult bad = load(assets() / "scenes/bad.json");
    ASSERT_EQ(bad.errors.size(), 1u);
    EXPECT_EQ(bad.errors[0].rfind("scenes/bad.json: ", 0), 0u) << bad.errors[0];

    test::TempDir elsewhere("strikepoint-elsewhere");
    // A file outside the asset folder has no short name, so its message must carry the whole path.
    // The content [] is valid JSON but not a scene, which is enough to get one message.
    std::ofstream(elsewhere.path() / "x.json") << "[]";
    SceneLoadResult outside = load(elsewhere.path() / "x.json");
    ASSERT_EQ(outside.errors.size(), 1u);
    EXPECT_NE(outside.errors[0].find((elsewhere.path() / "x.json").generic_string()),
              std::string::npos)
        << outside.errors[0];
}

TEST_F(GoodSceneTest, TextLoadsLikeTheFileWithTemplatesFromTheAssets) {
    // The last argument is a name for messages; the objects come from the text. Template
    // references in it are still read from the asset folder, where the fixture wrote them.
    SceneLoadResult r = load_scene_text(rt(), kLevel, "scenes/level.json");
    ASSERT_TRUE(r.ok()) << joined(r.errors);
    ASSERT_EQ(r.roots.size(), 4u);
    EXPECT_EQ(r.roots[0]->name(), "Player");
    EXPECT_EQ(r.roots[2]->name(), "Enemy");
    EXPECT_TRUE(r.roots[2]->is_template());
    EXPECT_EQ(r.roots[0]->get_component<LoadProbe>()->prefab.get(), r.roots[2]);
    EXPECT_EQ(r.roots[1]->get_component<LoadMarker>()->value, 9);
    discard(r);
}

TEST_F(SceneLoaderTest, TextIsNamedAsGivenOnOneLine) {
    // The name holds a real line break. It must come out as a backslash and an n, or the message
    // would spread over two lines.
    SceneLoadResult r = load_scene_text(rt(), "{\"objects\": [\n{\"name\": 1}]}", "in\nmemory");
    ASSERT_EQ(r.errors.size(), 1u) << joined(r.errors);
    EXPECT_EQ(r.errors[0],
              "in\\nmemory: unnamed object: \"name\": expected a text, got the number 1 "
              "(at /objects/0/name)");
}

// ---- broken files ----------------------------------------------------------------------

struct BadCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    std::string name;
    std::string scene;                // scenes/bad.json
    std::vector<std::string> expect;  // fragments, all in one message
    // The exact number of messages. The fragments still describe just one of them when there are
    // more, as in the rows that expect 2, 3 or 4.
    size_t errors = 1;
    std::map<std::string, std::string> files = {};  // more files, by path under the assets
    std::vector<std::string> absent = {};           // in no message
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

std::string objects(const std::string& list) { return R"({"objects": [)" + list + "]}"; }

// Object "A" (id "a") with one LoadProbe holding `fields`, and a plain object "B".
std::string probe(const std::string& fields) {
    // The text after the type begins with a comma, so fields must not be empty, or the JSON itself
    // would be malformed. B has no components, which makes it a target that exists but holds no
    // LoadMarker.
    return objects(R"({"name": "A", "id": "a", "components": [{"type": "LoadProbe", )" + fields +
                   R"(}]}, {"name": "B"})");
}

// Object "A" (id "a") with a LoadMarker and a LoadStrict holding `fields`.
std::string strict(const std::string& fields) {
    // The LoadMarker comes first, so "marker": "a" has something to resolve to and LoadStrict sits
    // at index 1, as kStrictAt expects. With no fields the comma is left out and the JSON stays
    // valid.
    return objects(
        R"({"name": "A", "id": "a", "components": [{"type": "LoadMarker"}, {"type": "LoadStrict")" +
        (fields.empty() ? "" : ", " + fields) + "}]}");
}
// Fills in the two required fields that a case about goal or path does not care about, so they add
// no messages of their own.
constexpr const char* kStrictRest = R"("marker": "a", "spawn": "template:dummy")";

// Each level is an object whose children list holds the next: nested(2) gives L0 around L1, whose
// own list is empty. The number in the name tells at which level a message arose.
std::string nested(int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i)
        s += R"({"name": "L)" + std::to_string(i) + R"(", "children": [)";
    for (int i = 0; i < levels; ++i) s += "]}";
    return objects(s);
}

std::string deep_list(int levels) {
    return std::string(static_cast<size_t>(levels), '[') +
           std::string(static_cast<size_t>(levels), ']');
}

// Ends before the field name, so a case appends the name and the closing bracket, as in "speed)".
const std::string kFieldAt = " (at /objects/0/components/0/";
const std::string kProbeField =
    "scenes/bad.json: object \"A\" (id \"a\") > component \"LoadProbe\" > field ";
const std::string kStrictField = "object \"A\" (id \"a\") > component \"LoadStrict\" > field ";
const std::string kStrictAt = " (at /objects/0/components/1/";

// Builds the whole table. The values in a row follow BadCase in order: name, scene text,
// fragments, number of messages, extra files, and fragments that must be absent. A new row needs a
// name not used before, and it gets run by both BrokenSceneTest tests.
std::vector<BadCase> bad_cases() {
    std::vector<BadCase> c;
    // Files that are not scene data at all.
    c.push_back({"MalformedJson",
                 "{\n  \"objects\": [\n    {\"name\": \"A\",}\n  ]\n}",
                 {"scenes/bad.json:3:18: malformed JSON: ", "unexpected '}'"}});
    c.push_back({"NumberTooLargeForJson",
                 "{\"objects\": [\n{\"name\": \"A\", \"position\": [1e400, 0, 0]}]}",
                 {"scenes/bad.json:2:", "malformed JSON: number overflow", "1e400"}});
    c.push_back({"EmptyFile", "", {"scenes/bad.json: the file is empty"}});
    c.push_back({"OnlyWhitespace", " \n\t\n ", {"scenes/bad.json: the file is empty"}});
    // The literal is split after \x7f, because a hex escape takes in all hex digits that follow
    // and E is one. The length 12 keeps the bytes after the first NUL, which is byte 8 and so
    // gives column 8.
    c.push_back({"BinaryGarbageWithNul",
                 std::string("\x7f"
                             "ELF\x02\x01\x01\0\0\0\xff\xfe",
                             12),
                 {"scenes/bad.json:1:8: the file holds a NUL byte"}});
    // {"objects": []} takes 15 bytes, so the NUL is at column 16. The text before it would load by
    // itself, which shows that a NUL is not taken as the end of the file.
    c.push_back({"NulAfterGoodJson",
                 std::string("{\"objects\": []}\0{}", 18),
                 {"scenes/bad.json:1:16: the file holds a NUL byte"}});
    c.push_back({"BinaryGarbage", "\xff\xfe\x01garbage", {"scenes/bad.json:1:1: malformed JSON"}});
    // 100000 levels are far beyond the limit of 512; the depth is reported as a problem instead of
    // being followed down.
    c.push_back({"JsonNestsTooDeep",
                 probe(R"("names": )" + deep_list(100000)),
                 {"scenes/bad.json:1:", "nest deeper than 512 levels"}});
    c.push_back({"DuplicateKey",
                 objects(R"({"name": "A", "name": "B"})"),
                 {"scenes/bad.json: the key \"name\" is given twice (at /objects/0/name)"}});

    // The file's shape.
    c.push_back({"NotAnObject",
                 "[1, 2]",
                 {"scenes/bad.json: expected an object with \"objects\", got a list"}});
    c.push_back({"ObjectsMissing",
                 R"({"things": []})",
                 {"scenes/bad.json: expected an object with \"objects\", got an object without it"},
                 2});
    c.push_back({"UnknownTopLevelKey",
                 R"({"objects": [], "version": 2})",
                 {"scenes/bad.json: unknown key \"version\" (at /version)"}});
    c.push_back({"ObjectsNotAList",
                 R"({"objects": {"name": "A"}})",
                 {"\"objects\": expected a list of objects, got an object (at /objects)"}});
    c.push_back({"EntryNotAnObject",
                 objects("5"),
                 {"scenes/bad.json: expected an object, got the number 5 (at /objects/0)"}});

    // Object keys.
    c.push_back({"MissingName",
                 objects(R"({"id": "x"})"),
                 {"scenes/bad.json: unnamed object (id \"x\"): needs a \"name\" (at /objects/0)"}});
    c.push_back(
        {"NameNotText",
         objects(R"({"name": 7})"),
         {"unnamed object: \"name\": expected a text, got the number 7 (at /objects/0/name)"}});
    c.push_back({"UnknownObjectKey",
                 objects(R"({"name": "A", "colour": "red"})"),
                 {"scenes/bad.json: object \"A\": unknown key \"colour\" (at /objects/0/colour)"}});
    c.push_back({"IdNotText",
                 objects(R"({"name": "A", "id": 3})"),
                 {"object \"A\": \"id\": expected a non-empty text, got the number 3"}});
    c.push_back({"DuplicateId",
                 objects(R"({"name": "A", "id": "x"}, {"name": "B", "id": "x"})"),
                 {"object \"B\" (id \"x\"): the id \"x\" is already used at /objects/0",
                  "(at /objects/1/id)"}});
    c.push_back({"TagNotText",
                 objects(R"({"name": "A", "tag": 1})"),
                 {"object \"A\": \"tag\": expected a non-empty text, got the number 1 (at "
                  "/objects/0/tag)"}});
    c.push_back({"LayerOutOfRange",
                 objects(R"({"name": "A", "layer": 32})"),
                 {"object \"A\": \"layer\": expected a layer from 0 to 31, got the number 32"}});
    c.push_back({"LayerNotWhole",
                 objects(R"({"name": "A", "layer": 1.5})"),
                 {"\"layer\": expected a whole number, got the number 1.5 (at /objects/0/layer)"}});
    c.push_back({"ActiveNotBool",
                 objects(R"({"name": "A", "active": "yes"})"),
                 {"\"active\": expected true or false, got a text \"yes\""}});
    c.push_back({"PositionTooShort",
                 objects(R"({"name": "A", "position": [1, 2]})"),
                 {"\"position\": expected a vector [x, y, z], got a list of 2 entries"}});
    // Entries count from 0, so the text in second place is entry 1.
    c.push_back({"RotationNotNumbers",
                 objects(R"({"name": "A", "rotation": [0, "x", 0]})"),
                 {"\"rotation\": entry 1: expected a number, got a text \"x\""}});
    c.push_back({"ScaleNotList",
                 objects(R"({"name": "A", "scale": "big"})"),
                 {"\"scale\": expected a vector [x, y, z], got a text \"big\""}});
    c.push_back({"ChildrenNotList",
                 objects(R"({"name": "A", "children": {}})"),
                 {"object \"A\": \"children\": expected a list of objects, got an object"}});
    c.push_back({"ChildNotAnObject",
                 objects(R"({"name": "A", "children": [null]})"),
                 {"expected an object, got null (at /objects/0/children/0)"}});
    // The objects run from L0 to L99. L63 is the 64th level, so its children are the first ones
    // refused, and one message covers all the deeper ones.
    c.push_back({"NestingTooDeep",
                 nested(100),
                 {"object \"L63\": \"children\": objects nest deeper than 64 levels"}});
    c.push_back({"NulInNameIsEscaped",
                 objects(R"({"name": "a\u0000b\nc", "colour": 1})"),
                 {"object \"a\\x00b\\nc\": unknown key \"colour\""}});

    // Components.
    c.push_back({"UnknownComponentType",
                 objects(R"({"name": "A", "components": [{"type": "Rocket"}]})"),
                 {"scenes/bad.json: object \"A\": unknown component type \"Rocket\" "
                  "(at /objects/0/components/0/type)"},
                 1,
                 {},
                 {"LoadProbe", "LoadMarker"}});
    c.push_back({"ComponentWithoutType",
                 objects(R"({"name": "A", "components": [{"speed": 1}]})"),
                 {"object \"A\": the component needs a \"type\" (at /objects/0/components/0)"}});
    c.push_back({"ComponentTypeNotText",
                 objects(R"({"name": "A", "components": [{"type": 1}]})"),
                 {"\"type\": expected a text, got the number 1"}});
    c.push_back({"ComponentsNotList",
                 objects(R"({"name": "A", "components": {"type": "LoadMarker"}})"),
                 {"object \"A\": \"components\": expected a list of components, got an object"}});
    c.push_back({"ComponentNotAnObject",
                 objects(R"({"name": "A", "components": ["LoadMarker"]})"),
                 {"expected a component {\"type\": ...}, got a text \"LoadMarker\""}});
    c.push_back(
        {"EnabledNotBool",
         probe(R"("enabled": 1)"),
         {"component \"LoadProbe\": \"enabled\": expected true or false, got the number 1"}});
    c.push_back(
        {"UnknownField",
         probe(R"("sped": 1)"),
         {"scenes/bad.json: object \"A\" (id \"a\") > component \"LoadProbe\": unknown field "
          "\"sped\" (at /objects/0/components/0/sped)"}});
    c.push_back(
        {"CodeOnlyField",
         probe(R"("hits": 3)"),
         {kProbeField + "\"hits\": is set by the game, not by scene data" + kFieldAt + "hits)"}});

    // Every kind of field, given the wrong thing.
    struct Wrong {
        const char* name;
        const char* field;
        std::string value;
        const char* problem;
    };
    // The whole-number rows sit just past both ends of int32_t: 2147483648 and -2147483649. 1.5
    // fails for its fraction, while 1e300 fails for its size. DeepValueWithinLimits nests 300
    // levels, fewer than the 512 that parsing allows, so it is the field that refuses it.
    const Wrong wrong[] = {
        {"BoolGivenText", "flag", R"("yes")", "expected true or false, got a text \"yes\""},
        {"IntGivenText", "count", R"("3")", "expected a whole number, got a text \"3\""},
        {"IntGivenFraction", "count", "1.5", "expected a whole number, got the number 1.5"},
        {"IntTooLarge", "count", "2147483648",
         "expected a whole number from -2147483648 to 2147483647, got the number 2147483648"},
        {"IntTooSmall", "count", "-2147483649",
         "expected a whole number from -2147483648 to 2147483647, got the number -2147483649"},
        {"IntHuge", "count", "1e300",
         "expected a whole number from -2147483648 to 2147483647, got the number 1e+300"},
        {"FloatGivenText", "speed", R"("fast")", "expected a number, got a text \"fast\""},
        {"FloatOutOfRange", "speed", "1e39", "expected a number from -3.4e38 to 3.4e38"},
        {"FloatGivenNull", "speed", "null", "expected a number, got null"},
        {"TextGivenNumber", "label", "5", "expected a text, got the number 5"},
        {"VectorTooShort", "offset", "[1, 2]",
         "expected a vector [x, y, z], got a list of 2 entries"},
        {"VectorGivenObject", "offset", R"({"x": 1})",
         "expected a vector [x, y, z], got an object"},
        {"VectorEntryTooLarge", "offset", "[0, 0, -1e39]", "entry 2: expected a number from"},
        {"RotationGivenText", "turn", R"("north")",
         "expected a rotation [x, y, z] in degrees, got a text \"north\""},
        {"EnumUnknownName", "team", R"("green")",
         "expected one of \"red\" \"blue\", got a text \"green\""},
        {"EnumUnknownNumber", "team", "3", "expected one of \"red\" \"blue\", got the number 3"},
        {"ObjRefGivenNumber", "target", "5", "expected an object reference"},
        {"TemplateRefWithoutPrefix", "prefab", R"("dummy")",
         "expected a template reference \"template:NAME\""},
        {"ComponentRefToObjectWithoutIt", "marker", R"("B")",
         "object 'B' has no LoadMarker component"},
        {"ComponentRefGivenList", "marker", "[]",
         "expected a reference to an object with a LoadMarker component"},
        {"ListGivenText", "counts", R"("1,2")", "expected a list of a whole number, got a text"},
        {"ListEntryWrong", "counts", R"([1, "x"])",
         "entry 1: expected a whole number, got a text \"x\""},
        {"ObjRefListEntryDangling", "waypoints", R"(["B", "ghost"])",
         "entry 1: no object with id or name 'ghost' in scenes/bad.json"},
        {"ComponentRefListEntryWrong", "markers", R"(["B"])",
         "entry 0: object 'B' has no LoadMarker"},
        {"TemplateRefListEntryMissing", "prefabs", R"(["template:dummy", "template:nope"])",
         "entry 1: no template 'nope' (templates/nope.json does not exist)"},
        {"DeepValueWithinLimits", "names", deep_list(300), "entry 0: expected a text, got a list"},
    };
    // Two fragments per row: file, object, component, field and problem in the first, the JSON
    // pointer in the second. They stand apart because a row's problem may be cut short, as with
    // "entry 2: expected a number from".
    for (const Wrong& w : wrong) {
        c.push_back(
            {w.name,
             probe(std::string("\"") + w.field + "\": " + w.value),
             {kProbeField + "\"" + w.field + "\": " + w.problem, kFieldAt + w.field + ")"}});
    }

    // References.
    c.push_back({"DanglingReference",
                 probe(R"("target": "ghost")"),
                 {kProbeField + "\"target\": no object with id or name 'ghost' in scenes/bad.json" +
                  kFieldAt + "target)"}});
    // Two objects share the name and neither has an id, so there is no way to choose; the count of
    // 2 goes into the message.
    c.push_back({"AmbiguousName",
                 objects(R"({"name": "Twin"}, {"name": "Twin"}, {"name": "A", "components": [
                     {"type": "LoadProbe", "target": "Twin"}]})"),
                 {"object \"A\" > component \"LoadProbe\" > field \"target\": the name 'Twin' is "
                  "shared by 2 objects in scenes/bad.json"}});
    c.push_back({"RequiredRefNull",
                 strict(R"("goal": null, "path": ["a", "a"], )" + std::string(kStrictRest)),
                 {kStrictField + "\"goal\": is required but not set" + kStrictAt + "goal)"}});
    // A dangling name must not also be reported as required but not set; one mistake gives one
    // message.
    c.push_back({"RequiredRefDanglingIsOneProblem",
                 strict(R"("goal": "ghost", "path": ["a", "a"], )" + std::string(kStrictRest)),
                 {kStrictField + "\"goal\": no object with id or name 'ghost'"}});
    // With the key absent there is no value to point at, so the pointer ends at the component
    // instead of the field.
    c.push_back(
        {"RequiredRefAbsent",
         strict(R"("path": ["a", "a"], )" + std::string(kStrictRest)),
         {kStrictField + "\"goal\": is required but not set (at /objects/0/components/1)"}});
    c.push_back({"RequiredComponentRefAbsent",
                 strict(R"("goal": "a", "path": ["a", "a"], "spawn": "template:dummy")"),
                 {kStrictField + "\"marker\": is required but not set"}});
    c.push_back({"RequiredTemplateRefAbsent",
                 strict(R"("goal": "a", "path": ["a", "a"], "marker": "a")"),
                 {kStrictField + "\"spawn\": is required but not set"}});
    c.push_back({"ListTooShort",
                 strict(R"("goal": "a", "path": ["a"], )" + std::string(kStrictRest)),
                 {kStrictField +
                  "\"path\": needs at least 2 entries, has 1 (at /objects/0/components/1/path)"}});
    c.push_back({"RequiredListEntryNull",
                 strict(R"("goal": "a", "path": ["a", null], )" + std::string(kStrictRest)),
                 {kStrictField + "\"path\": entry 1 is required but not set"}});
    // One message for goal, path, marker and spawn each, so 4. For path the length is what gets
    // reported.
    c.push_back(
        {"EveryRequiredFieldAbsent", strict(""), {kStrictField + "\"path\": needs at least 2"}, 4});

    // Numbers with a range: one problem each, naming the range and the value.
    const struct {
        const char* name;
        const char* field;
        const char* value;
        const char* problem;
    } out_of_range[] = {
        {"WholeNumberBelowItsRange", "amount", "-1", "must be from 0 to 100, is -1"},
        {"WholeNumberAboveItsRange", "amount", "101", "must be from 0 to 100, is 101"},
        {"WholeNumberFarAboveItsRange", "amount", "2000000000",
         "must be from 0 to 100, is 2000000000"},
        {"NumberBelowItsRange", "spacing", "0.1", "must be from 0.5 to 2.5, is 0.1"},
        {"NumberAboveItsRange", "spacing", "2.75", "must be from 0.5 to 2.5, is 2.75"},
    };
    // The value must appear as it was written. 0.1 is not exact as a float, and widened to double
    // with more digits it would read 0.100000001; the message has to say 0.1.
    for (const auto& r : out_of_range) {
        c.push_back(
            {r.name,
             objects(std::string(R"({"name": "A", "components": [{"type": "LoadRanged", ")") +
                     r.field + "\": " + r.value + "}]}"),
             {std::string("scenes/bad.json: object \"A\" > component \"LoadRanged\" > "
                          "field \"") +
              r.field + "\": " + r.problem + kFieldAt + r.field + ")"}});
    }

    // Parents.
    c.push_back({"UnknownParent",
                 objects(R"({"name": "A", "parent": "nobody"})"),
                 {"object \"A\": \"parent\": no top-level object with id or name 'nobody' in "
                  "scenes/bad.json (at /objects/0/parent)"}});
    // c exists, but as a child of A, so the message differs from the one for an unknown name.
    c.push_back(
        {"ParentNotTopLevel",
         objects(
             R"({"name": "A", "children": [{"name": "C", "id": "c"}]}, {"name": "B", "parent": "c"})"),
         {"object \"B\": \"parent\": 'c' is not a top-level object"}});
    c.push_back({"ParentOnChild",
                 objects(R"({"name": "A", "id": "a", "children": [{"name": "C", "parent": "a"}]})"),
                 {"object \"C\": \"parent\": only top-level objects name a parent",
                  "(at /objects/0/children/0/parent)"}});
    c.push_back({"OwnParent",
                 objects(R"({"name": "A", "id": "a", "parent": "a"})"),
                 {"object \"A\" (id \"a\"): \"parent\": an object cannot be its own parent"}});
    c.push_back({"ParentNotText",
                 objects(R"({"name": "A", "parent": 1})"),
                 {"\"parent\": expected the id of a top-level object, got the number 1"}});
    // Following "parent" from A gives c, then b, then a again, which is the order in the message.
    // The three objects share a single message, and D, which hangs from the loop without being in
    // it, adds none.
    c.push_back(
        {"ParentLoop",
         objects(
             R"({"name": "A", "id": "a", "parent": "c"}, {"name": "B", "id": "b", "parent": "a"},
                            {"name": "C", "id": "c", "parent": "b"}, {"name": "D", "parent": "a"})"),
         {"object \"A\" (id \"a\"): \"parent\" links form a loop: A > C > B > A",
          "(at /objects/0/parent)"}});

    // Templates.
    c.push_back(
        {"TemplateMissing",
         probe(R"("prefab": "template:ghost")"),
         {kProbeField + "\"prefab\": no template 'ghost' (templates/ghost.json does not exist)"}});
    int refused = 0;
    // The name becomes part of a path below templates. Among the refused are steps of one or two
    // dots, a leading, trailing or double slash, spaces and letters outside ASCII. A single slash
    // between steps is taken, as weapons/rifle shows.
    for (const char* name : {"../scenes/bad", "a/../../secret", "/etc/passwd", "sp ace", "", "..",
                             "a/./b", "a//b", "a/", "caf\u00e9"}) {
        c.push_back({"TemplateNameRefused" + std::to_string(refused++),
                     probe(std::string(R"("prefab": "template:)") + name + "\""),
                     {kProbeField + "\"prefab\": template name '" + name + "' is not allowed"}});
    }
    // A problem in a template is told with the template's own file name and a pointer from that
    // file's root. The scene's reference to it adds no message, hence a count of 1.
    c.push_back(
        {"ErrorInsideTemplate",
         probe(R"("prefab": "template:broken")"),
         {"templates/broken.json: object \"Enemy\" > component \"LoadProbe\": unknown field "
          "\"nope\" (at /template/components/0/nope)"},
         1,
         {{"templates/broken.json",
           R"({"template": {"name": "Enemy", "components": [{"type": "LoadProbe", "nope": 1}]}})"}}});
    c.push_back({"MalformedTemplate",
                 probe(R"("prefab": "template:broken")"),
                 {"templates/broken.json:1:2: malformed JSON"},
                 2,
                 {{"templates/broken.json", "{"}}});
    c.push_back(
        {"TemplateNotATemplate",
         probe(R"("prefab": "template:broken")"),
         {"templates/broken.json: expected an object with \"template\", got an object without it"},
         3,
         {{"templates/broken.json", R"({"objects": []})"}}});
    // The scene has an object A, but a template's references are looked up in its own file, so the
    // name is not found.
    c.push_back(
        {"TemplateRefersOutsideItself",
         probe(R"("prefab": "template:t")"),
         {"templates/t.json: object \"T\" > component \"LoadProbe\" > field \"target\": no object "
          "with id or name 'A' in templates/t.json"},
         1,
         {{"templates/t.json",
           R"({"template": {"name": "T", "components": [{"type": "LoadProbe", "target": "A"}]}})"}}});
    c.push_back(
        {"TemplateNamedInATemplateMissing",
         probe(R"("prefab": "template:t")"),
         {"templates/t.json: object \"T\" > component \"LoadProbe\" > field \"prefab\": no "
          "template 'gone'"},
         1,
         {{"templates/t.json",
           R"({"template": {"name": "T", "components": [{"type": "LoadProbe", "prefab": "template:gone"}]}})"}}});
    return c;
}

class BrokenSceneTest : public SceneLoaderTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BrokenSceneTest, IsReportedAndLeavesNothing) {
    const BadCase& c = GetParam();
    for (const auto& [path, text] : c.files) write(path, text);
    write("scenes/bad.json", c.scene);
    // Plays the part of a running scene: cleaning up after a failed load must leave this object in
    // place, active, and the sole root.
    GameObject& bystander = rt().create_object("Bystander");
    const size_t before = rt().object_count();

    SceneLoadResult r = load("scenes/bad.json");

    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.roots.empty());
    EXPECT_EQ(rt().object_count(), before) << "every staged object is gone";
    ASSERT_EQ(rt().roots().size(), 1u);
    EXPECT_EQ(rt().roots()[0], &bystander);
    EXPECT_TRUE(bystander.active_in_hierarchy());

    EXPECT_EQ(r.errors.size(), c.errors) << joined(r.errors);
    bool found = false;
    for (const std::string& e : r.errors) {
        bool all = true;
        for (const std::string& f : c.expect) all = all && e.find(f) != std::string::npos;
        found = found || all;
        EXPECT_EQ(e.find('\n'), std::string::npos) << "one line per problem: " << e;
        EXPECT_EQ(e.find('\0'), std::string::npos) << e;
        // dump throws on text that is not valid UTF-8. Rows such as BinaryGarbage feed in bytes
        // like 0xff, which must not get into a message raw.
        EXPECT_NO_THROW((void)json(e).dump()) << "valid UTF-8: " << e;
        for (const std::string& a : c.absent) EXPECT_EQ(e.find(a), std::string::npos) << e;
    }
    EXPECT_TRUE(found) << "no message holds all of:\n"
                       <<
        [&] {
            std::string s;
            for (const auto& f : c.expect) s += "  " + f + "\n";
            return s;
        }() << "messages:\n"
                       << joined(r.errors);
}

// Scene data given as text is checked exactly like the same data in a file.
TEST_P(BrokenSceneTest, TextGetsTheSameReportAsTheFile) {
    const BadCase& c = GetParam();
    for (const auto& [path, text] : c.files) write(path, text);
    write("scenes/bad.json", c.scene);
    const size_t before = rt().object_count();

    SceneLoadResult from_file = load("scenes/bad.json");
    // The name passed in equals the relative path of the file. Messages begin with it, so the two
    // lists can be compared word for word, order included.
    SceneLoadResult from_text = load_scene_text(rt(), c.scene, "scenes/bad.json");

    EXPECT_FALSE(from_text.ok());
    EXPECT_TRUE(from_text.roots.empty());
    EXPECT_EQ(from_text.errors, from_file.errors);
    EXPECT_EQ(rt().object_count(), before);
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenSceneTest, ::testing::ValuesIn(bad_cases()),
                         [](const ::testing::TestParamInfo<BadCase>& info) {
                             return info.param.name;
                         });

TEST_F(SceneLoaderTest, MessageNamesFileObjectComponentFieldAndPosition) {
    // Player is third in the list, so the pointer begins with /objects/2. The whole message is
    // compared, which fixes its wording and the order of its parts.
    write("scenes/menu.json",
          R"({"objects": [{"name": "Menu"}, {"name": "Camera"}, {"name": "Player",
        "components": [{"type": "LoadProbe", "speed": "fast"}]}]})");
    SceneLoadResult r = load("scenes/menu.json");
    ASSERT_EQ(r.errors.size(), 1u) << joined(r.errors);
    EXPECT_EQ(r.errors[0],
              "scenes/menu.json: object \"Player\" > component \"LoadProbe\" > field \"speed\": "
              "expected a number, got a text \"fast\" (at /objects/2/components/0/speed)");
}

TEST_F(SceneLoaderTest, EveryProblemInAFileIsReportedOnce) {
    // Seven problems over two objects. The template and the "path" entries are valid, and
    // "marker": null counts as not set, just as the absent "goal" does.
    write("scenes/many.json", R"({"objects": [
        {"name": "A", "colour": 1, "components": [
            {"type": "LoadProbe", "speed": "fast", "target": "ghost"},
            {"type": "Rocket"},
            {"type": "LoadStrict", "path": ["A", "A"], "marker": null, "spawn": "template:dummy"}]},
        {"name": "B", "layer": 40, "parent": "A"}
    ]})");
    const size_t before = rt().object_count();
    SceneLoadResult r = load("scenes/many.json");
    // The messages follow stages and not file order: the keys of both objects come before the
    // component types, and Rocket at index 1 comes before the speed field at index 0.
    const std::vector<std::string> expected = {
        "object \"A\": unknown key \"colour\"",
        "object \"B\": \"layer\": expected a layer from 0 to 31",
        "object \"A\": unknown component type \"Rocket\"",
        "field \"speed\": expected a number",
        "field \"target\": no object with id or name 'ghost'",
        "component \"LoadStrict\" > field \"goal\": is required but not set",
        "component \"LoadStrict\" > field \"marker\": is required but not set",
    };
    ASSERT_EQ(r.errors.size(), expected.size()) << joined(r.errors);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(r.errors[i].find(expected[i]), std::string::npos)
            << "message " << i << ": " << r.errors[i];
    EXPECT_EQ(rt().object_count(), before);
}

TEST_F(SceneLoaderTest, NumbersAtTheEndsOfTheirRangeAreTaken) {
    // The first two rows are the exact ends of both ranges. to_string writes six decimals, which
    // is enough for 0.5, 2.5 and 1.25 to come back unchanged.
    const struct {
        int32_t amount;
        float spacing;
    } cases[] = {{0, 0.5f}, {100, 2.5f}, {37, 1.25f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.amount) + " " + std::to_string(c.spacing));
        write("scenes/ranged.json",
              objects(R"({"name": "A", "components": [{"type": "LoadRanged", "amount": )" +
                      std::to_string(c.amount) + R"(, "spacing": )" + std::to_string(c.spacing) +
                      "}]}"));
        SceneLoadResult r = load("scenes/ranged.json");
        ASSERT_TRUE(r.ok()) << joined(r.errors);
        ASSERT_EQ(r.roots.size(), 1u);
        const LoadRanged* ranged = r.roots[0]->get_component<LoadRanged>();
        ASSERT_NE(ranged, nullptr);
        EXPECT_EQ(ranged->amount, c.amount);
        EXPECT_FLOAT_EQ(ranged->spacing, c.spacing);
        discard(r);
    }
}

TEST_F(SceneLoaderTest, MissingFileOrFolderIsOneError) {
    fs::create_directories(assets() / "scenes/folder.json");
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"scenes/none.json", "scenes/none.json: the file does not exist"},
        {"scenes/folder.json", "scenes/folder.json: is a folder, not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        SceneLoadResult r = load(c.file);
        ASSERT_EQ(r.errors.size(), 1u) << joined(r.errors);
        EXPECT_EQ(r.errors[0], c.message);
        EXPECT_TRUE(r.roots.empty());
    }
}

TEST_F(SceneLoaderTest, LongTextInDataIsShortenedInMessages) {
    // The name is valid, so the sole problem is the unknown key; the limit of 300 bytes must come
    // from shortening the name. Its start is kept and closed by three dots, and the problem after
    // it stays readable.
    std::string name(100000, 'x');
    write("scenes/long.json", objects(R"({"name": ")" + name + R"(", "colour": 1})"));
    SceneLoadResult r = load("scenes/long.json");
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_LT(r.errors[0].size(), 300u);
    EXPECT_NE(r.errors[0].find("xxx...\": unknown key \"colour\""), std::string::npos)
        << r.errors[0];
}

TEST_F(SceneLoaderTest, FailedStartKeepsTheRunningSceneAndLogsEachProblem) {
    write("scenes/good.json", R"({"objects": [{"name": "Hello"}]})");
    write("scenes/bad.json", R"({"objects": [{"name": "Oops", "colour": 1, "layer": -1}]})");
    rt().register_scene(0, fs::path("scenes/good.json"));
    rt().register_scene(1, fs::path("scenes/bad.json"));
    ASSERT_TRUE(rt().load_scene_now(0)) << rt().failure();
    const size_t objects_before = rt().object_count();

    LogCapture log;
    EXPECT_FALSE(rt().load_scene_now(1));
    EXPECT_TRUE(log.contains("unknown key \"colour\"", LogLevel::error)) << log.joined();
    EXPECT_TRUE(log.contains("expected a layer from 0 to 31", LogLevel::error)) << log.joined();
    // The old scene must not be torn down before the new one has loaded, or Hello would be gone
    // here.
    EXPECT_NE(rt().find_by_name("Hello"), nullptr);
    EXPECT_EQ(rt().object_count(), objects_before);
}

// Every prefix of a good file, and the file with single bytes replaced: the loader either
// builds it or reports errors and leaves nothing behind; it never crashes.
TEST_F(GoodSceneTest, DamagedCopiesOfAGoodFileNeverCrash) {
    const std::string good = kLevel;
    const size_t before = rt().object_count();
    // Writes a text, loads it and checks that the outcome is one of two: roots without errors, or
    // errors without roots. Either way the object count must return to where it began. The result
    // tells the caller which it was.
    auto try_load = [&](const std::string& text) {
        write("scenes/damaged.json", text);
        SceneLoadResult r = load("scenes/damaged.json");
        if (r.ok()) {
            EXPECT_FALSE(r.roots.empty());
            discard(r);
        } else {
            EXPECT_TRUE(r.roots.empty());
        }
        EXPECT_EQ(rt().object_count(), before);
        return r.ok();
    };
    int loaded = 0;
    for (size_t n = 0; n < good.size(); n += 3) loaded += try_load(good.substr(0, n));
    EXPECT_EQ(loaded, 0) << "no proper prefix is a whole file";
    const char replacements[] = {'"', ']', '{', '0', '\0'};
    for (size_t i = 0; i < good.size(); i += 5) {
        std::string damaged = good;
        damaged[i] = replacements[i % sizeof replacements];
        try_load(damaged);
    }
    // The undamaged text still loads after all the failures, so none of them left the runtime in a
    // bad state.
    EXPECT_TRUE(try_load(good));
}

// ---- field codecs ----------------------------------------------------------------------

TEST(FieldCodecTest, WholeNumbers) {
    // 3.0 is taken although it is stored as a floating number, because it is whole;
    // 18446744073709551615 must be refused instead of wrapping round to -1.
    const struct {
        json value;
        bool ok;
        int32_t result;
    } cases[] = {
        {0, true, 0},
        {-2147483648LL, true, INT32_MIN},
        {2147483647, true, INT32_MAX},
        {2147483648LL, false, 0},
        {-2147483649LL, false, 0},
        {18446744073709551615ULL, false, 0},
        {3.0, true, 3},
        {-1.5, false, 0},
        {1e20, false, 0},
        {"3", false, 0},
        {true, false, 0},
        {nullptr, false, 0},
        {json::array({1}), false, 0},
    };
    test::NoRefs r;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        // 77 is none of the expected results, so a field that was touched by mistake shows up.
        int32_t v = 77;
        std::string err;
        EXPECT_EQ(FieldCodec<int32_t>::load(v, c.value, r, err), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.result);
            EXPECT_TRUE(err.empty());
        } else {
            EXPECT_EQ(v, 77) << "a refused value leaves the field alone";
            EXPECT_NE(err.find("expected a whole number"), std::string::npos) << err;
        }
    }
}

TEST(FieldCodecTest, Numbers) {
    // 3.4e38 still fits a float and 3.5e38 does not, the greatest being about 3.4028e38. The
    // largest unsigned 64-bit number has no exact float and is taken as the nearest one. Infinity
    // and NaN are refused, although a double can hold them.
    const struct {
        json value;
        bool ok;
        float result;
    } cases[] = {
        {6.5, true, 6.5f},
        {-3, true, -3.f},
        {18446744073709551615ULL, true, 1.8446744e19f},
        {3.4e38, true, 3.4e38f},
        {3.5e38, false, 0},
        {-1e300, false, 0},
        {std::numeric_limits<double>::infinity(), false, 0},
        {std::numeric_limits<double>::quiet_NaN(), false, 0},
        {"6.5", false, 0},
        {false, false, 0},
    };
    test::NoRefs r;
    for (const auto& c : cases) {
        // dump would write infinity and NaN as null, so describe_json names the case instead.
        SCOPED_TRACE(describe_json(c.value));
        float v = 77.f;
        std::string err;
        EXPECT_EQ(FieldCodec<float>::load(v, c.value, r, err), c.ok) << err;
        EXPECT_FLOAT_EQ(v, c.ok ? c.result : 77.f);
        if (!c.ok) {
            EXPECT_NE(err.find("expected a number"), std::string::npos) << err;
        }
    }
}

TEST(FieldCodecTest, VectorsRotationsAndText) {
    test::NoRefs r;
    std::string err;
    Vec3 v(0.f);
    EXPECT_TRUE(FieldCodec<Vec3>::load(v, json::parse("[1, -2.5, 3]"), r, err)) << err;
    EXPECT_EQ(v, Vec3(1, -2.5f, 3));
    EXPECT_FALSE(FieldCodec<Vec3>::load(v, json::parse("[1, 2, 3, 4]"), r, err));
    EXPECT_EQ(err, "expected a vector [x, y, z], got a list of 4 entries");
    // err still holds the last refusal and is not cleared, so the codec has to replace the old
    // text, not add to it.
    EXPECT_FALSE(FieldCodec<Vec3>::load(v, json::array(), r, err));
    EXPECT_EQ(err, "expected a vector [x, y, z], got an empty list");
    // Two refusals have passed since the good load, and the vector still holds the values from it.
    EXPECT_EQ(v, Vec3(1, -2.5f, 3));

    Quat q = identity_rotation();
    EXPECT_TRUE(FieldCodec<Quat>::load(q, json::parse("[10, 20, 30]"), r, err)) << err;
    expect_same_rotation(q, euler(10, 20, 30));

    std::string s;
    EXPECT_TRUE(FieldCodec<std::string>::load(s, json("a\u00e9b"), r, err));
    EXPECT_EQ(s, "a\u00e9b");
    bool b = false;
    EXPECT_TRUE(FieldCodec<bool>::load(b, json(true), r, err));
    EXPECT_TRUE(b);
}

TEST(FieldCodecTest, ReferencesTakeNullAsUnsetAndReportTheResolversError) {
    test::NoRefs r;
    std::string err;
    // Starts out set, so that unset() below shows that null cleared it and did not merely leave it
    // alone.
    ObjRef o = ObjRef::from_raw(1, 1);
    EXPECT_TRUE(FieldCodec<ObjRef>::load(o, json(nullptr), r, err));
    EXPECT_TRUE(o.unset());
    EXPECT_FALSE(FieldCodec<ObjRef>::load(o, json("x"), r, err));
    EXPECT_EQ(err, "no objects here");

    TemplateRef t{ObjRef::from_raw(1, 1)};
    EXPECT_TRUE(FieldCodec<TemplateRef>::load(t, json(nullptr), r, err));
    EXPECT_TRUE(t.unset());
    EXPECT_FALSE(FieldCodec<TemplateRef>::load(t, json("template:x"), r, err));
    EXPECT_EQ(err, "no templates here");

    Ref<LoadMarker> m;
    EXPECT_TRUE(FieldCodec<Ref<LoadMarker>>::load(m, json(nullptr), r, err));
    EXPECT_TRUE(m.unset());
    EXPECT_FALSE(FieldCodec<Ref<LoadMarker>>::load(m, json("x"), r, err));
    EXPECT_EQ(err, "no objects here");
}

TEST(FieldCodecTest, DescribeJson) {
    const struct {
        json value;
        const char* text;
    } cases[] = {
        {nullptr, "null"},
        {true, "true"},
        {false, "false"},
        {3, "the number 3"},
        {-4, "the number -4"},
        {18446744073709551615ULL, "the number 18446744073709551615"},
        {3.5, "the number 3.5"},
        {1e300, "the number 1e+300"},
        {"abc", "a text \"abc\""},
        {"a\"b\nc", "a text \"a\\\"b\\nc\""},
        {json::array(), "an empty list"},
        {json::array({1, 2}), "a list"},
        {json::object(), "an object"},
    };
    for (const auto& c : cases) EXPECT_EQ(describe_json(c.value), c.text);
}

// ---- the type registry -----------------------------------------------------------------

TEST(TypeRegistryTest, FindsTypesByNameAndTypeOnce) {
    register_types();
    TypeRegistry& reg = TypeRegistry::global();
    const TypeInfo* probe = reg.find("LoadProbe");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->type, std::type_index(typeid(LoadProbe)));
    EXPECT_EQ(reg.find(std::type_index(typeid(LoadProbe))), probe);
    EXPECT_EQ(type_info_for(typeid(LoadProbe)), probe);
    // The type is already known, so add returns its entry and drops the new name; the next line
    // checks that the name leads nowhere.
    EXPECT_EQ(&reg.add<LoadProbe>("AnotherName"), probe) << "registered once";
    EXPECT_EQ(reg.find("AnotherName"), nullptr);
    EXPECT_EQ(reg.find("NoSuchType"), nullptr);
    EXPECT_EQ(reg.find(std::type_index(typeid(Unregistered))), nullptr);

    std::vector<std::string> names = reg.names();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // Other types may be registered in the same process, so the list is searched instead of
    // compared as a whole.
    for (const char* n : {"LoadMarker", "LoadProbe", "LoadStrict"})
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;

    EXPECT_EQ(component_type_name(typeid(LoadMarker)), "LoadMarker");
    // The text of typeid differs between compilers, so just the part that they share is looked
    // for.
    EXPECT_NE(component_type_name(typeid(Unregistered)).find("Unregistered"), std::string::npos);
}

TEST(TypeRegistryTest, ANameTakenByAnotherTypeKeepsItsFirstOwner) {
    register_types();
    LogCapture log;
    // The name stays with LoadMarker, but the new type still gets an entry that can be found by
    // type. Were the name handed over, a scene with a LoadMarker would build the wrong component.
    TypeInfo& impostor = TypeRegistry::global().add<LoadImpostor>("LoadMarker");
    EXPECT_EQ(TypeRegistry::global().find("LoadMarker")->type, std::type_index(typeid(LoadMarker)));
    EXPECT_EQ(TypeRegistry::global().find(std::type_index(typeid(LoadImpostor))), &impostor);
    EXPECT_TRUE(log.contains("already taken", LogLevel::error)) << log.joined();
}

TEST(TypeRegistryTest, FieldAndHandlerTables) {
    register_types();
    const TypeInfo* probe = TypeRegistry::global().find("LoadProbe");
    ASSERT_NE(probe, nullptr);
    ASSERT_NE(probe->field("speed"), nullptr);
    EXPECT_EQ(probe->field("speed")->type_name, "a number");
    EXPECT_EQ(probe->field("marker")->type_name,
              "a reference to an object with a LoadMarker component");
    EXPECT_TRUE(probe->field("hits")->code_only);
    EXPECT_FALSE(probe->field("speed")->code_only);
    EXPECT_EQ(probe->field("nope"), nullptr);
    const TypeInfo* strict_info = TypeRegistry::global().find("LoadStrict");
    ASSERT_NE(strict_info, nullptr);
    EXPECT_TRUE(strict_info->field("path")->required);
    EXPECT_EQ(strict_info->field("path")->min_size, 2u);

    const struct {
        const char* name;
        HandlerArg::Kind kind;
        const char* kind_text;
    } handlers[] = {{"Poke", HandlerArg::Kind::none, "no argument"},
                    {"Add", HandlerArg::Kind::integer, "a whole number"},
                    {"Say", HandlerArg::Kind::text, "a text"}};
    LoadProbe p;
    for (const auto& h : handlers) {
        const HandlerInfo* info = probe->handler(h.name);
        ASSERT_NE(info, nullptr) << h.name;
        EXPECT_EQ(info->arg, h.kind);
        EXPECT_STREQ(to_string(info->arg), h.kind_text);
        // The same 4 and "hi" go to all three; the handler takes the part that fits its kind, so
        // poke ignores both, add gets 4 and say gets "hi".
        info->call(p, HandlerArg{h.kind, 4, "hi"});
    }
    EXPECT_EQ(probe->handler("Missing"), nullptr);
    EXPECT_EQ(p.pokes, 1);
    EXPECT_EQ(p.added, 4);
    EXPECT_EQ(p.said, "hi");
}

}  // namespace
}  // namespace sp
