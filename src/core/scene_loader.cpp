#include "core/scene_loader.h"

#include "core/asset_file.h"
#include "core/asset_name.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/component.h"
#include "core/fields.h"
#include "core/game_object.h"
#include "core/quote.h"
#include "core/runtime.h"
#include "core/scene_json.h"

namespace sp {

Component& SceneBuilder::attach(GameObject& obj, std::unique_ptr<Component> c) {
    return obj.attach(std::move(c));
}

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// A top-level object is at depth 1, so 64 levels load and a non-empty "children" list on the 64th
// is refused. This also bounds the recursion between create_tree and read_object_keys.
constexpr int kMaxObjectDepth = 64;
// Counts templates being read inside one another, not templates in total: the 32nd in a chain
// still loads, a 33rd named by it is refused.
constexpr int kMaxTemplateChain = 32;

using json_pointer::join;

std::string q(std::string_view s) { return quote_text(s); }
std::string q1(std::string_view s) { return quote_text(s, '\''); }

// The id is added only when it tells more than the name: name Door with id d1 shows both, name
// Door with id Door shows the name alone.
std::string object_label(const std::string& name, bool named, const std::string& id) {
    std::string s = named ? "object " + q(name) : std::string("unnamed object");
    if (!id.empty() && (!named || id != name)) s += " (id " + q(id) + ")";
    return s;
}

class Loader;

// What the later passes need about one object. `j` and `parent_value` point into the `doc_` of the
// owning FileLoad, so they hold only while that document is neither changed nor destroyed.
struct ObjectRec {
    GameObject* obj = nullptr;
    const json* j = nullptr;
    std::string ptr;
    std::string label;
    // The object's place in the file, not in the game: it stays true after link_parents has given
    // the object a parent.
    bool top_level = false;
    const json* parent_value = nullptr;  // "parent" of a top-level object
};

// Where a component is and what messages call it are built only for a message: a good file
// needs neither.
struct ComponentRec {
    Component* comp = nullptr;
    const TypeInfo* info = nullptr;
    const json* j = nullptr;
    const ObjectRec* owner = nullptr;
    size_t index = 0;                      // in the owner's "components"
    std::vector<const FieldInfo*> failed;  // already reported; not checked again

    std::string ptr() const { return join(join(owner->ptr, "components"), index); }
    std::string label() const { return owner->label + " > component " + q(info->name); }
    std::string field_label(std::string_view key) const { return label() + " > field " + q(key); }
};

// One scene or template file: its objects, and the references inside it.
class FileLoad final : public RefResolver {
public:
    // An empty template name means a scene. `is_template_` reads the member because the parameter
    // has been moved from by then, which works since `template_name_` is declared before it.
    FileLoad(Loader& loader, std::string display, std::string template_name)
        : loader_(loader),
          display_(std::move(display)),
          template_name_(std::move(template_name)),
          is_template_(!template_name_.empty()) {}

    void run(const fs::path& path);
    void run_text(std::string_view text);
    std::vector<GameObject*> roots() const;

    ObjRef object(std::string_view id, std::string& error) override;
    ObjRef template_root(std::string_view name, std::string& error) override;
    const fs::path& asset_dir() const override;

private:
    void error(const std::string& context, const std::string& problem, const std::string& ptr);
    bool parse(std::string_view text);
    bool check_shape();
    void create_tree(const json& j, const std::string& ptr, GameObject* parent, int depth);
    void read_object_keys(size_t index, int depth);
    void add_components();
    void load_fields();
    void link_parents();
    void check_fields();
    // Finds a top-level object by id, else by unique name; -1 with `error` set when none.
    long find_top_level(const std::string& id, std::string& error) const;

    Loader& loader_;
    std::string display_;
    std::string template_name_;
    bool is_template_;
    json doc_;
    std::deque<ObjectRec> objects_;
    std::vector<ComponentRec> components_;
    // Index into `objects_` of the first object with the id, at any depth; a later duplicate is
    // reported and not entered.
    std::unordered_map<std::string, size_t> by_id_;
    // Holds named objects at any depth. Sharing a name is no error by itself, only when a
    // reference or "parent" cannot tell which one is meant.
    std::unordered_map<std::string, std::vector<size_t>> by_name_;
};

// State of one load_scene_file call: every file read, every staged object, every error.
class Loader {
public:
    explicit Loader(Runtime& rt) : rt_(rt), asset_dir_(rt.asset_dir()) {}

