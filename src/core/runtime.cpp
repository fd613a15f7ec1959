#include "core/runtime.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "core/fields.h"
#include "core/gui.h"
#include "core/log.h"
#include "core/scene_loader.h"
#include "core/staged_scene.h"

#ifndef STRIKEPOINT_ASSET_DIR
#define STRIKEPOINT_ASSET_DIR "assets"
#endif

namespace sp {

namespace {
// Runtimes alive, oldest first; the newest is current.
std::vector<Runtime*>& alive() {
    // A function-local static is built on first use, so this also works for a runtime created
    // during static initialisation.
    static std::vector<Runtime*> list;
    return list;
}

// Serial numbers are unique for the whole process, so a handle from an earlier runtime or an
// earlier occupant of a slot never resolves to a new object.
uint32_t g_next_serial = 1;

uint32_t next_serial() {
    uint32_t s = g_next_serial++;
    // Wrapping from 4294967295 gives 0, which is skipped: serial 0 belongs to empty slots.
    if (g_next_serial == 0) g_next_serial = 1;
    return s;
}
}  // namespace

std::filesystem::path default_asset_dir(const std::filesystem::path& installed) {
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("STRIKEPOINT_ASSETS"); env && *env) return env;
    if (!installed.empty()) return installed;
    return STRIKEPOINT_ASSET_DIR;
}

Runtime::Runtime(RuntimeOptions options)
    : options_(std::move(options)),
      asset_dir_(options_.asset_dir.empty() ? default_asset_dir() : options_.asset_dir),
      screen_width_(std::max(1, options_.screen_width)),
      screen_height_(std::max(1, options_.screen_height)),
      random_(options_.seed),
      store_(std::make_unique<Store>(Store::default_folder(options_.save_dir),
                                     options_.save_files ? options_.save_files() : nullptr)) {
    alive().push_back(this);
    routines_.set_clock(&routine_clock_, &routine_frame_);
    // Every runtime has the GUI draw list: on_gui is a callback of every component.
    add_service(std::make_unique<Gui>(*this));
}

Runtime::~Runtime() {
    unload_all();
    kept_scenes_.clear();
    routines_.clear();
    services_.clear();
    store_.reset();  // writes what was not flushed yet
    auto& list = alive();
    list.erase(std::find(list.begin(), list.end(), this));
}

Runtime* Runtime::current() {
    const auto& list = alive();
    return list.empty() ? nullptr : list.back();
}

void Runtime::set_screen_size(int width, int height) {
    screen_width_ = std::max(1, width);
    screen_height_ = std::max(1, height);
}

// ---- objects ---------------------------------------------------------------------------

GameObject& Runtime::new_object(std::string name, GameObject* parent, bool staged) {
    uint32_t index;
    if (!free_slots_.empty()) {
        index = free_slots_.back();
        free_slots_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    auto* obj = new GameObject(*this, std::move(name));
    if (!spare_component_lists_.empty()) {
        obj->components_ = std::move(spare_component_lists_.back());
        spare_component_lists_.pop_back();
    }
    obj->index_ = index;
    obj->serial_ = next_serial();
    obj->staged_ = staged;
    slots_[index] = Slot{obj, obj->serial_};
    ++object_count_;
    tag_list(obj->tag_).push_back(*obj);
    obj->parent_ = parent;
    if (parent)
        parent->children_.push_back(obj);
    else
        roots_.push_back(*obj);
    obj->refresh_active();
    return *obj;
}

GameObject& Runtime::create_object(std::string name, GameObject* parent) {
    return new_object(std::move(name), parent, false);
}

GameObject& Runtime::create_template(std::string name) {
    // Staged while it is being created, so it is already marked as a template when the staging
    // ends.
    GameObject& obj = new_object(std::move(name), nullptr, true);
    obj.template_ = true;
    obj.staged_ = false;
    return obj;
}

void Runtime::detach(GameObject& obj) {
    // The watches below it leave its old ancestors (and join the new ones in reparent).
    if (obj.parent_ && obj.placement_watches_)
        obj.parent_->watch_placement(-static_cast<int>(obj.placement_watches_));
    if (obj.parent_) {
        auto& sib = obj.parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), &obj));
        obj.parent_ = nullptr;
    } else {
        roots_.erase(obj);
    }
}

