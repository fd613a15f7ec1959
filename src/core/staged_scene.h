#pragma once
// A scene file as the loader staged it, kept aside so that loading the file again (a mission
// restarted, the next mission of a mode) copies it instead of reading and parsing the file.
// The kept objects are no part of the runtime: no slot, no list, no query or service sees
// them, and no callback runs on them. A copy is made the way the loader makes a scene:
// objects in the same order (so they take the same slots and serial numbers), components in
// the same order, tags taken in the same order, references pointing into the copy, and it
// comes out staged, to be brought to life like a scene just read.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/math.h"
#include "core/scene_loader.h"

namespace sp {

class Component;
class GameObject;
class Runtime;
struct TypeInfo;

class StagedScene {
public:
    // Keeps a copy of what a good load staged, before anything of it has run.
    explicit StagedScene(const SceneLoadResult& loaded);
    ~StagedScene();
    StagedScene(const StagedScene&) = delete;
    StagedScene& operator=(const StagedScene&) = delete;

    // Whether every file it was read from is still as it was read.
    bool files_unchanged() const;
    // A staged copy in `rt`; its top-level objects in the order the load returned them.
    std::vector<GameObject*> stage_copy(Runtime& rt) const;
    size_t object_count() const { return objects_.size(); }

private:
    struct Part {
        const TypeInfo* info;
        std::unique_ptr<Component> kept;  // made from the type, attached to no object
    };
    struct Kept {
        std::string name, tag;
        int layer = 0;
        bool active = true, is_template = false;
        Vec3 position{0.f}, scale{1.f};
        Quat rotation = identity_rotation();
        // Indices of the parent it was made under and of its parent in the end; -1: none.
        int32_t made_under = -1, parent = -1;
        std::vector<Part> components;
    };

    std::vector<Kept> objects_;        // in the order made
    std::vector<uint32_t> tag_order_;  // the tagged ones, in the order they took their tags
    std::vector<uint32_t> roots_;
    // The handle key of each loaded object, sorted, with its index: references in the kept
    // components still name the objects of the load they were kept from.
    std::vector<std::pair<uint64_t, uint32_t>> keys_;
    std::vector<ReadFile> files_;
};

}  // namespace sp