    GameObject& create(std::string name, GameObject* parent, bool is_template) {
        if (!parent) created_roots_.push_back(nullptr);  // room first: no untracked object
        GameObject& g = SceneBuilder::create(rt_, std::move(name), parent, is_template);
        if (!parent) created_roots_.back() = &g;
        made_.push_back({&g, parent});
        return g;
    }

    void file_read(const fs::path& path, const AssetVersion& version) {
        files_.push_back({path, version});
    }

    void add_error(std::string e) { errors_.push_back(std::move(e)); }

    // Called as soon as a template's root exists, before any of its fields are read, so a
    // template naming itself (or a cycle of templates) finds the root instead of looping.
    void template_created(const std::string& name, GameObject& root) {
        templates_[name].root = &root;
        template_roots_.push_back(&root);
    }

    // Gives the root object of a template, reading its file on the first request and answering
    // from `templates_` after that. On failure the reference is empty and `err` says why.
    ObjRef template_root(std::string_view name, std::string& err) {
        if (!valid_asset_name(name)) {
            err = "template name " + q1(name) +
                  " is not allowed: use letters, digits and _ . / - for a file inside "
                  "templates/, with no \"..\", \".\" or empty folder names";
            return {};
        }
        std::string key(name);
        if (auto it = templates_.find(key); it != templates_.end()) {
            // Also reached by a template naming itself, or a cycle: the root exists already.
            if (it->second.root) return ObjRef(it->second.root);
            err = it->second.error;
            return {};
        }
        const std::string display = "templates/" + key + ".json";
        fs::path path = asset_dir_ / "templates" / (key + ".json");
        std::error_code ec;
        if (!fs::exists(path, ec)) {
            err = "no template " + q1(key) + " (" + display + " does not exist)";
            templates_[key].error = err;
            return {};
        }
        // This refusal is not stored in `templates_`, so a shorter chain that names the same
        // template later in the load can still read it.
        if (template_chain_ >= kMaxTemplateChain) {
            err = "templates name further templates more than " +
                  std::to_string(kMaxTemplateChain) + " deep";
            return {};
        }
        ++template_chain_;
        {
            // The nested load runs all its passes here, while load_fields of the naming file
            // waits. Its FileLoad and document go at the end of the block; the objects stay.
            FileLoad file(*this, display, key);
            file.run(path);
        }
        --template_chain_;
        TemplateEntry& e = templates_[key];
        // A root counts as found even when its file had errors, since those are in `errors_` and
        // fail the whole load anyway.
        if (e.root) return ObjRef(e.root);
        e.error =
            "template " + q1(key) + " could not be loaded (see the errors of " + display + ")";
        err = e.error;
        return {};
    }

    // Shows a file relative to the asset folder when it lies inside. With assets in /game/assets,
    // /game/assets/scenes/a.json becomes scenes/a.json, while /game/b.json would give
    // ../../game-style steps upward starting with ".." and so keeps its full path.
    std::string display_name(const fs::path& file) const {
        if (file.is_relative()) return one_line(file.lexically_normal().generic_string());
        std::error_code ec;
        fs::path base = fs::absolute(asset_dir_, ec).lexically_normal();
        if (!ec) {
            fs::path rel = file.lexically_normal().lexically_relative(base);
            if (!rel.empty() && *rel.begin() != "..") return one_line(rel.generic_string());
        }
        return one_line(file.generic_string());
    }

    // Deletes every staged tree this call made, scene and templates. Objects that became
    // children are deleted with their new parent, so only the current tops are discarded
    // (found first, while every object is still there).
    void discard_all() {
        for (GameObject*& g : created_roots_)
            if (g && g->parent() != nullptr) g = nullptr;
        for (GameObject* g : created_roots_)
            if (g) SceneBuilder::discard(rt_, *g);
        created_roots_.clear();
    }