void Runtime::reparent(GameObject& child, GameObject* parent) {
    detach(child);
    child.parent_ = parent;
    if (parent)
        parent->children_.push_back(&child);
    else
        roots_.push_back(child);
    if (parent && child.placement_watches_)
        parent->watch_placement(static_cast<int>(child.placement_watches_));
}

ObjectList& Runtime::tag_list(const std::string& tag) {
    // Makes the list on first use of a tag. References into an unordered_map survive a rehash, so
    // a returned list stays valid when other tags are added. The lookups below use find instead,
    // and so add no list for an unknown tag.
    return by_tag_.try_emplace(tag, &GameObject::tag_position_).first->second;
}

namespace {
// References into the original tree, sent to the copy; `pairs` sorted by key.
class TreeRemap final : public RefRemap {
public:
    explicit TreeRemap(const std::vector<std::pair<uint64_t, ObjRef>>& pairs) : pairs_(pairs) {}
    static uint64_t key(ObjRef r) { return (uint64_t(r.index()) << 32) | r.serial(); }
    ObjRef map(ObjRef r) const override {
        const uint64_t k = key(r);
        auto it = std::lower_bound(pairs_.begin(), pairs_.end(), k,
                                   [](const auto& p, uint64_t want) { return p.first < want; });
        return it != pairs_.end() && it->first == k ? it->second : r;
    }

private:
    const std::vector<std::pair<uint64_t, ObjRef>>& pairs_;
};
}  // namespace

GameObject& Runtime::spawn(const GameObject& original, Vec3 position, Quat rotation,
                           GameObject* parent) {
    SpawnRoom room = std::move(spawn_room_);
    room.todo.clear();
    room.copies.clear();
    room.remap.clear();
    auto& todo = room.todo;
    auto& pairs = room.copies;

    // Copy the tree's objects first (staged, so no callback runs before every field is set).
    todo.push_back({&original, nullptr});
    while (!todo.empty()) {
        SpawnRoom::Item it = todo.back();
        todo.pop_back();
        GameObject& copy = new_object(it.from->name_, nullptr, true);
        if (it.to_parent) reparent(copy, it.to_parent);
        copy.tag_ == it.from->tag_ ? void() : copy.set_tag(it.from->tag_);
        copy.layer_ = it.from->layer_;
        copy.active_self_ = it.from->active_self_;
        copy.local_position_ = it.from->local_position_;
        copy.local_rotation_ = it.from->local_rotation_;
        copy.local_scale_ = it.from->local_scale_;
        room.remap.emplace_back(TreeRemap::key(it.from->ref()), copy.ref());
        pairs.emplace_back(it.from, &copy);
        for (auto c = it.from->children_.rbegin(); c != it.from->children_.rend(); ++c)
            todo.push_back({*c, &copy});
    }
    std::sort(room.remap.begin(), room.remap.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    const TreeRemap remap(room.remap);
    // Then their components, with references remapped into the copy.
    for (auto& [from, to] : pairs) {
        for (const auto& src : from->components_) {
            const TypeInfo* info = src->type_;
            if (!info) {
                log::error("spawn of \"", original.name_, "\": component on \"", from->name_,
                           "\" has no registered type and is not copied");
                continue;
            }
            Component& dst = to->attach(info->create());
            for (const FieldInfo& f : info->fields) f.copy(dst, *src, remap);
            dst.enabled_ = src->enabled_;
        }
    }
    GameObject& root = *pairs.front().second;
    if (parent) reparent(root, parent);
    root.set_position_and_rotation(position, rotation);
    for (auto& [from, to] : pairs) to->staged_ = false;
    spawn_room_ = std::move(room);
    root.refresh_active();
    return root;
}

GameObject& Runtime::spawn(const GameObject& original) {
    return spawn(original, original.local_position_, original.local_rotation_);
}

void Runtime::destroy(GameObject& obj, float delay) {
    // Once marked, further requests are ignored, also for a child whose parent was marked. A
    // delayed request sets no mark, so an immediate one can still overtake it; the later entry
    // then finds its handle dead.
    if (obj.removal_pending_) return;
    if (delay > 0.f) {
        // With game time at 10 and a delay of 2 the entry is due at 12, and flush_removals takes
        // it at the end of the first frame that reaches that time.
        delayed_removals_.push_back({time_.time_exact() + delay, obj.ref()});
        return;
    }
    mark_removal(obj);
    pending_removals_.push_back(obj.ref());
    for (auto& s : services_) s->removal_requested(obj);
}

void Runtime::mark_removal(GameObject& obj) {
    obj.removal_pending_ = true;
    for (GameObject* c : obj.children_) mark_removal(*c);
}

void Runtime::destroy_now(GameObject& obj) {
    if (obj.removal_done_) return;
    if (!obj.removal_pending_) {
        mark_removal(obj);
        // Staged objects never went live: nothing outside the runtime knows them.
        if (!obj.staged_)
            for (auto& s : services_) s->removal_requested(obj);
    }
    // Deactivate the whole tree first (disable callbacks, routines end), then free it. The
    // list is the runtime's room, taken and given back, so a removal from a callback works in
    // room of its own.
    std::vector<GameObject*> tree = std::move(removal_room_);
    tree.assign(1, &obj);
    for (size_t i = 0; i < tree.size(); ++i)
        for (GameObject* c : tree[i]->children_) tree.push_back(c);
    obj.removal_done_ = true;
    obj.refresh_active();
    for (GameObject* g : tree) {
        g->removal_done_ = true;
        g->refresh_active();
        for (auto& c : g->components_) {
            routines_.cancel_owner(c.get());
            unqueue_start(*c);
            leave_kind_list(*c);
            if (c->live_) make_dead(*c);
        }
    }
    detach(obj);
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        GameObject* g = *it;
        tag_list(g->tag_).erase(*g);
        slots_[g->index_] = Slot{};
        free_slots_.push_back(g->index_);
        --object_count_;
        g->children_.clear();
        g->parent_ = nullptr;
        // Its components go first, as they would with it; their list's room is kept for the
        // next object.
        g->components_.clear();
        if (spare_component_lists_.size() < kSpareComponentLists)
            spare_component_lists_.push_back(std::move(g->components_));
        delete g;
    }
    removal_room_ = std::move(tree);
}

