#pragma once
// Where the game's content is: an installed game keeps it beside itself, a built one reads the
// source tree's.

#include <filesystem>

namespace sp::app {

// The installed content beside the running binary (bin/../share/strikepoint/assets); empty when
// the binary does not run from an installation, such as a build folder.
std::filesystem::path installed_asset_dir();

// The content the game plays when no --assets names one: $STRIKEPOINT_ASSETS, else the
// installed content, else the source tree's.
std::filesystem::path game_asset_dir();

}  // namespace sp::app