    Runtime& rt_;
    fs::path asset_dir_;
    std::vector<std::string> errors_;
    std::vector<GameObject*> template_roots_;
    std::vector<StagedObject> made_;
    std::vector<ReadFile> files_;

private:
    struct TemplateEntry {
        GameObject* root = nullptr;
        std::string error;  // why there is no root
    };
    std::vector<GameObject*> created_roots_;  // every staged object made without a parent
    std::unordered_map<std::string, TemplateEntry> templates_;
    int template_chain_ = 0;
};

// Adds one line to the shared list, leaving out an empty context or pointer. A nameless first
// object gives: <display>: unnamed object: needs a "name" (at /objects/0).
void FileLoad::error(const std::string& context, const std::string& problem,
                     const std::string& ptr) {
    std::string line = display_ + ": ";
    if (!context.empty()) line += context + ": ";
    line += problem;
    if (!ptr.empty()) line += " (at " + one_line(ptr) + ")";
    loader_.add_error(std::move(line));
}

const fs::path& FileLoad::asset_dir() const { return loader_.asset_dir_; }

ObjRef FileLoad::template_root(std::string_view name, std::string& error) {
    return loader_.template_root(name, error);
}

// Resolves a reference to an object at any depth of this file. An id wins over a name, so an
// object named Door does not get in the way of another whose id is Door. The indexes belong to one
// file, so a reference cannot reach into another.
ObjRef FileLoad::object(std::string_view id, std::string& error) {
    std::string key(id);
    if (auto it = by_id_.find(key); it != by_id_.end()) return ObjRef(objects_[it->second].obj);
    if (auto it = by_name_.find(key); it != by_name_.end()) {
        if (it->second.size() == 1) return ObjRef(objects_[it->second.front()].obj);
        error = "the name " + q1(key) + " is shared by " + std::to_string(it->second.size()) +
                " objects in " + display_ + ": give the one meant an \"id\" and use that";
        return {};
    }
    error = "no object with id or name " + q1(key) + " in " + display_;
    return {};
}

void FileLoad::run(const fs::path& path) {
    std::string text, problem;
    AssetVersion version;
    switch (read_asset_file(path, text, problem, &version)) {
        case AssetRead::read:
            loader_.file_read(path, version);
            run_text(text);
            return;
        case AssetRead::missing:
            error("", "the file does not exist", "");
            return;
        case AssetRead::unusable:
            error("", problem, "");
            return;
    }
}

// Fields may refer to objects further down the file, so the whole tree and its components exist
// before any field is read; checks come last, on loaded values. A bad parse or shape leaves
// nothing to walk, but problems found later do not stop the passes, so one load can list many.
void FileLoad::run_text(std::string_view text) {
    if (!parse(text)) return;
    if (!check_shape()) return;
    if (is_template_) {
        create_tree(doc_.at("template"), "/template", nullptr, 1);
    } else {
        const json& list = doc_.at("objects");
        for (size_t i = 0; i < list.size(); ++i)
            create_tree(list[i], join(std::string("/objects"), i), nullptr, 1);
    }
    add_components();
    load_fields();
    link_parents();
    check_fields();
}

bool FileLoad::parse(std::string_view text) {
    JsonText parsed = parse_json_text(text);
    if (parsed.error) {
        const JsonTextError& e = *parsed.error;
        if (e.line == 0)
            error("", e.problem, "");
        else
            loader_.add_error(display_ + ":" + std::to_string(e.line) + ":" +
                              std::to_string(e.column) + ": " + e.problem);
        return false;
    }
    doc_ = std::move(parsed.doc);
    for (const std::string& ptr : parsed.duplicates) {
        size_t slash = ptr.rfind('/');
        error("", "the key " + q(ptr.substr(slash + 1)) + " is given twice", ptr);
    }
    return true;
}

// Makes sure the tree can be walked, so that the at() calls in run_text find their key with the
// right type. Unknown keys are errors too but do not make this return false.
bool FileLoad::check_shape() {
    const char* top_key = is_template_ ? "template" : "objects";
    auto shape = [&]() { return std::string("expected an object with \"") + top_key + "\""; };
    if (!doc_.is_object()) {
        error("", shape() + ", got " + describe_json(doc_), "");
        return false;
    }
    for (const auto& item : doc_.items())
        if (item.key() != top_key)
            error("", "unknown key " + q(item.key()), join(std::string(), item.key()));
    auto it = doc_.find(top_key);
    if (it == doc_.end()) {
        error("", shape() + ", got an object without it", "");
        return false;
    }
    const std::string ptr = join(std::string(), top_key);
    if (is_template_ && !it->is_object()) {
        error("", "\"template\": expected an object, got " + describe_json(*it), ptr);
        return false;
    }
    if (!is_template_ && !it->is_array()) {
        error("", "\"objects\": expected a list of objects, got " + describe_json(*it), ptr);
        return false;
    }
    return true;
}

// Creates one object and, through read_object_keys, those nested in it. A bad name or id is
// reported but the object is still made, so that its other keys, components and children are
// checked in the same load.
void FileLoad::create_tree(const json& j, const std::string& ptr, GameObject* parent, int depth) {
    if (!j.is_object()) {
        error("", "expected an object, got " + describe_json(j), ptr);
        return;
    }
    ObjectRec rec;
    rec.j = &j;
    rec.ptr = ptr;
    rec.top_level = parent == nullptr;

    std::string name, id;
    bool named = false;
    // Held back because the label needs both name and id: an error about the name can then still
    // show the id.
    std::vector<std::pair<std::string, std::string>> problems;  // (problem, pointer)
    if (auto it = j.find("name"); it == j.end()) {
        problems.emplace_back("needs a \"name\"", ptr);
    } else if (!it->is_string()) {
        problems.emplace_back("\"name\": expected a text, got " + describe_json(*it),
                              join(ptr, "name"));
    } else {
        name = it->get<std::string>();
        named = true;
    }
    if (auto it = j.find("id"); it != j.end()) {
        if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
            problems.emplace_back("\"id\": expected a non-empty text, got " + describe_json(*it),
                                  join(ptr, "id"));
        } else {
            id = it->get<std::string>();
        }
    }
    rec.label = object_label(name, named, id);
    for (const auto& [problem, where] : problems) error(rec.label, problem, where);