void Runtime::discard_staged(GameObject& obj) { destroy_now(obj); }

void Runtime::unstage(GameObject& obj) {
    obj.staged_ = false;
    for (GameObject* c : obj.children_) unstage(*c);
}

GameObject* Runtime::find_with_tag(std::string_view tag) const {
    return find_with_tag_if(tag, [](const GameObject&) { return true; });
}

std::vector<GameObject*> Runtime::find_all_with_tag(std::string_view tag) const {
    std::vector<GameObject*> out;
    auto it = by_tag_.find(std::string(tag));
    if (it == by_tag_.end()) return out;
    it->second.for_each([&](GameObject& g) {
        if (g.active_in_hierarchy_) out.push_back(&g);
    });
    return out;
}

int Runtime::count_with_tag(std::string_view tag) const {
    auto it = by_tag_.find(std::string(tag));
    if (it == by_tag_.end()) return 0;
    int n = 0;
    it->second.for_each([&](GameObject& g) { n += g.active_in_hierarchy_ ? 1 : 0; });
    return n;
}

GameObject* Runtime::find_by_name(std::string_view name, bool include_inactive) const {
    // Goes by slot number: with two objects of the same name, a newer one in a reused slot 3 is
    // found before an older one in slot 5.
    for (const Slot& s : slots_)
        if (s.object && s.object->name_ == name && !s.object->staged_ &&
            (include_inactive || s.object->active_in_hierarchy_))
            return s.object;
    return nullptr;
}

std::vector<GameObject*> Runtime::roots() const { return roots_.to_vector(); }

void Runtime::tag_changed(GameObject& obj, const std::string& old_tag) {
    tag_list(old_tag).erase(obj);
    tag_list(obj.tag_).push_back(obj);
}

void Runtime::layer_changed(GameObject& obj) {
    for (auto& s : services_) s->layer_changed(obj);
}

// ---- component lifecycle ---------------------------------------------------------------

