#include "app/options.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

#include "app/game.h"
#include "match/records.h"

namespace sp::app {

namespace {

// Follows the scene list: six files make 5 the highest index --scene accepts.
constexpr int kLastScene = static_cast<int>(std::size(kSceneFiles)) - 1;

// Succeeds only when from_chars consumes the whole text: "12x" stops at the x and fails, as do a
// leading space, a plus sign and a value too large for T. Trailing characters still leave the
// parsed prefix in `out`, so callers parse into a local and store it after the check.
template <class T>
bool parse_number(std::string_view text, T& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// A whole number from `low` to `high` into `out`; else what the option needs, and `out` is
// left alone.
std::string read_between(std::string_view option, std::string_view what, const std::string& v,
                         int low, int high, int& out) {
    int n = 0;
    if (parse_number(v, n) && n >= low && n <= high) {
        out = n;
        return {};
    }
    return std::string(option) + " needs " + std::string(what) + " from " + std::to_string(low) +
           " to " + std::to_string(high) + ", got '" + v + "'";
}

// "A-B" (1 <= A <= B <= the missions of a mode), a single mission "N", or "all".
bool parse_missions(std::string_view text, std::pair<int, int>& out) {
    if (text == "all") {
        out = {1, kMissionsPerMode};
        return true;
    }
    const size_t dash = text.find('-');
    int first = 0, last = 0;
    // Without a dash, `dash` is npos and substr yields the whole text, so "7" becomes 7 to 7. "-3"
    // fails here on its empty first half, and "3-" fails below on its empty second half.
    if (!parse_number(text.substr(0, dash), first)) return false;
    last = first;
    if (dash != std::string_view::npos && !parse_number(text.substr(dash + 1), last)) return false;
    if (first < 1 || last > kMissionsPerMode || first > last) return false;
    out = {first, last};
    return true;
}

// Stores an option's value in the options; the error, or empty when the value is good.
using Apply = std::string (*)(Options&, const std::string& value);

// A flag sets `flag`; an option with a value hands it to `apply`.
struct CommandOption {
    std::string_view name;
    std::string_view alias = {};  // also accepted, not shown
    std::string_view value = {};  // what the value is called in the help; empty for a flag
    std::string_view help = {};   // lines after the first are indented under it
    // Each entry of kOptions sets exactly one of `flag` and `apply`, and `value` goes with
    // `apply`. parse_options relies on this: it calls `apply` without a null test whenever `flag`
    // is null.
    bool Options::*flag = nullptr;
    Apply apply = nullptr;
};

// In the order --help lists them.
const CommandOption kOptions[] = {
    {.name = "--headless",
     .help = "run without a window (also chosen when there is no display)",
     .flag = &Options::headless},
    {.name = "--window",
     .value = "WxH",
     .help = "window size in pixels (default 1280x720)",
     .apply =
         [](Options& o, const std::string& v) {
             // Splits at the first x, so "1280x720x2" leaves "720x2" as the height, which is not a
             // number and is refused. Both sides must lie in 1 to 16384.
             const auto x = v.find('x');
             int w = 0, h = 0;
             if (x == std::string::npos || !parse_number(std::string_view(v).substr(0, x), w) ||
                 !parse_number(std::string_view(v).substr(x + 1), h) || w < 1 || h < 1 ||
                 w > 16384 || h > 16384)
                 return "--window needs a size such as 1280x720, got '" + v + "'";
             o.window_width = w;
             o.window_height = h;
             return std::string();
         }},
    {.name = "--fullscreen",
     .help = "start fullscreen (F11 toggles)",
     .flag = &Options::fullscreen},
    {.name = "--touch-controls",
     .help = "show the touch controls in play, as a phone does (the autopilot's\n"
             "input is its own, so not with --autopilot)",
     .flag = &Options::touch_controls},
    {.name = "--graphics",
     .value = "Q",
     .help = "set the graphics quality to low, medium or high (saved, as the\n"
             "settings panel does)",
     .apply =
         [](Options& o, const std::string& v) {
             const char* const names[] = {"low", "medium", "high"};
             for (int q = 0; q < 3; ++q)
                 if (v == names[q]) {
                     o.graphics = q;
                     return std::string();
                 }
             return "--graphics needs low, medium or high, got '" + v + "'";
         }},
    {.name = "--screenshot",
     .value = "FILE",
     .help = "render the --frames N frames, write the last one as a PNG, exit",
     .apply =
         [](Options& o, const std::string& v) {
             if (v.empty()) return std::string("--screenshot needs a file name");
             o.screenshot = v;
             return std::string();
         }},
    {.name = "--frames",
     .value = "N",
     .help = "run N frames, then exit",
     .apply =
         [](Options& o, const std::string& v) {
             int64_t n = 0;
             // Zero is a valid count and runs no frame at all; only --screenshot asks for at least
             // one, in the checks at the end of parse_options.
             if (!parse_number(v, n) || n < 0)
                 return "--frames needs a whole number of 0 or more, got '" + v + "'";
             o.frames = n;
             return std::string();
         }},
    {.name = "--scene",
     .value = "K",
     .help = "start in the scene with build index K (0 splash, 1 menu,\n"
             "2 to 5 the missions of modes 1 to 4) instead of 0",
     .apply =
         [](Options& o, const std::string& v) {
             return read_between("--scene", "a build index", v, 0, kLastScene, o.scene);
         }},
    {.name = "--save-dir",
     .value = "DIR",
     .help = "keep the saved progress in DIR\n"
             "(default: $STRIKEPOINT_SAVE_DIR, else $XDG_DATA_HOME/strikepoint,\n"
             "else ~/.local/share/strikepoint)",
     .apply =
         [](Options& o, const std::string& v) {
             if (v.empty()) return std::string("--save-dir needs a folder");
             o.save_dir = v;
             return std::string();
         }},
    {.name = "--assets",
     .value = "DIR",
     .help = "read scenes and templates from DIR instead of the built-in folder",
     .apply =
         [](Options& o, const std::string& v) {
             // Checked here so a mistyped folder is a command-line error, not a scene error.
             if (v.empty()) return std::string("--assets needs a folder");
             // With an error code these tests do not throw; a path that cannot be examined is
             // reported as a bad folder like the others.
             std::error_code ec;
             if (!std::filesystem::exists(v, ec))
                 return "--assets folder '" + v + "' does not exist";
             if (!std::filesystem::is_directory(v, ec))
                 return "--assets needs a folder; '" + v + "' is not one";
             o.asset_dir = v;
             return std::string();
         }},
    {.name = "--seed",
     .value = "S",
     .help = "seed of the random generator, for replayable runs",
     .apply =
         [](Options& o, const std::string& v) {
             uint64_t s = 0;
             // The unsigned type makes from_chars refuse a minus sign, so no range test is needed.
             if (!parse_number(v, s))
                 return "--seed needs a whole number of 0 or more, got '" + v + "'";
             o.seed = s;
             return std::string();
         }},
    {.name = "--autopilot",
     .help = "the built-in player plays the missions and reports each one\n"
             "(fast-forward when headless, real time in the window)",
     .flag = &Options::autopilot},
    {.name = "--mode",
     .value = "M",
     .help = "the autopilot plays game mode M only (1 to 4; default all)",
     .apply =
         [](Options& o, const std::string& v) {
             int m = 0;
             // Goes through a local because o.mode is optional: it must stay unset on an error, as
             // being set means the user chose a mode.
             std::string error = read_between("--mode", "a game mode", v, 1, kModeCount, m);
             if (error.empty()) o.mode = m;
             return error;
         }},
    {.name = "--missions",
     .value = "A-B",
     .help = "the autopilot plays missions A to B of each mode (1 to 15),\n"
             "one mission N, or all (the default)",
     .apply =
         [](Options& o, const std::string& v) {
             std::pair<int, int> range;
             if (!parse_missions(v, range))
                 return "--missions needs A-B with 1 <= A <= B <= " +
                        std::to_string(kMissionsPerMode) + ", one mission N or all, got '" + v +
                        "'";
             o.missions = range;
             return std::string();
         }},
    {.name = "--team",
     .help = "the autopilot plays in team play, with three soldiers beside it",
     .flag = &Options::team},
    {.name = "--components",
     .help = "list the component types scene files may use, with their\n"
             "fields and button handlers",
     .flag = &Options::components},
    {.name = "--help", .alias = "-h", .help = "show this help", .flag = &Options::help},
};

// Option names and values take this many columns; the help starts after one more space.
constexpr size_t kNameColumns = 17;

// The emptiness test on the alias keeps an empty argument from matching the first entry that has
// none. Returns nullptr for an unknown name.
const CommandOption* find_option(std::string_view name) {
    for (const CommandOption& option : kOptions)
        if (name == option.name || (!option.alias.empty() && name == option.alias)) return &option;
    return nullptr;
}

}  // namespace

std::string usage() {
    std::string out = "usage: strikepoint [options]\n";
    // Continuation lines start where the help text does: 2 spaces, 17 name columns and 1 space
    // make 20.
    const std::string indent(2 + kNameColumns + 1, ' ');
    for (const CommandOption& option : kOptions) {
        std::string left(option.name);
        if (!option.value.empty()) left += " " + std::string(option.value);
        // Pads to 17 columns but never cuts: "--window WxH" gains 5 spaces, "--screenshot FILE"
        // fits exactly, and a longer entry would push its help to the right.
        left.resize(std::max(left.size(), kNameColumns), ' ');
        out += "  " + left + " ";
        for (char c : option.help) out += c == '\n' ? "\n" + indent : std::string(1, c);
        out += "\n";
    }
    return out;
}

ParseResult parse_options(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inline_value;
        if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inline_value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const CommandOption* option = find_option(name);
        if (!option) {
            r.error = "unknown option '" + args[i] + "'";
            return r;
        }
        std::string value;
        if (option->value.empty() && inline_value) {
            r.error = "option " + name + " takes no value";
            return r;
        }
        if (!option->value.empty()) {
            if (inline_value) {
                value = *inline_value;
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                r.error = "option " + name + " needs a value";
                return r;
            }
        }
        if (option->flag) {
            o.*option->flag = true;
            continue;
        }
        r.error = option->apply(o, value);
        if (!r.error.empty()) return r;
    }
    if (!o.screenshot.empty() && (!o.frames || *o.frames < 1)) {
        r.error = "--screenshot needs --frames N: the picture is of the last frame";
    } else if (!o.screenshot.empty() && o.headless) {
        r.error = "--screenshot needs a window; drop --headless";
    } else if ((o.mode || o.missions || o.team) && !o.autopilot) {
        r.error = "--mode, --missions and --team choose what the autopilot plays: add --autopilot";
    }
    return r;
}

}  // namespace sp::app