    const bool template_root = is_template_ && parent == nullptr;
    rec.obj = &loader_.create(name, parent, template_root);
    if (template_root) loader_.template_created(template_name_, *rec.obj);

    const size_t index = objects_.size();
    objects_.push_back(std::move(rec));
    if (named) by_name_[name].push_back(index);
    if (!id.empty()) {
        auto [it, added] = by_id_.try_emplace(id, index);
        if (!added) {
            error(objects_[index].label,
                  "the id " + q(id) + " is already used at " + objects_[it->second].ptr,
                  join(ptr, "id"));
        }
    }
    read_object_keys(index, depth);
}

void FileLoad::read_object_keys(size_t index, int depth) {
    // Children are added to objects_ below; a deque keeps this reference valid.
    ObjectRec& rec = objects_[index];
    const json& j = *rec.j;
    const std::string& ptr = rec.ptr;
    const std::string& label = rec.label;
    GameObject& obj = *rec.obj;

    for (const auto& item : j.items()) {
        const std::string& key = item.key();
        const json& v = item.value();
        auto kptr = [&] { return join(ptr, key); };
        std::string err;
        auto bad = [&](const std::string& problem) {
            error(label, q(key) + ": " + problem, kptr());
        };
        if (key == "name" || key == "id") {
            continue;  // read above
        } else if (key == "tag") {
            if (!v.is_string() || v.get_ref<const std::string&>().empty())
                bad("expected a non-empty text, got " + describe_json(v));
            else
                obj.set_tag(v.get<std::string>());
        } else if (key == "layer") {
            int32_t layer = 0;
            if (!FieldCodec<int32_t>::load(layer, v, *this, err))
                bad(err);
            else if (layer < 0 || layer > 31)
                bad("expected a layer from 0 to 31, got " + describe_json(v));
            else
                obj.set_layer(layer);
        } else if (key == "active") {
            bool active = true;
            if (!FieldCodec<bool>::load(active, v, *this, err))
                bad(err);
            else
                SceneBuilder::set_active_flag(obj, active);
        } else if (key == "position" || key == "scale") {
            Vec3 p;
            if (!FieldCodec<Vec3>::load(p, v, *this, err))
                bad(err);
            else if (key == "position")
                obj.set_local_position(p);
            else
                obj.set_local_scale(p);
        } else if (key == "rotation") {
            Quat r;
            if (!FieldCodec<Quat>::load(r, v, *this, err))
                bad(err);
            else
                obj.set_local_rotation(r);
        } else if (key == "parent") {
            if (!rec.top_level)
                bad("only top-level objects name a parent; nest this one in \"children\"");
            else if (!v.is_string())
                bad("expected the id of a top-level object, got " + describe_json(v));
            else
                rec.parent_value = &v;
        } else if (key == "components") {
            if (!v.is_array()) bad("expected a list of components, got " + describe_json(v));
        } else if (key == "children") {
            if (!v.is_array()) {
                bad("expected a list of objects, got " + describe_json(v));
            } else if (!v.empty() && depth >= kMaxObjectDepth) {
                bad("objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels");
            } else {
                const std::string children = kptr();
                for (size_t i = 0; i < v.size(); ++i)
                    create_tree(v[i], join(children, i), &obj, depth + 1);
            }
        } else {
            error(label, "unknown key " + q(key), kptr());
        }
    }
}