void Runtime::component_attached(Component& c) {
    // Looked up by the dynamic type. The result is null for an unregistered type; such a component
    // still runs, but spawn cannot copy it.
    c.type_ = TypeRegistry::global().find(std::type_index(typeid(c)));
    if (c.object_->active_in_hierarchy_) component_activated(c);
}

void Runtime::component_activated(Component& c) {
    if (!c.created_) {
        // Set before the callback, so that on_create runs once even if it switches its object off
        // and on again. The guards below keep such a nested activation from listing the component
        // twice.
        c.created_ = true;
        c.on_create();
        if (!c.object_->active_in_hierarchy_) return;  // it switched its own object off
    }
    // Comes before the enabled test because active<T>() also has to find disabled components.
    join_kind_list(c);
    if (c.enabled_ && !c.live_) make_live(c);
}

void Runtime::component_deactivated(Component& c) {
    // Deactivation goes further than disabling: component_enabled_changed leaves routines and the
    // place in the kind list alone, while this ends both.
    routines_.cancel_owner(&c);
    unqueue_start(c);
    leave_kind_list(c);
    if (c.live_) make_dead(c);
}

void Runtime::component_enabled_changed(Component& c) {
    if (!c.object_->active_in_hierarchy_) return;
    if (c.enabled_ && !c.live_)
        make_live(c);
    else if (!c.enabled_ && c.live_)
        make_dead(c);
}

void Runtime::make_live(Component& c) {
    c.live_ = true;
    for (int k = 0; k < ComponentKind::kCalls; ++k)
        if (c.kind_->calls(static_cast<ComponentKind::Call>(k))) {
            c.*kCallIndex[k] = static_cast<int32_t>(to_call_[k].size());
            to_call_[k].push_back(&c);
        }
    if (!c.started_) queue_start(c);
    c.on_enable();
}

void Runtime::make_dead(Component& c) {
    c.live_ = false;
    for (int k = 0; k < ComponentKind::kCalls; ++k) {
        int32_t& at = c.*kCallIndex[k];
        if (at < 0) continue;
        to_call_[k][static_cast<size_t>(at)] = nullptr;
        at = -1;
        ++call_holes_;
    }
    unqueue_start(c);
    c.on_disable();
}

void Runtime::join_kind_list(Component& c) {
    if (c.kind_index_ >= 0) return;
    const uint32_t number = c.kind_->number();
    if (number >= active_by_kind_.size()) active_by_kind_.resize(number + 1);
    KindList& list = active_by_kind_[number];
    list.kind = c.kind_;
    c.kind_index_ = static_cast<int32_t>(list.members.size());
    list.members.push_back(&c);
}

void Runtime::leave_kind_list(Component& c) {
    if (c.kind_index_ < 0) return;
    active_by_kind_[c.kind_->number()].members[c.kind_index_] = nullptr;
    c.kind_index_ = -1;
    ++kind_holes_;
}

void Runtime::queue_start(Component& c) {
    if (c.start_index_ >= 0) return;
    c.start_index_ = static_cast<int32_t>(start_queue_.size());
    start_queue_.push_back(&c);
}

void Runtime::unqueue_start(Component& c) {
    if (c.start_index_ < 0) return;
    start_queue_[c.start_index_] = nullptr;
    c.start_index_ = -1;
}

void Runtime::run_starts() {
    // Starts may enable further components; they join the queue and start in this pass.
    for (size_t i = 0; i < start_queue_.size(); ++i) {
        Component* c = start_queue_[i];
        if (!c) continue;
        // The entry is given up before start() runs, so unqueue_start finds nothing to clear if
        // the component is disabled in there.
        start_queue_[i] = nullptr;
        c->start_index_ = -1;
        if (!c->live_ || c->started_) continue;
        // Set before the call, so a component that turns itself off and on inside start() is not
        // queued a second time.
        c->started_ = true;
        c->start();
    }
    start_queue_.clear();
}

template <class F>
void Runtime::for_each_to_call(ComponentKind::Call k, F&& f) {
    // Components that go live during the pass have not started and wait for their start.
    std::vector<Component*>& list = to_call_[k];
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!c || !c->started_) continue;
        f(*c);
        // Found empty just now: it leaves the list (still in its place, so not removed since).
        if (list[i] == c && !c->kind_->calls(k)) {
            list[i] = nullptr;
            c->*kCallIndex[k] = -1;
            ++call_holes_;
        }
    }
}

