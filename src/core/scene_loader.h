#pragma once
// Reads scene and template files (JSON under assets/) into staged objects: built, with their
// fields set and checked, but inactive and with no callback run. Only when the whole file and
// every template it names check out does the runtime bring the objects to life; otherwise
// every problem is reported, one message each, and nothing of the file remains.
//
// Scene file:    { "objects": [ OBJECT, ... ] }
// Template file: { "template": OBJECT }              (assets/templates/NAME.json)
// OBJECT:        { "name": "Player", "id": "player", "tag": "Player", "layer": 0,
//                  "active": true, "position": [0, 1, 0], "rotation": [0, 90, 0],
//                  "scale": [1, 1, 1], "parent": "id of a top-level object",
//                  "components": [ { "type": "FpsC", "enabled": true, "speed": 6 } ],
//                  "children": [ OBJECT, ... ] }
// References: an object by its id (or its name when that is unique in the file), null for
// none; a template by "template:NAME"; a component by its object (the field's type picks the
// component).

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/asset_file.h"

namespace sp {

class Component;
class GameObject;
class Runtime;

// A staged object and the parent it was made under: a top-level object that names a "parent"
// moves under it once the whole file is read.
struct StagedObject {
    GameObject* obj;
    GameObject* made_under;
};

struct ReadFile {
    std::filesystem::path path;
    AssetVersion version;  // as read
};

struct SceneLoadResult {
    std::vector<GameObject*> roots;   // staged top-level objects of the file and its templates
    std::vector<std::string> errors;  // one message per problem; empty when the file is good
    // When the load is good: every staged object in the order made, and every file read (the
    // scene's first, unless it came as text, then its templates').
    std::vector<StagedObject> made;
    std::vector<ReadFile> files;
    bool ok() const { return errors.empty(); }
};

// `file` is absolute, or relative to the runtime's asset folder.
SceneLoadResult load_scene_file(Runtime& rt, const std::filesystem::path& file);
// The same for scene data already in memory; `name` stands for the file in messages. Templates
// it names are still read from the asset folder.
SceneLoadResult load_scene_text(Runtime& rt, std::string_view text, std::string_view name);

// Creates and discards staged objects for the loader; only the loader uses it.
class SceneBuilder {
public:
    static GameObject& create(Runtime& rt, std::string name, GameObject* parent, bool is_template);
    static void set_parent(GameObject& child, GameObject* parent);
    static void discard(Runtime& rt, GameObject& root);
    static void set_active_flag(GameObject& obj, bool active);
    // Adds a component made from its registered type (on a staged object: no callback runs).
    static Component& attach(GameObject& obj, std::unique_ptr<Component> c);
};

}  // namespace sp