void FileLoad::add_components() {
    for (const ObjectRec& rec : objects_) {
        auto list = rec.j->find("components");
        if (list == rec.j->end() || !list->is_array()) continue;
        for (size_t i = 0; i < list->size(); ++i) {
            const json& cj = (*list)[i];
            ComponentRec cr;
            cr.j = &cj;
            cr.owner = &rec;
            cr.index = i;
            auto cptr = [&] { return cr.ptr(); };
            if (!cj.is_object()) {
                error(rec.label, "expected a component {\"type\": ...}, got " + describe_json(cj),
                      cptr());
                continue;
            }
            auto type = cj.find("type");
            if (type == cj.end()) {
                error(rec.label, "the component needs a \"type\"", cptr());
                continue;
            }
            if (!type->is_string()) {
                error(rec.label, "\"type\": expected a text, got " + describe_json(*type),
                      join(cptr(), "type"));
                continue;
            }
            const std::string& type_name = type->get_ref<const std::string&>();
            const TypeInfo* info = TypeRegistry::global().find(type_name);
            if (!info) {
                error(rec.label, "unknown component type " + q(type_name), join(cptr(), "type"));
                continue;
            }
            cr.info = info;
            std::unique_ptr<Component> made;
            try {
                if (info->create) made = info->create();
            } catch (const std::exception& e) {
                error(cr.label(), "could not be made: " + one_line(e.what()), cptr());
                continue;
            }
            if (!made) {
                error(cr.label(), "the type cannot be made from scene data", cptr());
                continue;
            }
            cr.comp = &SceneBuilder::attach(*rec.obj, std::move(made));
            if (auto en = cj.find("enabled"); en != cj.end()) {
                if (!en->is_boolean())
                    error(cr.label(),
                          "\"enabled\": expected true or false, got " + describe_json(*en),
                          join(cptr(), "enabled"));
                else
                    cr.comp->set_enabled(en->get<bool>());
            }
            components_.push_back(std::move(cr));
        }
    }
}

void FileLoad::load_fields() {
    for (ComponentRec& cr : components_) {
        for (const auto& item : cr.j->items()) {
            const std::string& key = item.key();
            if (key == "type" || key == "enabled") continue;
            auto fptr = [&] { return join(cr.ptr(), key); };
            const FieldInfo* f = cr.info->field(key);
            if (!f) {
                error(cr.label(), "unknown field " + q(key), fptr());
                continue;
            }
            if (f->code_only) {
                error(cr.field_label(key), "is set by the game, not by scene data", fptr());
                cr.failed.push_back(f);
                continue;
            }
            std::string err;
            bool ok = false;
            try {
                ok = f->load(*cr.comp, item.value(), *this, err);
            } catch (const std::exception& e) {
                err = std::string("could not be read: ") + e.what();
            }
            if (!ok) {
                error(cr.field_label(key),
                      err.empty() ? std::string("could not be read") : one_line(err), fptr());
                cr.failed.push_back(f);
            }
        }
    }
}

