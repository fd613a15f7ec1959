#pragma once
// The shipped game headless, for checks of what a player meets in the shipped content: a
// runtime with the game's component types and scenes, a temporary save folder, a seeded
// random generator and the static records back at their launch values.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/game.h"
#include "combat/zones.h"
#include "core/scene_loader.h"
#include "core/statics.h"
#include "core/store.h"
#include "match/game_manager.h"
#include "match/records.h"
#include "platform/input/input.h"
#include "runtime_fixture.h"

namespace sp::test {

// `root` or the first of its descendants called `name`, depth first; null when none is.
inline const GameObject* find_part(const GameObject& root, const std::string& name) {
    if (root.name() == name) return &root;
    for (const GameObject* c : root.children())
        if (const GameObject* hit = find_part(*c, name)) return hit;
    return nullptr;
}

// How far `p` is from the segment a-b.
inline float distance_to_segment(Vec3 p, Vec3 a, Vec3 b) {
    const Vec3 ab = b - a;
    const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.f, 1.f);
    return glm::length(p - (a + t * ab));
}

// The shipped templates of these names, in the order asked, read through a small scene that
// names each one (as a destroyed zone's effect) so the loader reads it; a failed load fails the
// test and gives none.
inline std::vector<const GameObject*> shipped_templates(Runtime& rt,
                                                        const std::vector<std::string>& names) {
    std::string objects;
    for (const std::string& name : names)
        objects += std::string(objects.empty() ? "" : ",") + R"({"name": ")" + name +
                   R"(", "components": [{"type": "Health", "destroyEffect": "template:)" + name +
                   R"("}]})";
    const SceneLoadResult loaded =
        load_scene_text(rt, R"({"objects": [)" + objects + "]}", "templates");
    std::vector<const GameObject*> out;
    EXPECT_TRUE(loaded.ok()) << (loaded.errors.empty() ? "" : loaded.errors.front());
    if (!loaded.ok()) return out;
    for (const std::string& name : names)
        for (const GameObject* root : loaded.roots)
            if (root->name() == name)
                out.push_back(root->get_component<Health>()->destroyEffect.get());
    return out;
}

class ShippedContent {
public:
    // `saved`: store keys and values already in the save folder, as a former launch left them.
    explicit ShippedContent(uint64_t seed = 1,
                            const std::vector<std::pair<const char*, int32_t>>& saved = {}) {
        reset_statics();
        if (!saved.empty()) {
            Store store(save_.path());
            for (const auto& [key, value] : saved) store.write(key, value);
            store.flush();
        }
        RuntimeOptions o;
        o.save_dir = save_.path();
        o.seed = seed;
        runtime_ = app::make_game_runtime(o);
    }
    ~ShippedContent() { reset_statics(); }
    ShippedContent(const ShippedContent&) = delete;
    ShippedContent& operator=(const ShippedContent&) = delete;

    Runtime& rt() { return *runtime_; }
    ScriptedInput& script() { return Input::of(*runtime_)->scripted(); }
    const std::filesystem::path& save_dir() const { return save_.path(); }

    // Loads mission `mission` (0 to 14) of mode `mode` (0 to 3) with gun `gun`, as the menu
    // leaves the selection, and runs its first frame.
    GameManager& start_mission(int mode, int mission, int gun = 0, bool team = false) {
        SelectionRecord::ModeCounter = mode;
        *game_mode(mode).mission_counter = mission;
        SelectionRecord::GunCount = gun;
        SelectionRecord::TeamDeath = team ? 1 : 0;
        EXPECT_TRUE(runtime_->load_scene_now(game_mode(mode).scene)) << runtime_->failure();
        runtime_->step_frame(0.0);
        return *runtime_->find_by_name("Game manager")->get_component<GameManager>();
    }

    // The components of type T on the active objects of the scene, in hierarchy order.
    template <class T>
    std::vector<T*> active_components() const {
        std::vector<T*> out;
        for (GameObject* root : runtime_->roots()) collect(*root, out);
        return out;
    }

private:
    template <class T>
    static void collect(const GameObject& obj, std::vector<T*>& out) {
        if (!obj.active_in_hierarchy()) return;
        for (T* c : obj.get_components<T>()) out.push_back(c);
        for (const GameObject* child : obj.children()) collect(*child, out);
    }

    TempDir save_{"strikepoint-content"};
    std::unique_ptr<Runtime> runtime_;
};

}  // namespace sp::test
