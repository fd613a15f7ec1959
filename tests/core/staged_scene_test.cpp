// A scene file loaded again comes from the copy kept of its last good load: the same scene a
// fresh read makes, however the last one was changed while it ran, and read again from the
// file whenever the file (or a template it names) changed or did not load.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/fields.h"
#include "core/log.h"
#include "core/runtime.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

std::string g_calls;  // callbacks in the order they ran
int g_reads = 0;      // values read from scene data

// A number whose every read from scene data is counted.
struct Counted {
    int32_t value = 0;
};

}  // namespace

template <>
struct FieldCodec<Counted> {
    static std::string name() { return "a counted number"; }
    static bool load(Counted& v, const nlohmann::json& j, RefResolver& r, std::string& err) {
        ++g_reads;
        return FieldCodec<int32_t>::load(v.value, j, r, err);
    }
};

namespace {

namespace fs = std::filesystem;

struct KeptMark : Component {
    Counted value;
    void on_create() override { g_calls += "create mark of " + object().name() + "\n"; }
    void start() override { g_calls += "start mark of " + object().name() + "\n"; }
    static void describe(TypeBuilder<KeptMark>& t) { t.field("value", &KeptMark::value); }
};

struct KeptProbe : Component {
    int32_t count = 0;
    std::string label;
    Vec3 offset{0.f};
    ObjRef target;
    TemplateRef prefab;
    Ref<KeptMark> mark;
    std::vector<ObjRef> path;
    std::shared_ptr<std::vector<Ref<KeptMark>>> squad;
    std::shared_ptr<std::vector<int32_t>> numbers;
    int32_t hits = 0;  // game state
    void on_create() override { g_calls += "create probe of " + object().name() + "\n"; }
    void on_enable() override { g_calls += "enable probe of " + object().name() + "\n"; }
    void start() override { g_calls += "start probe of " + object().name() + "\n"; }
    static void describe(TypeBuilder<KeptProbe>& t) {
        t.field("count", &KeptProbe::count);
        t.field("label", &KeptProbe::label);
        t.field("offset", &KeptProbe::offset);
        t.field("target", &KeptProbe::target);
        t.field("prefab", &KeptProbe::prefab);
        t.field("mark", &KeptProbe::mark);
        t.field("path", &KeptProbe::path);
        t.field("squad", &KeptProbe::squad);
        t.field("numbers", &KeptProbe::numbers);
        t.field("hits", &KeptProbe::hits).code_only();
    }
};

// Objects made under others, a "parent" naming a later object, tags on children and their
// parents (the loader reads children before tags), an inactive object, a disabled component,
// references forward, to templates and into them, and a template naming another.
constexpr const char* kScene = R"json({"objects": [
  {"name": "Squad", "id": "squad", "tag": "Player", "position": [1, 2, 3], "rotation": [0, 90, 0],
   "components": [{"type": "KeptProbe", "count": 3, "label": "lead", "offset": [0, 1, 0],
                   "target": "crate", "prefab": "template:kept_enemy", "mark": "gun",
                   "path": ["crate", null, "gun"], "squad": ["gun", "crate"],
                   "numbers": [1, 2]}],
   "children": [{"name": "Gun", "id": "gun", "tag": "Loot", "layer": 4,
                 "components": [{"type": "KeptMark", "value": 4}],
                 "children": [{"name": "Sight", "tag": "Loot"}]}]},
  {"name": "Hud", "parent": "crate", "tag": "Loot", "position": [0, 1, 0]},
  {"name": "Crate", "id": "crate", "tag": "Loot", "scale": [2, 2, 2],
   "components": [{"type": "KeptMark", "enabled": false, "value": 9}, {"type": "KeptMark"}]},
  {"name": "Off", "active": false, "components": [{"type": "KeptProbe", "count": 1}]}
]})json";

constexpr const char* kEnemy = R"json({"template": {
  "name": "Enemy", "tag": "Enemy",
  "components": [{"type": "KeptProbe", "target": "eye", "prefab": "template:kept_enemy",
                  "mark": "eye", "squad": ["eye"]}],
  "children": [{"name": "Eye", "id": "eye",
                "components": [{"type": "KeptMark", "value": 1},
                               {"type": "KeptProbe", "prefab": "template:kept_shot"}]}]
}})json";

constexpr const char* kShot = R"json({"template": {"name": "Shot", "layer": 2,
  "components": [{"type": "KeptMark", "value": 5}]}})json";

std::string path_of(const GameObject* g) {
    if (!g) return "none";
    std::string p = g->name();
    for (const GameObject* a = g->parent(); a; a = a->parent()) p = a->name() + "/" + p;
    return g->is_template() ? "template " + p : p;
}

