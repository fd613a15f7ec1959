#pragma once
// Field tables: every component type declares, once, its public fields by the names the scene
// data uses, and its button handlers. One table serves the scene loader (reading and checking
// values), template copies (references inside a copied tree point into the copy), error
// messages and debugging.
//
//   static void describe(sp::TypeBuilder<GameManager>& t) {
//       t.field("enemycounter", &GameManager::enemycounter);
//       t.field("head_img", &GameManager::head_img).required();
//       t.field("count", &ParticleBurst::count).range(0, 10000);
//       t.handler("Btn", &GameManager::Btn);
//   }
//   sp::TypeRegistry::global().add<GameManager>("GameManager");

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/component.h"
#include "core/handle.h"
#include "core/math.h"

namespace sp {

class Component;
class GameObject;
struct TypeInfo;

// What a field reader needs from the loader: finding the objects and templates that
// references name.
class RefResolver {
public:
    virtual ~RefResolver() = default;
    // The object with this id (or unique name) in the file being read.
    virtual ObjRef object(std::string_view id, std::string& error) = 0;
    // The root of the named template, loading it on first use.
    virtual ObjRef template_root(std::string_view name, std::string& error) = 0;
    virtual const std::filesystem::path& asset_dir() const = 0;
};

// Maps objects of a copied tree to their copies; anything outside the tree maps to itself.
class RefRemap {
public:
    virtual ~RefRemap() = default;
    virtual ObjRef map(ObjRef r) const = 0;
    // A copy of a template keeps naming the templates it names; a copy of a whole loaded scene
    // names the copies of the scene's templates.
    virtual ObjRef map_template(ObjRef r) const { return r; }
    // A copy of a whole loaded scene shares no list with its original, which is kept to be
    // copied again and must stay as loaded.
    virtual bool shares_lists() const { return true; }
};

// A reference to a template, as distinct from a reference to a scene object.
struct TemplateRef {
    ObjRef root;
    GameObject* get() const { return root.get(); }
    explicit operator bool() const { return static_cast<bool>(root); }
    bool unset() const { return root.unset(); }
};

// Names of an enumeration's values for the scene data.
template <class E>
struct EnumTraits;  // static constexpr std::pair<const char*, E> entries[] = {...};

// How one field type is read from JSON, copied and checked. Specialised for every type the
// scene data can hold.
template <class T, class Enable = void>
struct FieldCodec;

std::string describe_json(const nlohmann::json& j);  // "a string", "the number 3", ...
const TypeInfo* type_info_for(std::type_index t);

template <>
struct FieldCodec<bool> {
    static std::string name() { return "true or false"; }
    static bool load(bool& v, const nlohmann::json& j, RefResolver&, std::string& err);
};
template <>
struct FieldCodec<int32_t> {
    static std::string name() { return "a whole number"; }
    static bool load(int32_t& v, const nlohmann::json& j, RefResolver&, std::string& err);
};
template <>
struct FieldCodec<float> {
    static std::string name() { return "a number"; }
    static bool load(float& v, const nlohmann::json& j, RefResolver&, std::string& err);
};
template <>
struct FieldCodec<std::string> {
    static std::string name() { return "a text"; }
    static bool load(std::string& v, const nlohmann::json& j, RefResolver&, std::string& err);
};
template <>
struct FieldCodec<Vec2> {
    static std::string name() { return "a pair [x, y]"; }
    static bool load(Vec2& v, const nlohmann::json& j, RefResolver&, std::string& err);
};
template <>
struct FieldCodec<Vec3> {
    static std::string name() { return "a vector [x, y, z]"; }
    static bool load(Vec3& v, const nlohmann::json& j, RefResolver&, std::string& err);
};
template <>
struct FieldCodec<Vec4> {
    static std::string name() { return "four numbers [r, g, b, a]"; }
    static bool load(Vec4& v, const nlohmann::json& j, RefResolver&, std::string& err);
};
template <>
struct FieldCodec<Quat> {
    static std::string name() { return "a rotation [x, y, z] in degrees"; }
    static bool load(Quat& v, const nlohmann::json& j, RefResolver&, std::string& err);
};
template <>
struct FieldCodec<ObjRef> {
    static std::string name() { return "an object reference"; }
    static bool load(ObjRef& v, const nlohmann::json& j, RefResolver& r, std::string& err);
    static void remap(ObjRef& v, const RefRemap& m) { v = m.map(v); }
    static bool missing(const ObjRef& v) { return v.unset(); }
};
template <>
struct FieldCodec<TemplateRef> {
    static std::string name() { return "a template reference \"template:NAME\""; }
    static bool load(TemplateRef& v, const nlohmann::json& j, RefResolver& r, std::string& err);
    static void remap(TemplateRef& v, const RefRemap& m) { v.root = m.map_template(v.root); }
    static bool missing(const TemplateRef& v) { return v.unset(); }
};

// Component references: the JSON names an object; the field takes its first T.
bool load_component_ref(ComponentRefBase& v, const nlohmann::json& j, RefResolver& r,
                        std::string& err, std::type_index type, Component* (*pick)(GameObject&));
std::string component_type_name(std::type_index type);

template <class T>
struct FieldCodec<Ref<T>> {
    static std::string name() {
        return "a reference to an object with a " + component_type_name(typeid(T)) + " component";
    }
    static bool load(Ref<T>& v, const nlohmann::json& j, RefResolver& r, std::string& err) {
        return load_component_ref(v, j, r, err, typeid(T), [](auto& o) -> Component* {
            return o.template get_component<T>();
        });
    }
    static void remap(Ref<T>& v, const RefRemap& m) { v.set_object_ref(m.map(v.object_ref())); }
    static bool missing(const Ref<T>& v) { return v.unset(); }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::string name() {
        std::string s = "one of";
        for (const auto& [n, e] : EnumTraits<E>::entries) s += std::string(" \"") + n + "\"";
        return s;
    }
    static bool load(E& v, const nlohmann::json& j, RefResolver&, std::string& err) {
        if (j.is_string()) {
            for (const auto& [n, e] : EnumTraits<E>::entries)
                if (j.get_ref<const std::string&>() == n) return v = e, true;
        } else if (j.is_number_integer()) {
            for (const auto& [n, e] : EnumTraits<E>::entries)
                if (j.get<int64_t>() == static_cast<int64_t>(e)) return v = e, true;
        }
        err = "expected " + name() + ", got " + describe_json(j);
        return false;
    }
};

// Detection of the optional codec parts.
template <class C, class T>
concept RemapsRefs = requires(T& v, const RefRemap& m) {
    C::remap(v, m);
};
template <class C, class T>
concept CanBeMissing = requires(const T& v) {
    C::missing(v);
};

template <class T>
struct FieldCodec<std::vector<T>> {
    using Elem = FieldCodec<T>;
    static std::string name() { return "a list of " + Elem::name(); }
    static bool load(std::vector<T>& v, const nlohmann::json& j, RefResolver& r, std::string& err) {
        if (!j.is_array()) {
            err = "expected " + name() + ", got " + describe_json(j);
            return false;
        }
        std::vector<T> out(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            if (!Elem::load(out[i], j[i], r, err)) {
                err = "entry " + std::to_string(i) + ": " + err;
                return false;
            }
        }
        v = std::move(out);
        return true;
    }
    static void remap(std::vector<T>& v, const RefRemap& m) requires RemapsRefs<Elem, T> {
        for (auto& e : v) Elem::remap(e, m);
    }
    // Index of the first unset entry, or -1.
    static long first_missing(const std::vector<T>& v) requires CanBeMissing<Elem, T> {
        for (size_t i = 0; i < v.size(); ++i)
            if (Elem::missing(v[i])) return static_cast<long>(i);
        return -1;
    }
};

// A list held by reference, so several components share one array (a scene component hands
// its own list to another). Loading makes a new list. Copies share the list, unless entries
// point into the copied tree: then the copy gets its own list with those entries remapped.
template <class T>
struct FieldCodec<std::shared_ptr<std::vector<T>>> {
    using List = FieldCodec<std::vector<T>>;
    static std::string name() { return List::name(); }
    static bool load(std::shared_ptr<std::vector<T>>& v, const nlohmann::json& j, RefResolver& r,
                     std::string& err) {
        auto list = std::make_shared<std::vector<T>>();
        if (!List::load(*list, j, r, err)) return false;
        v = std::move(list);
        return true;
    }
    static void remap(std::shared_ptr<std::vector<T>>& v, const RefRemap& m) {
        if (!v) return;
        constexpr bool refs = RemapsRefs<List, std::vector<T>>;
        if (!m.shares_lists()) {
            v = std::make_shared<std::vector<T>>(*v);
            if constexpr (refs) List::remap(*v, m);
            return;
        }
        if constexpr (refs) {
            std::vector<T> mapped = *v;
            List::remap(mapped, m);
            for (size_t i = 0; i < mapped.size(); ++i) {
                if (!(mapped[i] == (*v)[i])) {
                    v = std::make_shared<std::vector<T>>(std::move(mapped));
                    return;
                }
            }
        }
    }
    static bool missing(const std::shared_ptr<std::vector<T>>& v) { return !v; }
};

struct FieldInfo {
    std::string name;
    std::string type_name;
    bool required = false;   // a reference (or every entry of a list of them) must be set
    bool code_only = false;  // game state: listed for copies and debugging, not scene data
    size_t min_size = 0;     // lists: the fewest entries the game relies on
    // Numbers: the values the game takes, both ends included. Counts that size memory
    // (particles, pieces, copies) have one, so a slip in the data cannot make the game
    // allocate without bound.
    bool ranged = false;
    double min_value = 0, max_value = 0;