// Unlike object(), this ignores nested objects that share a name: one top-level and two nested
// objects named Door give the top-level one. An id still wins, so when it belongs to a nested
// object the search ends there without trying names.
long FileLoad::find_top_level(const std::string& id, std::string& error) const {
    auto top = [&](size_t i) { return objects_[i].top_level; };
    if (auto it = by_id_.find(id); it != by_id_.end()) {
        if (top(it->second)) return static_cast<long>(it->second);
        error = q1(id) + " is not a top-level object; only those can be named as a parent";
        return -1;
    }
    if (auto it = by_name_.find(id); it != by_name_.end()) {
        std::vector<size_t> tops;
        for (size_t i : it->second)
            if (top(i)) tops.push_back(i);
        if (tops.size() == 1) return static_cast<long>(tops.front());
        if (tops.size() > 1) {
            error = "the name " + q1(id) + " is shared by " + std::to_string(tops.size()) +
                    " top-level objects in " + display_ + ": give the one meant an \"id\"";
            return -1;
        }
        error = q1(id) + " is not a top-level object; only those can be named as a parent";
        return -1;
    }
    error = "no top-level object with id or name " + q1(id) + " in " + display_;
    return -1;
}

// Looks up each parent, then finds loops, and only then links. In a template the root is the only
// top-level object, so naming a parent there ends in an error.
void FileLoad::link_parents() {
    const size_t n = objects_.size();
    std::vector<long> parent_of(n, -1);
    for (size_t i = 0; i < n; ++i) {
        const ObjectRec& rec = objects_[i];
        if (!rec.parent_value) continue;
        const std::string pptr = join(rec.ptr, "parent");
        std::string err;
        long p = find_top_level(rec.parent_value->get<std::string>(), err);
        if (p < 0) {
            error(rec.label, "\"parent\": " + err, pptr);
        } else if (static_cast<size_t>(p) == i) {
            error(rec.label, "\"parent\": an object cannot be its own parent", pptr);
        } else {
            parent_of[i] = p;
        }
    }
    // Parent links among top-level objects may loop; each loop is one problem.
    enum : char { unseen, walking, done };
    // `walking` marks the current path, `done` the objects of earlier ones. Reaching a walking
    // object means a new loop; reaching a done one means that any loop ahead was already reported.
    // Each object is entered once.
    std::vector<char> state(n, unseen);
    std::vector<bool> in_cycle(n, false);
    for (size_t start = 0; start < n; ++start) {
        std::vector<size_t> path;
        long at = static_cast<long>(start);
        while (at >= 0 && state[static_cast<size_t>(at)] == unseen) {
            state[static_cast<size_t>(at)] = walking;
            path.push_back(static_cast<size_t>(at));
            at = parent_of[static_cast<size_t>(at)];
        }
        if (at >= 0 && state[static_cast<size_t>(at)] == walking) {
            // With parents 0 > 1, 1 > 2 and 2 > 1, the walk from 0 has the path 0, 1, 2 and stops
            // at 1. The loop runs from 1's place in the path, so it is 1, 2; object 0 only leads
            // into it.
            auto first = std::find(path.begin(), path.end(), static_cast<size_t>(at));
            std::vector<size_t> cycle(first, path.end());
            size_t reported = *std::min_element(cycle.begin(), cycle.end());
            // Name the loop from the member that comes first in the file.
            auto rot = std::find(cycle.begin(), cycle.end(), reported);
            // Rotating keeps the order of the links, where sorting would not: a loop found as 3,
            // 1, 2 is told as 1, 2, 3 and back to 1.
            std::rotate(cycle.begin(), rot, cycle.end());
            std::string chain;
            for (size_t k : cycle) {
                in_cycle[k] = true;
                chain += objects_[k].obj->name() + " > ";
            }
            chain += objects_[reported].obj->name();
            error(objects_[reported].label, "\"parent\" links form a loop: " + one_line(chain, 300),
                  join(objects_[reported].ptr, "parent"));
        }
        for (size_t k : path) state[k] = done;
    }
    // Objects in a loop stay unlinked. Once joined, each would have a parent, and discard_all
    // would find no top to delete them by.
    for (size_t i = 0; i < n; ++i)
        if (parent_of[i] >= 0 && !in_cycle[i])
            SceneBuilder::set_parent(*objects_[i].obj,
                                     objects_[static_cast<size_t>(parent_of[i])].obj);
}

