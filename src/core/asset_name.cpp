/*
 * Checks asset names in two passes, first the characters and then the parts between slashes, and
 * loads names from JSON under that check. A failed load sets the error text and leaves the output
 * unchanged.
 */
#include "core/asset_name.h"

#include "core/fields.h"

namespace sp {

bool valid_asset_name(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '.' || c == '/' || c == '-';
        if (!ok) return false;
    }
    size_t start = 0;
    // The equality catches a trailing slash: for "a/" the second pass starts at 2, the size, and
    // finds an empty part, which is refused. After a last part without one, start is size + 1.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

bool load_asset_name(std::string& out, const nlohmann::json& j, std::string& err, const char* kind,
                     const char* where) {
    if (j.is_null()) {
        out.clear();
        return true;
    }
    if (!j.is_string()) {
        err = std::string("expected a ") + kind + " name (a text) or null, got " + describe_json(j);
        return false;
    }
    const std::string& s = j.get_ref<const std::string&>();
    if (!valid_asset_name(s)) {
        err = std::string(kind) + " name " + describe_json(j) +
              " is not allowed: " + kAssetNameRule + " " + where;
        return false;
    }
    out = s;
    return true;
}

}  // namespace sp
