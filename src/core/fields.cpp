/*
 * Turns JSON values into component fields, words the messages for values that do not fit, and
 * keeps the registry of component types. Each load checks the JSON first and assigns its target
 * last, so a failed load returns false with a reason in `err` and leaves the old value in place.
 * Vectors and rotations go through load_numbers, which reads each entry with the float codec;
 * references are looked up through the RefResolver. Messages draw type names from the registry, so
 * their wording depends on what is registered by then.
 */
#include "core/fields.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/component.h"
#include "core/game_object.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/quote.h"

namespace sp {

namespace {

using json = nlohmann::json;

std::string format_double(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "infinity" : "-infinity";
    return shortest_text(d);
}

// A field's value or bound as the data would give it: whole numbers without a fraction, and
// float fields in their own shortest form (0.1, not 0.10000000149011612).
std::string format_number(double d) {
    // The 1e15 limit keeps the cast well inside int64_t: 10000.0 gives "10000", while 1e15 goes on
    // to the forms below.
    if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 1e15)
        return std::to_string(static_cast<int64_t>(d));
    const auto f = static_cast<float>(d);
    // A value widened from a float survives the trip back to float, so 0.1f prints as "0.1". A
    // bound written as the double 0.1 does not survive it and keeps its double form. NaN equals
    // nothing, itself included, and so ends in format_double.
    if (static_cast<double>(f) == d) return shortest_text(f);
    return format_double(d);
}

std::string expected(const std::string& what, const json& j) {
    return "expected " + what + ", got " + describe_json(j);
}

// Reads exactly N numbers, each in float range.
template <int N>
bool load_numbers(glm::vec<N, float>& v, const json& j, RefResolver& r, std::string& err,
                  const std::string& what) {
    if (!j.is_array()) {
        err = expected(what, j);
        return false;
    }
    if (j.size() != N) {
        err = "expected " + what + ", got " +
              (j.empty() ? std::string("an empty list")
                         : "a list of " + std::to_string(j.size()) +
                               (j.size() == 1 ? " entry" : " entries"));
        return false;
    }
    // Filled apart from `v`, so a bad third entry cannot leave the first two changed.
    glm::vec<N, float> out;
    for (int i = 0; i < N; ++i) {
        if (!FieldCodec<float>::load(out[i], j[static_cast<size_t>(i)], r, err)) {
            // Puts the position, counted from 0, before the float codec's own message: [1, null]
            // gives "entry 1: expected a number, got null".
            err = "entry " + std::to_string(i) + ": " + err;
            return false;
        }
    }
    v = out;
    return true;
}

std::string demangle(std::type_index type) {
    int status = 0;
    // With a null buffer the result is allocated by malloc and belongs to the caller, hence the
    // copy into `out` before the free. On failure the raw type name is used, and freeing null does
    // nothing.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = (status == 0 && demangled) ? demangled : type.name();
    std::free(demangled);
    return out;
}

}  // namespace

std::string describe_range(const FieldInfo& f) {
    return "from " + format_number(f.min_value) + " to " + format_number(f.max_value);
}

std::string range_problem(const FieldInfo& f, double value) {
    // Written as "inside the range" and negated, so that NaN, which fails both comparisons, is
    // reported too. With a range of 0 to 10000, 10000 passes and 10001 gives "must be from 0 to
    // 10000, is 10001".
    if (!f.ranged || (value >= f.min_value && value <= f.max_value)) return std::string();
    return "must be " + describe_range(f) + ", is " + format_number(value);
}

// Plain values are shown themselves, lists and objects only by their kind, which keeps a message
// short however large the data is.
std::string describe_json(const nlohmann::json& j) {
    switch (j.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return j.get<bool>() ? "true" : "false";
        case json::value_t::number_integer:
            return "the number " + std::to_string(j.get<int64_t>());
        case json::value_t::number_unsigned:
            return "the number " + std::to_string(j.get<uint64_t>());
        case json::value_t::number_float:
            return "the number " + format_double(j.get<double>());
        case json::value_t::string:
            return "a text " + quote_text(j.get_ref<const std::string&>());
        case json::value_t::array:
            return j.empty() ? "an empty list" : "a list";
        case json::value_t::object:
            return "an object";
        case json::value_t::binary:
            return "binary data";
        case json::value_t::discarded:
            return "nothing";
    }
    return "an unknown value";
}

bool FieldCodec<bool>::load(bool& v, const nlohmann::json& j, RefResolver&, std::string& err) {
    if (!j.is_boolean()) {
        err = expected(name(), j);
        return false;
    }
    v = j.get<bool>();
    return true;
}