std::string describe(const KeptProbe& p) {
    std::ostringstream out;
    out << " count " << p.count << " label " << p.label << " offset " << p.offset.x << ","
        << p.offset.y << "," << p.offset.z << " target " << path_of(p.target.get()) << " prefab "
        << path_of(p.prefab.get()) << " mark "
        << (p.mark ? path_of(&p.mark->object()) + "#" + std::to_string(p.mark->slot()) : "none")
        << " path";
    for (const ObjRef& r : p.path) out << " " << path_of(r.get());
    out << " squad";
    if (p.squad)
        for (const Ref<KeptMark>& m : *p.squad) out << " " << (m ? path_of(&m->object()) : "none");
    out << " numbers";
    if (p.numbers)
        for (int32_t n : *p.numbers) out << " " << n;
    out << " hits " << p.hits;
    return out.str();
}

// Everything the scene shows, references by the path of what they name; `slots` adds where
// each object sits in the runtime's table.
std::string describe(Runtime& rt, bool slots) {
    std::ostringstream out;
    std::vector<GameObject*> todo = rt.roots();
    std::reverse(todo.begin(), todo.end());
    while (!todo.empty()) {
        GameObject* g = todo.back();
        todo.pop_back();
        const Vec3 p = g->local_position(), s = g->local_scale();
        const Quat q = g->local_rotation();
        out << path_of(g) << (slots ? " @" + std::to_string(g->ref().index()) : "") << " tag "
            << g->tag() << " layer " << g->layer() << " active " << g->active_self()
            << g->active_in_hierarchy() << " at " << p.x << "," << p.y << "," << p.z << " turn "
            << q.w << "," << q.x << "," << q.y << "," << q.z << " scale " << s.x << "," << s.y
            << "," << s.z << "\n";
        for (const auto& c : g->components()) {
            out << "  " << c->type_info()->name << " enabled " << c->enabled() << " started "
                << c->started();
            if (auto* m = dynamic_cast<const KeptMark*>(c.get()))
                out << " value " << m->value.value;
            if (auto* k = dynamic_cast<const KeptProbe*>(c.get())) out << describe(*k);
            out << "\n";
        }
        for (auto it = g->children().rbegin(); it != g->children().rend(); ++it)
            todo.push_back(*it);
    }
    for (const char* tag : {"Player", "Loot", "Enemy"}) {
        out << tag << ":";
        for (GameObject* g : rt.find_all_with_tag(tag)) out << " " << path_of(g);
        out << "\n";
    }
    out << "objects " << rt.object_count() << "\n";
    return out.str();
}

class StagedSceneTest : public ::testing::Test {
protected:
    StagedSceneTest() {
        TypeRegistry::global().add<KeptMark>("KeptMark");
        TypeRegistry::global().add<KeptProbe>("KeptProbe");
        write("scenes/kept.json", kScene);
        write("templates/kept_enemy.json", kEnemy);
        write("templates/kept_shot.json", kShot);
        runtime_ = launch(save_.path());
        g_calls.clear();
    }

    std::unique_ptr<Runtime> launch(const fs::path& save_dir) {
        RuntimeOptions o;
        o.save_dir = save_dir;
        o.asset_dir = assets_.path();
        auto rt = std::make_unique<Runtime>(o);
        rt->register_scene(0, fs::path("scenes/kept.json"));
        return rt;
    }
    Runtime& rt() { return *runtime_; }

    void write(const std::string& rel, const std::string& text) {
        fs::path p = assets_.path() / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
    }

    // Loads the scene and runs its first frame; returns what it shows and the callbacks run.
    std::string load_and_describe(Runtime& r, bool slots) {
        g_calls.clear();
        EXPECT_TRUE(r.load_scene_now(0)) << r.failure();
        r.step_frame(1.0 / 60);
        return describe(r, slots) + g_calls;
    }

    test::TempDir save_{"strikepoint-save"};
    test::TempDir assets_{"strikepoint-assets"};
    std::unique_ptr<Runtime> runtime_;
};

TEST_F(StagedSceneTest, ACopiedLoadIsTheSceneAFreshReadMakes) {
    // One runtime loads the scene and then copies it, reading no value of it again.
    const std::string first = load_and_describe(rt(), true);
    const int reads = g_reads;
    EXPECT_EQ(reads, 4) << "the values the marks are given, the templates' included";
    const std::string copied = load_and_describe(rt(), true);
    EXPECT_EQ(g_reads, reads);

    // Another, with the same past, reads the file both times: a space after the text makes
    // it a file changed on disk.
    test::TempDir other_save("strikepoint-save");
    std::unique_ptr<Runtime> other = launch(other_save.path());
    EXPECT_EQ(load_and_describe(*other, true), first);
    write("scenes/kept.json", std::string(kScene) + " ");
    const std::string read = load_and_describe(*other, true);
    EXPECT_EQ(g_reads, 3 * reads);

    EXPECT_EQ(copied, read) << "objects, slots, fields, references, tags, callbacks";
    EXPECT_NE(read.find("Squad @"), std::string::npos) << read;
    EXPECT_NE(read.find("target Crate prefab template Enemy mark Squad/Gun#0"), std::string::npos)
        << read;
    EXPECT_NE(read.find("Loot: Squad/Gun/Sight Squad/Gun Crate/Hud Crate"), std::string::npos)
        << "children take their tags first: " << read;
}

