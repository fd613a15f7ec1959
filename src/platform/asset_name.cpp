/*
 * Accepts a name only if it has ASCII letters, digits, '_', '.', '/' or '-' and no part between
 * slashes is empty, "." or "..": "a/b.c" passes, "../a" and "a/" fail.
 */
#include "platform/asset_name.h"

namespace sp {

bool valid_asset_name(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '.' || c == '/' || c == '-';
        if (!ok) return false;
    }
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace sp
