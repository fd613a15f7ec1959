// Fuzzer input as a scene file, loaded with the game's component types into a headless runtime.
// "template:crate" names the one template of a fixed asset folder. Whatever the bytes, the load
// either stages objects or reports one-line errors, and afterwards the runtime holds exactly
// what it held before.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/game.h"
#include "core/log.h"
#include "core/scene_loader.h"
#include "core/statics.h"
#include "runtime_fixture.h"

namespace {

using namespace sp;

constexpr const char* kCrateTemplate = R"json({"template": {
  "name": "Crate", "tag": "Crate", "position": [0, 0.5, 0],
  "components": [{"type": "MeshRenderer", "shape": "box", "colour": [0.5, 0.4, 0.2, 1]}],
  "children": [{"name": "Lid", "id": "lid", "position": [0, 0.5, 0]}]
}})json";
constexpr const char* kProbeScene = R"json({"objects": [
  {"name": "A", "components": [{"type": "Spawner", "spawnTemplate": "template:crate"}]}
]})json";

void require(bool ok, const char* what, const std::string& detail = {}) {
    if (ok) return;
    std::fprintf(stderr, "fuzz_scene_loader: %s\n%s\n", what, detail.c_str());
    std::abort();
}

bool valid_utf8(const std::string& s) {
    try {
        (void)nlohmann::json(s).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

struct Harness {
    test::TempDir save{"strikepoint-fuzz-save"};
    test::TempDir assets{"strikepoint-fuzz-assets"};
    std::unique_ptr<Runtime> rt;

    Harness() {
        reset_statics();
        std::filesystem::create_directories(assets.path() / "templates");
        std::ofstream(assets.path() / "templates" / "crate.json") << kCrateTemplate;
        RuntimeOptions o;
        o.seed = 1;
        o.save_dir = save.path();
        o.asset_dir = assets.path();
        rt = app::make_game_runtime(o);
        // The fixed template must load, or every input naming it only tests the error path.
        SceneLoadResult r = load_scene_text(*rt, kProbeScene, "scenes/probe.json");
        std::string all;
        for (const std::string& e : r.errors) all += e + "\n";
        require(r.ok() && r.roots.size() == 2, "the fixed template does not load", all);
        for (GameObject* g : r.roots) SceneBuilder::discard(*rt, *g);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness h;
    LogCapture quiet;
    Runtime& rt = *h.rt;
    const size_t before = rt.object_count();
    const size_t roots_before = rt.roots().size();

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SceneLoadResult r = load_scene_text(rt, text, "scenes/fuzz.json");

    if (r.ok()) {
        for (GameObject* g : r.roots) require(!g->active_in_hierarchy(), "a staged object is live");
        for (GameObject* g : r.roots) SceneBuilder::discard(rt, *g);
    } else {
        require(r.roots.empty(), "a failed load kept objects");
        for (const std::string& e : r.errors) {
            require(!e.empty() && e.find('\n') == std::string::npos, "not one line", e);
            require(e.find('\0') == std::string::npos, "a NUL in a message", e);
            require(valid_utf8(e), "not valid UTF-8", e);
        }
    }
    require(rt.object_count() == before, "objects left behind");
    require(rt.roots().size() == roots_before, "top-level objects left behind");
    return 0;
}