    std::function<bool(Component&, const nlohmann::json&, RefResolver&, std::string&)> load;
    std::function<void(Component& dst, const Component& src, const RefRemap&)> copy;
    // Empty when the value satisfies the options above, else what is wrong.
    std::function<std::string(const Component&)> check;
    // Where the value sits in a component of the type.
    std::function<const void*(const Component&)> address;
};

// "from 0 to 10000": the range of a ranged field.
std::string describe_range(const FieldInfo& f);
// Empty when the field has no range or `value` lies within it, else what is wrong.
std::string range_problem(const FieldInfo& f, double value);

struct HandlerArg {
    enum class Kind { none, integer, text };
    Kind kind = Kind::none;
    int32_t integer = 0;
    std::string text;
};
const char* to_string(HandlerArg::Kind k);

struct HandlerInfo {
    std::string name;
    HandlerArg::Kind arg = HandlerArg::Kind::none;
    std::function<void(Component&, const HandlerArg&)> call;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<HandlerInfo> handlers;

    const FieldInfo* field(std::string_view n) const;
    const HandlerInfo* handler(std::string_view n) const;
};

// The name of the field of `c` that `value` is (a member of `c`), so a message about it names
// it as the scene data does without the name written again; "?" when it is none of them.
std::string_view field_name(const Component& c, const void* value);

// Fields that hold a whole number or a number, and so can have a range.
template <class T>
concept NumberField = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

// The options of one field of type T, set where the field is declared.
template <class T>
class FieldOptions {
public:
    explicit FieldOptions(FieldInfo& f) : f_(f) {}
    FieldOptions& required() {
        f_.required = true;
        return *this;
    }
    FieldOptions& code_only() {
        f_.code_only = true;
        return *this;
    }
    FieldOptions& min_size(size_t n) {
        f_.min_size = n;
        return *this;
    }
    // The value must lie from `lo` to `hi`, both included.
    FieldOptions& range(double lo, double hi) requires NumberField<T> {
        f_.ranged = true;
        f_.min_value = lo;
        f_.max_value = hi;
        return *this;
    }

private:
    FieldInfo& f_;
};

template <class C>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // `B` is C or a base of it, so fields declared on a shared base class can be listed.
    template <class T, class B>
    requires std::is_base_of_v<B, C> FieldOptions<T> field(const char* name, T B::*member);

