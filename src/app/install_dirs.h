#pragma once
// Where an installed game keeps its content: beside itself, wherever it is installed.

#include <filesystem>

namespace sp::app {

// The installed content beside the running binary (bin/../share/strikepoint/assets); empty when
// the binary does not run from an installation, such as a build folder.
std::filesystem::path installed_asset_dir();

}  // namespace sp::app