bool FieldCodec<int32_t>::load(int32_t& v, const nlohmann::json& j, RefResolver&,
                               std::string& err) {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    const std::string range = name() + " from " + std::to_string(lo) + " to " + std::to_string(hi);
    // Must come before the is_number_integer test, which is also true for unsigned numbers. Read
    // as int64_t, 18446744073709551615 would turn into -1 and pass the range check.
    if (j.is_number_unsigned()) {
        uint64_t u = j.get<uint64_t>();
        if (u > static_cast<uint64_t>(hi)) {
            err = expected(range, j);
            return false;
        }
        v = static_cast<int32_t>(u);
        return true;
    }
    if (j.is_number_integer()) {
        int64_t i = j.get<int64_t>();
        if (i < lo || i > hi) {
            err = expected(range, j);
            return false;
        }
        v = static_cast<int32_t>(i);
        return true;
    }
    if (j.is_number_float()) {
        // JSON has one kind of number: 3.0 is a whole number, 1.5 is not.
        double d = j.get<double>();
        // The two messages differ on purpose: 1.5 is told that a whole number is wanted, while 3e9
        // is whole and is told the range below.
        if (!std::isfinite(d) || d != std::floor(d)) {
            err = expected(name(), j);
            return false;
        }
        // A double holds both int32_t limits exactly, so this comparison is exact, and it has to
        // precede the cast, which is undefined for values out of range.
        if (d < static_cast<double>(lo) || d > static_cast<double>(hi)) {
            err = expected(range, j);
            return false;
        }
        v = static_cast<int32_t>(d);
        return true;
    }
    err = expected(name(), j);
    return false;
}

bool FieldCodec<float>::load(float& v, const nlohmann::json& j, RefResolver&, std::string& err) {
    if (!j.is_number()) {
        err = expected(name(), j);
        return false;
    }
    double d = j.get<double>();
    constexpr double kMax = std::numeric_limits<float>::max();
    // Checked as a double, because converting a value beyond float's range is undefined. Values
    // within it are rounded to the nearest or a neighbouring float.
    if (!std::isfinite(d) || d > kMax || d < -kMax) {
        err = expected("a number from -3.4e38 to 3.4e38", j);
        return false;
    }
    v = static_cast<float>(d);
    return true;
}

bool FieldCodec<std::string>::load(std::string& v, const nlohmann::json& j, RefResolver&,
                                   std::string& err) {
    if (!j.is_string()) {
        err = expected(name(), j);
        return false;
    }
    v = j.get_ref<const std::string&>();
    return true;
}

bool FieldCodec<Vec2>::load(Vec2& v, const nlohmann::json& j, RefResolver& r, std::string& err) {
    return load_numbers<2>(v, j, r, err, name());
}

bool FieldCodec<Vec3>::load(Vec3& v, const nlohmann::json& j, RefResolver& r, std::string& err) {
    return load_numbers<3>(v, j, r, err, name());
}

bool FieldCodec<Vec4>::load(Vec4& v, const nlohmann::json& j, RefResolver& r, std::string& err) {
    return load_numbers<4>(v, j, r, err, name());
}

bool FieldCodec<Quat>::load(Quat& v, const nlohmann::json& j, RefResolver& r, std::string& err) {
    // The data holds three angles in degrees, not four quaternion parts; the field receives the
    // rotation euler() makes of them.
    Vec3 degrees;
    if (!load_numbers<3>(degrees, j, r, err, name())) return false;
    v = euler(degrees);
    return true;
}

bool FieldCodec<ObjRef>::load(ObjRef& v, const nlohmann::json& j, RefResolver& r,
                              std::string& err) {
    if (j.is_null()) {
        v = ObjRef();
        return true;
    }
    if (!j.is_string()) {
        err = expected(name() + " (an id or name, or null)", j);
        return false;
    }
    ObjRef found = r.object(j.get_ref<const std::string&>(), err);
    if (found.unset()) {
        // The resolver's own reason wins over this general one. `err` therefore has to be empty on
        // entry, or older text would be reported instead.
        if (err.empty()) err = "no object " + quote_text(j.get_ref<const std::string&>(), '\'');
        return false;
    }
    v = found;
    return true;
}

bool FieldCodec<TemplateRef>::load(TemplateRef& v, const nlohmann::json& j, RefResolver& r,
                                   std::string& err) {
    static constexpr std::string_view kPrefix = "template:";
    if (j.is_null()) {
        v = TemplateRef{};
        return true;
    }
    // The string test comes first because get_ref throws on any other JSON type. A plain object
    // name without the prefix is refused, so a scene object cannot be taken for a template.
    if (!j.is_string() || !j.get_ref<const std::string&>().starts_with(kPrefix)) {
        err = expected(name() + " or null", j);
        return false;
    }
    std::string_view s = j.get_ref<const std::string&>();
    // "template:Enemy" asks the resolver for "Enemy". The view points into the string held by `j`,
    // so nothing is copied.
    ObjRef root = r.template_root(s.substr(kPrefix.size()), err);
    if (root.unset()) {
        if (err.empty()) err = "no template " + quote_text(s.substr(kPrefix.size()), '\'');
        return false;
    }
    v = TemplateRef{root};
    return true;
}