void FileLoad::check_fields() {
    for (const ComponentRec& cr : components_) {
        for (const FieldInfo& f : cr.info->fields) {
            if (f.code_only || !f.check) continue;
            if (std::find(cr.failed.begin(), cr.failed.end(), &f) != cr.failed.end()) continue;
            std::string problem = f.check(*cr.comp);
            if (problem.empty()) continue;
            bool given = cr.j->contains(f.name);
            error(cr.field_label(f.name), one_line(problem),
                  given ? join(cr.ptr(), f.name) : cr.ptr());
        }
    }
}

// Leaves out top-level objects that link_parents gave a parent, since they are reached through it;
// so it is called once the passes are over.
std::vector<GameObject*> FileLoad::roots() const {
    std::vector<GameObject*> out;
    for (const ObjectRec& rec : objects_)
        if (rec.top_level && rec.obj->parent() == nullptr) out.push_back(rec.obj);
    return out;
}

// Runs one load: `read(loader, display)` names the scene in `display`, reads it and returns its
// staged top-level objects. Keeps them, with the templates, only when nothing went wrong.
template <class Read>
SceneLoadResult stage_scene(Runtime& rt, Read read) {
    SceneLoadResult result;
    Loader loader(rt);
    std::string display = "scene file";
    bool stopped = false;  // by an exception: the report says why, the objects still go
    std::string why;
    try {
        std::vector<GameObject*> roots = read(loader, display);
        if (loader.errors_.empty()) {
            result.roots = std::move(roots);
            result.roots.insert(result.roots.end(), loader.template_roots_.begin(),
                                loader.template_roots_.end());
            result.made = std::move(loader.made_);
            result.files = std::move(loader.files_);
        }
    } catch (const std::bad_alloc&) {
        stopped = true;
    } catch (const std::exception& e) {
        stopped = true;
        try {
            why = one_line(e.what());
        } catch (...) {
        }
    } catch (...) {
        stopped = true;
    }
    if (stopped || !loader.errors_.empty()) {
        result.roots.clear();
        result.made.clear();
        result.files.clear();
        loader.discard_all();
        try {
            if (stopped)
                loader.add_error(display + ": could not be loaded: " +
                                 (why.empty() ? std::string("out of memory") : why));
            result.errors = std::move(loader.errors_);
        } catch (...) {
            result.errors.clear();
            result.errors.emplace_back("scene file could not be loaded: out of memory");
        }
    }
    return result;
}

}  // namespace

// A relative path is taken from the asset folder, not the working directory. The FileLoad and its
// document end with the lambda; the returned pointers are to objects that outlive it.
SceneLoadResult load_scene_file(Runtime& rt, const std::filesystem::path& file) {
    return stage_scene(rt, [&](Loader& loader, std::string& display) {
        // Set before anything is read, so that an exception on the way is reported under the
        // file's name.
        display = loader.display_name(file);
        FileLoad scene(loader, display, "");
        scene.run(file.is_absolute() ? file : loader.asset_dir_ / file);
        return scene.roots();
    });
}

// The same load for text already in memory. `name` serves only for messages, and templates the
// text names are still read from the asset folder.
SceneLoadResult load_scene_text(Runtime& rt, std::string_view text, std::string_view name) {
    return stage_scene(rt, [&](Loader& loader, std::string& display) {
        display = one_line(name);
        FileLoad scene(loader, display, "");
        scene.run_text(text);
        return scene.roots();
    });
}

}  // namespace sp