    void handler(const char* name, void (C::*fn)()) {
        add_handler(name, HandlerArg::Kind::none,
                    [fn](Component& c, const HandlerArg&) { (static_cast<C&>(c).*fn)(); });
    }
    void handler(const char* name, void (C::*fn)(int32_t)) {
        add_handler(name, HandlerArg::Kind::integer, [fn](Component& c, const HandlerArg& a) {
            (static_cast<C&>(c).*fn)(a.integer);
        });
    }
    void handler(const char* name, void (C::*fn)(const std::string&)) {
        add_handler(name, HandlerArg::Kind::text,
                    [fn](Component& c, const HandlerArg& a) { (static_cast<C&>(c).*fn)(a.text); });
    }
    void handler(const char* name, void (C::*fn)(std::string)) {
        add_handler(name, HandlerArg::Kind::text,
                    [fn](Component& c, const HandlerArg& a) { (static_cast<C&>(c).*fn)(a.text); });
    }

private:
    void add_handler(const char* name, HandlerArg::Kind kind,
                     std::function<void(Component&, const HandlerArg&)> call) {
        info_.handlers.push_back({name, kind, std::move(call)});
    }
    TypeInfo& info_;
};

template <class C>
template <class T, class B>
requires std::is_base_of_v<B, C> FieldOptions<T> TypeBuilder<C>::field(const char* name,
                                                                       T B::*member) {
    using Codec = FieldCodec<T>;
    FieldInfo f;
    f.name = name;
    f.type_name = Codec::name();
    f.load = [member](Component& c, const nlohmann::json& j, RefResolver& r, std::string& err) {
        return Codec::load(static_cast<C&>(c).*member, j, r, err);
    };
    f.address = [member](const Component& c) -> const void* {
        return &(static_cast<const C&>(c).*member);
    };
    f.copy = [member](Component& dst, const Component& src, const RefRemap& m) {
        T& d = static_cast<C&>(dst).*member;
        d = static_cast<const C&>(src).*member;
        if constexpr (RemapsRefs<Codec, T>) Codec::remap(d, m);
    };
    info_.fields.push_back(std::move(f));
    FieldInfo& stored = info_.fields.back();
    const std::string fname = stored.name;
    // The check reads the options at check time, so .required() and .min_size() apply.
    stored.check = [member, this_info = &info_, fname](const Component& c) -> std::string {
        const FieldInfo* fi = this_info->field(fname);
        const T& v = static_cast<const C&>(c).*member;
        if constexpr (requires { v.size(); }) {
            if (v.size() < fi->min_size)
                return "needs at least " + std::to_string(fi->min_size) + " entries, has " +
                       std::to_string(v.size());
        }
        if constexpr (NumberField<T>) return range_problem(*fi, static_cast<double>(v));
        if (fi->required) {
            if constexpr (CanBeMissing<Codec, T>) {
                if (Codec::missing(v)) return "is required but not set";
            } else if constexpr (requires { Codec::first_missing(v); }) {
                long i = Codec::first_missing(v);
                if (i >= 0) return "entry " + std::to_string(i) + " is required but not set";
            }
        }
        return std::string();
    };
    return FieldOptions<T>(stored);
}

class TypeRegistry {
public:
    static TypeRegistry& global();

    // Registers C under `name` (once; later calls return the same entry). C::describe, when
    // present, fills the field table.
    template <class C>
    TypeInfo& add(std::string name);

    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    std::vector<std::string> names() const;

private:
    TypeInfo& insert(std::unique_ptr<TypeInfo> info);
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::string, TypeInfo*> by_name_;
    std::unordered_map<std::type_index, TypeInfo*> by_type_;
};

template <class C>
TypeInfo& TypeRegistry::add(std::string name) {
    if (const TypeInfo* existing = find(std::type_index(typeid(C))))
        return const_cast<TypeInfo&>(*existing);
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->type = typeid(C);
    info->create = [] { return std::unique_ptr<Component>(make_component<C>()); };
    TypeInfo& stored = insert(std::move(info));
    if constexpr (requires(TypeBuilder<C> & b) { C::describe(b); }) {
        TypeBuilder<C> b(stored);
        C::describe(b);
    }
    return stored;
}

}  // namespace sp