namespace {

// Squeezes the holes out of `list`, keeping the order, and tells each member its new place.
void squeeze(std::vector<Component*>& list, int32_t Component::*place) {
    // The write place w never passes the read place, so the list can be squeezed in place: {A,
    // null, C} becomes {A, C}, and C's place changes from 2 to 1.
    size_t w = 0;
    for (Component* c : list) {
        if (!c) continue;
        c->*place = static_cast<int32_t>(w);
        list[w++] = c;
    }
    list.resize(w);
}

}  // namespace

void Runtime::compact_live() {
    if (call_holes_ > 0)
        for (int k = 0; k < ComponentKind::kCalls; ++k) squeeze(to_call_[k], kCallIndex[k]);
    call_holes_ = 0;
    if (kind_holes_ > 0)
        for (KindList& list : active_by_kind_) squeeze(list.members, &Component::kind_index_);
    kind_holes_ = 0;
}

// ---- frame loop ------------------------------------------------------------------------

void Runtime::step_frame(double real_delta) {
    time_.begin_frame(real_delta);
    routine_frame_ = time_.frame_count();

    // 1. input
    for (auto& s : services_) s->begin_frame(*this);

    // 2. fixed steps
    while (time_.next_fixed_step()) {
        routine_clock_ = time_.time_exact();
        run_starts();
        for_each_to_call(ComponentKind::fixed_update_call, [](Component& c) { c.fixed_update(); });
        for (auto& s : services_) s->fixed_step(*this, time_.fixed_delta_time());
    }
    time_.end_fixed_steps();
    routine_clock_ = time_.time_exact();

    // 3. starts, updates, routines, late updates
    run_starts();
    for_each_to_call(ComponentKind::update_call, [](Component& c) { c.update(); });
    routines_.run_due();
    for_each_to_call(ComponentKind::late_update_call, [](Component& c) { c.late_update(); });

    // 4. GUI and drawing
    for (auto& s : services_) s->begin_gui(*this);
    for_each_to_call(ComponentKind::gui_call, [](Component& c) { c.on_gui(); });
    for (auto& s : services_) s->draw(*this);

    // 5. removals, then a pending scene load
    flush_removals();
    compact_live();
    if (pending_scene_ >= 0) {
        int k = pending_scene_;
        pending_scene_ = -1;
        load_scene_now(k);
    }
}

void Runtime::flush_removals() {
    const double now = time_.time_exact() + 1e-6;  // as for routine waits
    for (size_t i = 0; i < delayed_removals_.size();) {
        if (delayed_removals_[i].due <= now) {
            if (GameObject* g = delayed_removals_[i].object.get()) destroy(*g);
            // The last entry fills the gap and i stays put, so that entry is checked next. Delayed
            // removals are therefore not handled in a guaranteed order.
            delayed_removals_[i] = delayed_removals_.back();
            delayed_removals_.pop_back();
        } else {
            ++i;
        }
    }
    // Disable callbacks may ask for more removals; they are taken in the same pass.
    for (size_t i = 0; i < pending_removals_.size(); ++i)
        if (GameObject* g = pending_removals_[i].get()) destroy_now(*g);
    pending_removals_.clear();
}

void Runtime::run_frames(int frames, double frame_time) {
    for (int i = 0; i < frames; ++i) step_frame(frame_time);
}

void Runtime::run_seconds(double seconds, double frame_time) {
    // Rounds to the nearest whole frame: 1.2 seconds at 0.25 per frame is 4.8 + 0.5, cut to 5
    // frames; 1.1 seconds gives 4.
    int frames = static_cast<int>(seconds / frame_time + 0.5);
    run_frames(frames, frame_time);
}

bool Runtime::press_button(std::string_view object_name) {
    GameObject* g = find_by_name(object_name);
    if (!g) return false;
    for (const auto& c : g->components_) {
        // Pressable is not related to Component, so this casts across to another base of the same
        // object. Disabled buttons are passed over.
        if (auto* p = dynamic_cast<Pressable*>(c.get()); p && c->active_and_enabled()) {
            p->press();
            // Returns without touching the component list again, as press() may have changed it.
            return true;
        }
    }
    return false;
}

