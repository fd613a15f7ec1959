#pragma once
// The runtime: owns the scene's objects, runs the frame loop, and holds the process-wide
// services the game reaches (clock, random generator, store, scenes, platform services).
// There is one current runtime at a time; handles and the game's static helpers use it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/component.h"
#include "core/components_of_kind.h"
#include "core/game_object.h"
#include "core/game_time.h"
#include "core/object_list.h"
#include "core/random.h"
#include "core/routine.h"
#include "core/safe_insets.h"
#include "core/service.h"
#include "core/store.h"

namespace sp {

class StagedScene;
struct SceneLoadResult;

struct RuntimeOptions {
    uint64_t seed = 0;
    std::filesystem::path save_dir;   // empty: the user's data folder
    std::filesystem::path asset_dir;  // empty: default_asset_dir()
    int screen_width = 1280;          // the screen size while no window reports one
    int screen_height = 720;
    // Makes the store's file backend; empty: POSIX files.
    std::function<std::unique_ptr<SaveFiles>()> save_files;
};

// The folder of scenes and templates: $STRIKEPOINT_ASSETS when set, else `installed` (an
// installed game's content) when given, else the source tree's.
std::filesystem::path default_asset_dir(const std::filesystem::path& installed = {});

// A component that a headless driver (test or autopilot) can press, such as a UI button.
class Pressable {
public:
    virtual ~Pressable() = default;
    virtual void press() = 0;
};

class Runtime {
public:
    explicit Runtime(RuntimeOptions options = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The runtime that handles resolve through (the most recently created one still alive).
    static Runtime* current();

    GameTime& time() { return time_; }
    const GameTime& time() const { return time_; }
    Random& random() { return random_; }
    // A generator for what is only seen (the scatter of an effect's particles): drawing from it
    // leaves the game's own numbers, and with them the play, as they were.
    Random& effects_random() { return effects_random_; }
    Store& store() { return *store_; }
    const Store& store() const { return *store_; }
    RoutineScheduler& routines() { return routines_; }
    const std::filesystem::path& asset_dir() const { return asset_dir_; }
    const RuntimeOptions& options() const { return options_; }

    // The screen in pixels: the window's, or the configured size while there is none.
    int screen_width() const { return screen_width_; }
    int screen_height() const { return screen_height_; }
    void set_screen_size(int width, int height);
    // The UI keeps inside these (the 3D view still fills the screen).
    const SafeInsets& safe_insets() const { return safe_insets_; }
    void set_safe_insets(const SafeInsets& insets) { safe_insets_ = insets; }
    // Screen pixels per point of the window (a browser's CSS pixel): 1 on a plain desktop
    // window, 2 or 3 on a phone. The UI sizes things that must fit a finger by it.
    float pixel_density() const { return pixel_density_; }
    void set_pixel_density(float density) { pixel_density_ = density > 0.f ? density : 1.f; }

    // Platform services, found by type.
    template <class T>
    T& add_service(std::unique_ptr<T> service);
    template <class T>
    T* service() const;

    // Objects.
    GameObject& create_object(std::string name = "Object", GameObject* parent = nullptr);
    // An empty template root: an inactive object kept only to be copied.
    GameObject& create_template(std::string name);
    // Copies `original` (a template or any object) with its children; references inside the
    // copied tree point into the copy. Created and enabled callbacks run now, start later.
    GameObject& spawn(const GameObject& original, Vec3 position, Quat rotation,
                      GameObject* parent = nullptr);
    GameObject& spawn(const GameObject& original);  // at the original's own placement
    // Removes the object and its children at the end of the frame (or after `delay` seconds
    // of game time, then at the end of that frame).
    void destroy(GameObject& obj, float delay = 0.f);
    GameObject* resolve(uint32_t index, uint32_t serial) const {
        if (index >= slots_.size() || slots_[index].serial != serial) return nullptr;
        return slots_[index].object;
    }
    GameObject* find_with_tag(std::string_view tag) const;
    // The first active object with the tag, in the order they took it, that pred(const
    // GameObject&) accepts; builds nothing, so per-frame lookups stay off the heap.
    template <class P>
    GameObject* find_with_tag_if(std::string_view tag, P&& pred) const;
    std::vector<GameObject*> find_all_with_tag(std::string_view tag) const;
    // Calls f(GameObject&) for each active object with the tag, in the order they took it,
    // building nothing; `f` must not change any object's tag.
    template <class F>
    void for_each_with_tag(std::string_view tag, F&& f) const;
    int count_with_tag(std::string_view tag) const;
    GameObject* find_by_name(std::string_view name, bool include_inactive = false) const;
    // Top-level objects in creation order (templates included).
    std::vector<GameObject*> roots() const;
    size_t object_count() const { return object_count_; }

    // The components of type T (or derived from it) that are active and enabled: a view over
    // the runtime's lists, nothing is copied. Kind by kind in the order kinds were first
    // seen, and within a kind in the order they became active.
    template <class T>
    ComponentsOfKind<T> live() const {
        return ComponentsOfKind<T>(active_by_kind_, true);
    }
    // The same with disabled ones too: every component of type T on an active object.
    template <class T>
    ComponentsOfKind<T> active() const {
        return ComponentsOfKind<T>(active_by_kind_, false);
    }

    // Scenes by build index.
    void register_scene(int build_index, std::filesystem::path file);  // relative to assets
    void register_scene(int build_index, std::function<void(Runtime&)> build);
    bool has_scene(int build_index) const { return scenes_.count(build_index) != 0; }
    // Replaces the scene before the next frame.
    void load_scene(int build_index);
    // Replaces the scene now (launch, tests). When the new scene's data has errors they are
    // logged, the old scene stays and failure() tells what went wrong. A scene file loaded
    // before comes from a copy of what it staged then, as long as its files are unchanged.
    bool load_scene_now(int build_index);
    int scene_index() const { return scene_index_; }
    bool has_failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }

    // Frames.
    void step_frame(double real_delta);
    void run_frames(int frames, double frame_time = GameTime::kFrameTime);
    void run_seconds(double seconds, double frame_time = GameTime::kFrameTime);
    uint64_t frame_count() const { return time_.frame_count(); }

    // Presses the Pressable component of the first active object with this name; false when
    // there is none.
    bool press_button(std::string_view object_name);

    // Called by GameObject and Component as their state changes.
    void component_attached(Component& c);
    void component_activated(Component& c);
    void component_deactivated(Component& c);
    void component_enabled_changed(Component& c);
    void tag_changed(GameObject& obj, const std::string& old_tag);
    void reparent(GameObject& child, GameObject* parent);  // hierarchy lists only
    void layer_changed(GameObject& obj);
    void placement_changed() { ++placement_epoch_; }
    uint64_t next_placement_version() { return ++placement_counter_; }
    // Grows whenever any placement changes.
    uint64_t placement_epoch() const { return placement_epoch_; }
    // Watched objects (GameObject::watch_placement) whose placement changed since the list was
    // last cleared, each once, in the order they first moved.
    const std::vector<ObjRef>& watched_moves() const { return watched_moves_; }
    void clear_watched_moves() {
        watched_moves_.clear();
        ++watch_round_;
    }
    uint64_t watch_round() const { return watch_round_; }
    void list_watched_move(GameObject& obj) { watched_moves_.push_back(obj.ref()); }

private:
    friend class SceneBuilder;
    friend class StagedScene;
    struct Slot {
        GameObject* object = nullptr;
        uint32_t serial = 0;
    };
    struct SceneSource {
        std::filesystem::path file;
        std::function<void(Runtime&)> build;
    };
    // The answer to service<T>(), kept by T's type number once asked.
    struct FoundService {
        bool asked = false;
        void* service = nullptr;  // the T* found, or nullptr
    };
    struct DelayedRemoval {
        double due;
        ObjRef object;
    };

    GameObject& new_object(std::string name, GameObject* parent, bool staged);
    void make_live(Component& c);
    void make_dead(Component& c);
    void join_kind_list(Component& c);
    void leave_kind_list(Component& c);
    void queue_start(Component& c);
    void unqueue_start(Component& c);
    void run_starts();
    void mark_removal(GameObject& obj);
    void destroy_now(GameObject& obj);
    void detach(GameObject& obj);  // from its parent's children, or from the top level
    ObjectList& tag_list(const std::string& tag);
    void discard_staged(GameObject& obj);  // deletes an object that never ran a callback
    void unstage(GameObject& obj);
    void flush_removals();
    void compact_live();
    void unload_all();
    // The scene file's objects, staged: a copy of the ones kept from its last load while its
    // files are as they were, else read from the file (and kept when good).
    SceneLoadResult stage_scene_file(const std::filesystem::path& file);

    // Calls f(Component&) for each started live component whose kind may have callback `k`.
    template <class F>
    void for_each_to_call(ComponentKind::Call k, F&& f);

