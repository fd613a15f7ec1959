#pragma once
// Turns the text of a scene or template file into a JSON document, with what the loader needs
// for its messages: the line and column of a text that is not JSON, and the keys given twice
// (the parser would keep only the later value and say nothing).

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sp {

// JSON pointers (RFC 6901), as the loader's messages name places in a file.
namespace json_pointer {
// `ptr` one step further down: the key escaped ("~" as "~0", "/" as "~1"), or the index.
std::string join(const std::string& ptr, std::string_view key);
std::string join(const std::string& ptr, size_t index);
}  // namespace json_pointer

struct JsonTextError {
    // 1-based place of the offending byte; 0 when the problem has none (a blank text).
    size_t line = 0;
    size_t column = 0;
    std::string problem;
};

struct JsonText {
    nlohmann::json doc;
    std::vector<std::string> duplicates;  // pointer of each key given twice, in text order
    std::optional<JsonTextError> error;   // set when there is no document
};

JsonText parse_json_text(std::string_view text);

}  // namespace sp
