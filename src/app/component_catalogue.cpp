/*
 * Turns the global type registry into plain text in one pass over its type names, appending fields
 * and then handlers to a single string.
 */
#include "app/component_catalogue.h"

#include <algorithm>

#include "app/game.h"
#include "core/fields.h"

namespace sp::app {

std::string component_catalogue() {
    // Runs before names() is read, so the list includes the types registered here.
    register_component_types();
    const TypeRegistry& registry = TypeRegistry::global();
    std::vector<std::string> names = registry.names();
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& name : names) {
        // Dereferenced unchecked below, because the name came from this same registry.
        const TypeInfo* info = registry.find(name);
        out += name + "\n";
        for (const FieldInfo& f : info->fields) {
            if (f.code_only) continue;
            out += "  " + f.name + ": " + f.type_name;
            if (f.required) out += " [required]";
            // A minimum of 0 prints nothing; 2 adds " [at least 2]".
            if (f.min_size) out += " [at least " + std::to_string(f.min_size) + "]";
            if (f.ranged) out += " [" + describe_range(f) + "]";
            out += "\n";
        }
        for (const HandlerInfo& h : info->handlers)
            out += "  handler " + h.name + "(" + to_string(h.arg) + ")\n";
    }
    return out;
}

}  // namespace sp::app
