#pragma once
// Names of asset files that scene data and code refer to (sounds, textures): a path inside the
// asset kind's folder, without the extension, such as "weapons/rifle_shot". One spelling per
// file, so caches keyed by name load each file once, and no way out of the folder.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace sp {

bool valid_asset_name(std::string_view name);

// What a valid name looks like, for error messages.
inline constexpr const char* kAssetNameRule =
    "use letters, digits and _ . / - for a file inside the folder, with no \"..\", \".\" or "
    "empty folder names";

// Reads an asset name from scene data: a text that is a valid name, or null for none.
// `kind` ("sound", "texture") and `where` ("sounds/ (without \".wav\")") word the error.
bool load_asset_name(std::string& out, const nlohmann::json& j, std::string& err, const char* kind,
                     const char* where);

}  // namespace sp