TEST_F(StagedSceneTest, ASceneChangedWhileItRanComesBackAsTheFileHasIt) {
    const std::string pristine = load_and_describe(rt(), false);
    GameObject* squad = rt().find_by_name("Squad");
    GameObject* crate = rt().find_by_name("Crate");
    GameObject* enemy = rt().find_by_name("Enemy", true);
    ASSERT_TRUE(squad && crate && enemy);
    auto* probe = squad->get_component<KeptProbe>();
    probe->count = 99;
    probe->label = "changed";
    probe->path.clear();
    probe->squad->push_back(probe->squad->front());  // lists are changed in place
    probe->numbers->push_back(7);
    probe->hits = 4;
    squad->set_tag("Loot");
    squad->set_local_position(Vec3(9, 9, 9));
    squad->children().front()->set_layer(1);
    squad->children().front()->get_component<KeptMark>()->value.value = -1;
    enemy->get_component<KeptProbe>()->squad->clear();
    enemy->get_component<KeptProbe>()->count = 5;
    rt().spawn(*enemy);
    rt().destroy(*crate);
    rt().step_frame(1.0 / 60);
    EXPECT_EQ(rt().find_by_name("Crate", true), nullptr) << "the kept copy is never found";
    EXPECT_EQ(rt().find_all_with_tag("Loot").size(), 3u) << "Squad, Gun, Sight; nothing kept";

    EXPECT_EQ(load_and_describe(rt(), false), pristine);
    // Changed again and loaded a third time: the copy a load hands out is never the one kept.
    rt().find_by_name("Squad")->get_component<KeptProbe>()->numbers->clear();
    rt().find_by_name("Enemy", true)->get_component<KeptProbe>()->squad->clear();
    EXPECT_EQ(load_and_describe(rt(), false), pristine);
}

// Each edit gives the file another length: file times can be as coarse as a second.
struct Edit {
    const char* name;
    const char* file;
    const char* text;  // as the fixture writes it
    const char* from;  // replaced in the file's text
    const char* to;
    const char* shows;  // in the scene loaded next, or in its errors when the load fails
};

class StagedSceneEditTest : public StagedSceneTest, public ::testing::WithParamInterface<Edit> {};

TEST_P(StagedSceneEditTest, AnEditedFileIsReadAgainAndABrokenOneKeepsNoCopy) {
    const Edit& e = GetParam();
    load_and_describe(rt(), false);
    std::string text = e.text;
    text.replace(text.find(e.from), std::string(e.from).size(), e.to);
    write(e.file, text);
    for (int attempt = 0; attempt < 2; ++attempt) {
        LogCapture log;
        g_calls.clear();
        if (rt().load_scene_now(0)) {
            EXPECT_NE(describe(rt(), false).find(e.shows), std::string::npos)
                << describe(rt(), false);
        } else {
            EXPECT_TRUE(log.contains(e.shows, LogLevel::error)) << log.joined();
            EXPECT_NE(rt().find_by_name("Squad"), nullptr) << "the running scene stays";
        }
    }
    write(e.file, e.text);
    EXPECT_NE(load_and_describe(rt(), false).find("count 3 label lead"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, StagedSceneEditTest,
    ::testing::Values(
        Edit{"SceneValue", "scenes/kept.json", kScene, "\"count\": 3", "\"count\": 81", "count 81"},
        Edit{"TemplateValue", "templates/kept_enemy.json", kEnemy, "\"tag\": \"Enemy\"",
             "\"tag\": \"Foe\"", "template Enemy tag Foe"},
        Edit{"NestedTemplateValue", "templates/kept_shot.json", kShot, "\"layer\": 2",
             "\"layer\": 13", "template Shot tag Untagged layer 13"},
        Edit{"BrokenScene", "scenes/kept.json", kScene, "KeptMark\", \"value\": 4",
             "NoSuchMark\", \"value\": 4", "unknown component type \"NoSuchMark\""},
        Edit{"BrokenTemplate", "templates/kept_shot.json", kShot, "\"layer\": 2", "\"layer\": 99",
             "templates/kept_shot.json: object \"Shot\": \"layer\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sp