// ---- scenes ----------------------------------------------------------------------------

void Runtime::register_scene(int build_index, std::filesystem::path file) {
    scenes_[build_index] = SceneSource{std::move(file), {}};
}

void Runtime::register_scene(int build_index, std::function<void(Runtime&)> build) {
    scenes_[build_index] = SceneSource{{}, std::move(build)};
}

// Only notes the number, so callbacks can ask for a new scene without the lists being torn down
// under them. The last request in a frame wins, and a negative number leaves none pending.
void Runtime::load_scene(int build_index) { pending_scene_ = build_index; }

void Runtime::unload_all() {
    for (auto& s : services_) s->scene_unloading(*this);
    // Handles, not pointers: a disable callback may move or remove other objects.
    std::vector<ObjRef> all;
    roots_.for_each([&](GameObject& g) { all.push_back(g.ref()); });
    for (ObjRef r : all)
        if (GameObject* g = r.get()) destroy_now(*g);
    pending_removals_.clear();
    delayed_removals_.clear();
    start_queue_.clear();
    compact_live();
}

bool Runtime::load_scene_now(int build_index) {
    auto it = scenes_.find(build_index);
    if (it == scenes_.end()) {
        failure_ = "there is no scene with build index " + std::to_string(build_index);
        log::error(failure_);
        return false;
    }
    if (it->second.build) {
        unload_all();
        scene_index_ = build_index;
        it->second.build(*this);
        return true;
    }
    SceneLoadResult result = stage_scene_file(it->second.file);
    if (!result.ok()) {
        for (const std::string& e : result.errors) log::error(e);
        failure_ = "scene " + std::to_string(build_index) + " (" + it->second.file.string() +
                   ") was not started: " + std::to_string(result.errors.size()) +
                   (result.errors.size() == 1 ? " problem" : " problems") + " in its data";
        log::error(failure_);
        return false;
    }
    // The new scene checked out: the old one goes, the new one comes to life in file order.
    std::vector<GameObject*> keep = result.roots;
    std::unordered_set<GameObject*> fresh(keep.begin(), keep.end());
    std::vector<ObjRef> old;
    roots_.for_each([&](GameObject& g) {
        if (!fresh.count(&g)) old.push_back(g.ref());
    });
    for (auto& s : services_) s->scene_unloading(*this);
    for (ObjRef r : old)
        if (GameObject* g = r.get()) destroy_now(*g);
    pending_removals_.clear();
    delayed_removals_.clear();
    compact_live();
    scene_index_ = build_index;
    for (GameObject* g : keep) unstage(*g);
    for (GameObject* g : keep) g->refresh_active();
    return true;
}

SceneLoadResult Runtime::stage_scene_file(const std::filesystem::path& file) {
    std::unique_ptr<StagedScene>& kept = kept_scenes_[file.generic_string()];
    if (kept && kept->files_unchanged()) {
        try {
            SceneLoadResult copy;
            copy.roots = kept->stage_copy(*this);
            return copy;
        } catch (const std::exception&) {
            // The copy left nothing behind; reading the file reports what is wrong, if anything.
        }
    }
    kept.reset();
    SceneLoadResult result = load_scene_file(*this, file);
    try {
        if (result.ok()) kept = std::make_unique<StagedScene>(result);
    } catch (const std::exception&) {
        // Not kept: the next load reads the file again.
    }
    return result;
}

// ---- loader access ---------------------------------------------------------------------

GameObject& SceneBuilder::create(Runtime& rt, std::string name, GameObject* parent,
                                 bool is_template) {
    GameObject& obj = rt.new_object(std::move(name), parent, true);
    obj.template_ = is_template;
    return obj;
}

void SceneBuilder::set_parent(GameObject& child, GameObject* parent) {
    child.runtime().reparent(child, parent);
}

void SceneBuilder::discard(Runtime& rt, GameObject& root) { rt.discard_staged(root); }

// Writes the flag alone, with no refresh and no callbacks; it takes effect when load_scene_now
// refreshes the roots.
void SceneBuilder::set_active_flag(GameObject& obj, bool active) { obj.active_self_ = active; }

}  // namespace sp
