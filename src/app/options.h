#pragma once
// The command line of the game binary.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sp::app {

struct Options {
    bool headless = false;
    std::optional<int64_t> frames;  // run this many frames, then exit
    int scene = 0;                  // build index to start in
    std::filesystem::path save_dir;
    std::filesystem::path asset_dir;  // empty: the built-in one (or $STRIKEPOINT_ASSETS)
    std::optional<uint64_t> seed;
    int window_width = 1280, window_height = 720;
    bool fullscreen = false;
    bool touch_controls = false;  // shown in play whatever device is used
    std::optional<int> graphics;  // 0 low, 1 medium, 2 high: saved as the settings panel does
    std::filesystem::path screenshot;  // empty: none
    bool help = false;
    bool components = false;  // print the scene-data catalogue and exit
    // The built-in player plays instead of the user.
    bool autopilot = false;
    std::optional<int> mode;                      // 1 to 4; unset: all four
    std::optional<std::pair<int, int>> missions;  // first and last, 1 to 15; unset: all
    bool team = false;  // the autopilot plays in team play instead of alone
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line is good
};

ParseResult parse_options(const std::vector<std::string>& args);
std::string usage();

}  // namespace sp::app