// The part of Ref<T> loading that does not depend on T. The caller passes T as `type`, for the
// messages, and as `pick`, which searches an object for it; the two must name the same type.
bool load_component_ref(ComponentRefBase& v, const nlohmann::json& j, RefResolver& r,
                        std::string& err, std::type_index type, Component* (*pick)(GameObject&)) {
    if (j.is_null()) {
        v = ComponentRefBase();
        return true;
    }
    if (!j.is_string()) {
        err = expected("a reference to an object with a " + component_type_name(type) +
                           " component (an id or name, or null)",
                       j);
        return false;
    }
    const std::string& id = j.get_ref<const std::string&>();
    ObjRef found = r.object(id, err);
    // The object itself is needed here, not just a set reference, since its components are
    // searched at once.
    GameObject* obj = found.get();
    if (!obj) {
        if (err.empty()) err = "no object " + quote_text(id, '\'');
        return false;
    }
    Component* c = pick(*obj);
    if (!c) {
        err = "object " + quote_text(id, '\'') + " has no " + component_type_name(type) +
              " component";
        return false;
    }
    v = ComponentRefBase(c);
    return true;
}

std::string component_type_name(std::type_index type) {
    // The registered name is the one scene data uses. A type that is not registered, such as an
    // interface, falls back to its C++ name.
    if (const TypeInfo* info = TypeRegistry::global().find(type)) return info->name;
    return demangle(type);
}

const TypeInfo* type_info_for(std::type_index t) { return TypeRegistry::global().find(t); }

const char* to_string(HandlerArg::Kind k) {
    switch (k) {
        case HandlerArg::Kind::none:
            return "no argument";
        case HandlerArg::Kind::integer:
            return "a whole number";
        case HandlerArg::Kind::text:
            return "a text";
    }
    return "an unknown argument";
}

// The pointer goes into the `fields` vector, so it holds only until another field is added. For
// that reason the checks made by TypeBuilder::field look their field up by name each time. Of two
// fields with one name, the first is found.
const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (const FieldInfo& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

// Compares addresses, not contents, so `value` must point at the member inside `c`; a copy of it
// gives "?". The returned view borrows the name stored in the type's field table.
std::string_view field_name(const Component& c, const void* value) {
    if (const TypeInfo* info = c.type_info())
        for (const FieldInfo& f : info->fields)
            if (f.address && f.address(c) == value) return f.name;
    return "?";
}

const HandlerInfo* TypeInfo::handler(std::string_view n) const {
    for (const HandlerInfo& h : handlers)
        if (h.name == n) return &h;
    return nullptr;
}

TypeRegistry& TypeRegistry::global() {
    // Made on the first call, so types can be registered during static initialisation, whatever
    // order the source files are initialised in.
    static TypeRegistry registry;
    return registry;
}

TypeInfo& TypeRegistry::insert(std::unique_ptr<TypeInfo> info) {
    // Taken before the move empties `info`. The TypeInfo stays at its heap address while types_
    // grows, so the pointers in both maps, and the reference add() fills with fields afterwards,
    // remain valid.
    TypeInfo& stored = *info;
    types_.push_back(std::move(info));
    by_type_[stored.type] = &stored;
    // The first type keeps a name; scene data naming it must not change meaning at random.
    auto [it, added] = by_name_.try_emplace(stored.name, &stored);
    if (!added) {
        // The later type is still found by its type_index and loses only the name. Both types are
        // demangled because component_type_name would print the same disputed name for each.
        log::error("component type name \"", stored.name, "\" is already taken by ",
                   demangle(it->second->type), "; ", demangle(stored.type),
                   " cannot be named in scene data");
    }
    return stored;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    // The map is keyed by std::string without a transparent hash, so the view has to be copied for
    // the lookup.
    auto it = by_name_.find(std::string(name));
    return it == by_name_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
    auto it = by_type_.find(type);
    return it == by_type_.end() ? nullptr : it->second;
}

std::vector<std::string> TypeRegistry::names() const {
    std::vector<std::string> out;
    out.reserve(by_name_.size());
    for (const auto& [name, info] : by_name_) out.push_back(name);
    // The map's order is unspecified; sorting gives the same list every time. A name claimed by
    // two types appears once.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace sp
