#include "core/staged_scene.h"

#include <algorithm>

#include "core/fields.h"
#include "core/game_object.h"
#include "core/runtime.h"

namespace sp {

namespace {

uint64_t key_of(ObjRef r) { return (uint64_t(r.index()) << 32) | r.serial(); }

// Copies into the kept scene: references stay as they are (they name the loaded objects,
// which the keys tell apart), lists are the kept scene's own.
class KeepRemap final : public RefRemap {
public:
    ObjRef map(ObjRef r) const override { return r; }
    bool shares_lists() const override { return false; }
};

// Copies out of the kept scene: references to kept objects and templates go to their copies.
class CopyRemap final : public RefRemap {
public:
    CopyRemap(const std::vector<std::pair<uint64_t, uint32_t>>& keys,
              const std::vector<GameObject*>& made)
        : keys_(keys), made_(made) {}
    ObjRef map(ObjRef r) const override {
        const uint64_t k = key_of(r);
        auto it = std::lower_bound(keys_.begin(), keys_.end(), k,
                                   [](const auto& p, uint64_t want) { return p.first < want; });
        return it != keys_.end() && it->first == k ? made_[it->second]->ref() : r;
    }
    ObjRef map_template(ObjRef r) const override { return map(r); }
    bool shares_lists() const override { return false; }

private:
    const std::vector<std::pair<uint64_t, uint32_t>>& keys_;
    const std::vector<GameObject*>& made_;
};

void copy_fields(const TypeInfo& info, Component& to, const Component& from, const RefRemap& m) {
    for (const FieldInfo& f : info.fields) f.copy(to, from, m);
    to.set_enabled(from.enabled());
}

}  // namespace

StagedScene::StagedScene(const SceneLoadResult& loaded) : files_(loaded.files) {
    const size_t n = loaded.made.size();
    objects_.resize(n);
    keys_.reserve(n);
    for (size_t i = 0; i < n; ++i)
        keys_.emplace_back(key_of(loaded.made[i].obj->ref()), static_cast<uint32_t>(i));
    std::sort(keys_.begin(), keys_.end());
    auto index_of = [&](const GameObject* g) -> int32_t {
        if (!g) return -1;
        auto it = std::lower_bound(keys_.begin(), keys_.end(), std::pair(key_of(g->ref()), 0u));
        return static_cast<int32_t>(it->second);
    };

    const KeepRemap keep;
    std::vector<std::pair<uint32_t, uint32_t>> tagged;  // (place in the tag's list, index)
    for (size_t i = 0; i < n; ++i) {
        const GameObject& g = *loaded.made[i].obj;
        Kept& k = objects_[i];
        k.name = g.name_;
        k.tag = g.tag_;
        k.layer = g.layer_;
        k.active = g.active_self_;
        k.is_template = g.template_;
        k.position = g.local_position_;
        k.rotation = g.local_rotation_;
        k.scale = g.local_scale_;
        k.made_under = index_of(loaded.made[i].made_under);
        k.parent = index_of(g.parent_);
        k.components.reserve(g.components_.size());
        for (const auto& c : g.components_) {
            const TypeInfo& info = *c->type_info();  // the loader makes registered types only
            Part& part = k.components.emplace_back(Part{&info, info.create()});
            copy_fields(info, *part.kept, *c, keep);
        }
        if (g.tag_ != "Untagged")  // a new object's
            tagged.emplace_back(g.tag_position_, static_cast<uint32_t>(i));
    }
    // A tag's list keeps the order its objects took it in, which is not the order they were
    // made in (the loader reads an object's children before its tag).
    std::stable_sort(tagged.begin(), tagged.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    tag_order_.reserve(tagged.size());
    for (const auto& t : tagged) tag_order_.push_back(t.second);
    roots_.reserve(loaded.roots.size());
    for (const GameObject* r : loaded.roots) roots_.push_back(static_cast<uint32_t>(index_of(r)));
}

StagedScene::~StagedScene() = default;

bool StagedScene::files_unchanged() const {
    for (const ReadFile& f : files_) {
        AssetVersion now;
        if (!asset_version(f.path, now) || !(now == f.version)) return false;
    }
    return true;
}

std::vector<GameObject*> StagedScene::stage_copy(Runtime& rt) const {
    const size_t n = objects_.size();
    std::vector<GameObject*> made, tops;
    made.reserve(n);
    tops.reserve(n);
    try {
        for (const Kept& k : objects_) {
            GameObject* under =
                k.made_under >= 0 ? made[static_cast<size_t>(k.made_under)] : nullptr;
            GameObject& g = rt.new_object(k.name, under, true);
            made.push_back(&g);
            g.template_ = k.is_template;
            g.layer_ = k.layer;
            g.active_self_ = k.active;
            g.local_position_ = k.position;
            g.local_rotation_ = k.rotation;
            g.local_scale_ = k.scale;
        }
        const CopyRemap remap(keys_, made);
        for (size_t i = 0; i < n; ++i)
            for (const Part& part : objects_[i].components)
                copy_fields(*part.info, made[i]->attach(part.info->create()), *part.kept, remap);
        for (uint32_t i : tag_order_) made[i]->set_tag(objects_[i].tag);
        for (size_t i = 0; i < n; ++i) {
            const Kept& k = objects_[i];
            if (k.parent != k.made_under)
                rt.reparent(*made[i], made[static_cast<size_t>(k.parent)]);
        }
        rt.placement_changed();
    } catch (...) {
        // Nothing of a copy that could not be finished stays behind (children go with their
        // parent, so only the current tops are discarded, found while all are there).
        for (GameObject* g : made)
            if (!g->parent_) tops.push_back(g);
        for (GameObject* g : tops) rt.discard_staged(*g);
        throw;
    }
    std::vector<GameObject*> roots;
    roots.reserve(roots_.size());
    for (uint32_t i : roots_) roots.push_back(made[i]);
    return roots;
}

}  // namespace sp