    RuntimeOptions options_;
    std::filesystem::path asset_dir_;
    int screen_width_, screen_height_;
    SafeInsets safe_insets_;
    float pixel_density_ = 1.f;
    GameTime time_;
    double routine_clock_ = 0;
    uint64_t routine_frame_ = 0;
    Random random_;
    Random effects_random_{0x5eedf00du};  // fixed: effects look alike whatever the seed
    std::unique_ptr<Store> store_;
    RoutineScheduler routines_;
    std::vector<std::unique_ptr<Service>> services_;
    mutable std::vector<FoundService> services_by_type_;

    std::vector<Slot> slots_;
    std::vector<uint32_t> free_slots_;
    size_t object_count_ = 0;
    ObjectList roots_{&GameObject::root_position_};       // top-level objects, creation order
    std::unordered_map<std::string, ObjectList> by_tag_;  // in the order they took the tag

    // Active and enabled components in enabling order, one list per frame callback, each
    // without the kinds known to leave that callback empty.
    std::vector<Component*> to_call_[ComponentKind::kCalls];
    size_t call_holes_ = 0;
    // Where a component keeps its position in each of those lists.
    static constexpr int32_t Component::*kCallIndex[ComponentKind::kCalls] = {
        &Component::fixed_update_index_, &Component::update_index_, &Component::late_update_index_,
        &Component::gui_index_};
    std::vector<KindList> active_by_kind_;  // by kind number
    size_t kind_holes_ = 0;
    std::vector<Component*> start_queue_;

    // The room a spawn works in, kept between spawns so a steady stream of them (bullets)
    // does not allocate it each time. A spawn takes it and gives it back before any callback
    // runs, so a spawn from a callback simply works in room of its own.
    struct SpawnRoom {
        struct Item {
            const GameObject* from;
            GameObject* to_parent;
        };
        std::vector<Item> todo;
        std::vector<std::pair<const GameObject*, GameObject*>> copies;  // original, copy
        std::vector<std::pair<uint64_t, ObjRef>> remap;  // original's key, copy; sorted by key
    };
    SpawnRoom spawn_room_;
    // The same for a removal: the tree it takes down. And the emptied component lists of
    // removed objects, which new objects take over with their room (a few: a scene's teardown
    // keeps no more).
    std::vector<GameObject*> removal_room_;
    static constexpr size_t kSpareComponentLists = 64;
    std::vector<std::vector<std::unique_ptr<Component>>> spare_component_lists_;

    std::vector<ObjRef> pending_removals_;
    std::vector<DelayedRemoval> delayed_removals_;
    std::unordered_map<int, SceneSource> scenes_;
    // By scene file, as registered: what its last good load staged, kept for the runtime's life
    // (one per file; a file changed on disk is read again).
    std::unordered_map<std::string, std::unique_ptr<StagedScene>> kept_scenes_;
    int pending_scene_ = -1;
    int scene_index_ = -1;
    std::string failure_;
    uint64_t placement_epoch_ = 0, placement_counter_ = 0;
    std::vector<ObjRef> watched_moves_;
    uint64_t watch_round_ = 1;
};

template <class P>
GameObject* Runtime::find_with_tag_if(std::string_view tag, P&& pred) const {
    auto it = by_tag_.find(std::string(tag));
    if (it == by_tag_.end()) return nullptr;
    return it->second.find_if(
        [&](const GameObject& g) { return g.active_in_hierarchy() && pred(g); });
}

template <class F>
void Runtime::for_each_with_tag(std::string_view tag, F&& f) const {
    auto it = by_tag_.find(std::string(tag));
    if (it == by_tag_.end()) return;
    it->second.for_each([&](GameObject& g) {
        if (g.active_in_hierarchy()) f(g);
    });
}

template <class T>
T& Runtime::add_service(std::unique_ptr<T> service) {
    T& ref = *service;
    services_.push_back(std::move(service));
    services_by_type_.clear();  // an answer of "none" may no longer hold
    return ref;
}

template <class T>
T* Runtime::service() const {
    const uint32_t number = type_number<T>();
    if (number >= services_by_type_.size()) services_by_type_.resize(number + 1);
    FoundService& found = services_by_type_[number];
    if (!found.asked) {
        found.asked = true;
        for (const auto& s : services_)
            if (T* t = dynamic_cast<T*>(s.get())) {
                found.service = t;
                break;
            }
    }
    return static_cast<T*>(found.service);
}

}  // namespace sp
