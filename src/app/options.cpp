#include "app/options.h"

#include <charconv>
#include <string_view>

namespace sp::app {

namespace {

template <class T>
bool parse_number(std::string_view text, T& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// "A-B" (1 <= A <= B <= 15), a single mission "N", or "all".
bool parse_missions(std::string_view text, std::pair<int, int>& out) {
    if (text == "all") {
        out = {1, 15};
        return true;
    }
    const size_t dash = text.find('-');
    int first = 0, last = 0;
    if (!parse_number(text.substr(0, dash), first)) return false;
    last = first;
    if (dash != std::string_view::npos && !parse_number(text.substr(dash + 1), last)) return false;
    if (first < 1 || last > 15 || first > last) return false;
    out = {first, last};
    return true;
}

}  // namespace

std::string usage() {
    return "usage: strikepoint [options]\n"
           "  --headless        run without a window (also chosen when there is no display)\n"
           "  --window WxH      window size in pixels (default 1280x720)\n"
           "  --fullscreen      start fullscreen (F11 toggles)\n"
           "  --screenshot FILE render the --frames N frames, write the last one as a PNG, exit\n"
           "  --frames N        run N frames, then exit\n"
           "  --scene K         start in the scene with build index K (0 splash, 1 menu,\n"
           "                    2 to 5 the missions of modes 1 to 4) instead of 0\n"
           "  --save-dir DIR    keep the saved progress in DIR\n"
           "                    (default: $STRIKEPOINT_SAVE_DIR, else $XDG_DATA_HOME/strikepoint,\n"
           "                    else ~/.local/share/strikepoint)\n"
           "  --assets DIR      read scenes and templates from DIR instead of the built-in folder\n"
           "  --seed S          seed of the random generator, for replayable runs\n"
           "  --autopilot       the built-in player plays the missions and reports each one\n"
           "                    (fast-forward when headless, real time in the window)\n"
           "  --mode M          the autopilot plays game mode M only (1 to 4; default all)\n"
           "  --missions A-B    the autopilot plays missions A to B of each mode (1 to 15),\n"
           "                    one mission N, or all (the default)\n"
           "  --components      list the component types scene files may use, with their\n"
           "                    fields and button handlers\n"
           "  --help            show this help\n";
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
        auto value = [&](std::string& out) -> bool {
            if (inline_value) {
                out = *inline_value;
                return true;
            }
            if (i + 1 >= args.size()) {
                r.error = "option " + name + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        auto flag = [&]() -> bool {
            if (inline_value) {
                r.error = "option " + name + " takes no value";
                return false;
            }
            return true;
        };
        std::string v;
        if (name == "--headless") {
            if (!flag()) return r;
            o.headless = true;
        } else if (name == "--help" || name == "-h") {
            if (!flag()) return r;
            o.help = true;
        } else if (name == "--components") {
            if (!flag()) return r;
            o.components = true;
        } else if (name == "--frames") {
            if (!value(v)) return r;
            int64_t n = 0;
            if (!parse_number(v, n) || n < 0) {
                r.error = "--frames needs a whole number of 0 or more, got '" + v + "'";
                return r;
            }
            o.frames = n;
        } else if (name == "--scene") {
            if (!value(v)) return r;
            int k = 0;
            if (!parse_number(v, k) || k < 0 || k > 5) {
                r.error = "--scene needs a build index from 0 to 5, got '" + v + "'";
                return r;
            }
            o.scene = k;
        } else if (name == "--save-dir") {
            if (!value(v)) return r;
            if (v.empty()) {
                r.error = "--save-dir needs a folder";
                return r;
            }
            o.save_dir = v;
        } else if (name == "--assets") {
            if (!value(v)) return r;
            // Checked here so a mistyped folder is a command-line error, not a scene error.
            if (v.empty()) {
                r.error = "--assets needs a folder";
                return r;
            }
            std::error_code ec;
            if (!std::filesystem::exists(v, ec)) {
                r.error = "--assets folder '" + v + "' does not exist";
                return r;
            }
            if (!std::filesystem::is_directory(v, ec)) {
                r.error = "--assets needs a folder; '" + v + "' is not one";
                return r;
            }
            o.asset_dir = v;
        } else if (name == "--seed") {
            if (!value(v)) return r;
            uint64_t s = 0;
            if (!parse_number(v, s)) {
                r.error = "--seed needs a whole number of 0 or more, got '" + v + "'";
                return r;
            }
            o.seed = s;
        } else if (name == "--window") {
            if (!value(v)) return r;
            auto x = v.find('x');
            int w = 0, h = 0;
            if (x == std::string::npos || !parse_number(std::string_view(v).substr(0, x), w) ||
                !parse_number(std::string_view(v).substr(x + 1), h) || w < 1 || h < 1 ||
                w > 16384 || h > 16384) {
                r.error = "--window needs a size such as 1280x720, got '" + v + "'";
                return r;
            }
            o.window_width = w;
            o.window_height = h;
        } else if (name == "--fullscreen") {
            if (!flag()) return r;
            o.fullscreen = true;
        } else if (name == "--screenshot") {
            if (!value(v)) return r;
            if (v.empty()) {
                r.error = "--screenshot needs a file name";
                return r;
            }
            o.screenshot = v;
        } else if (name == "--autopilot") {
            if (!flag()) return r;
            o.autopilot = true;
        } else if (name == "--mode") {
            if (!value(v)) return r;
            int m = 0;
            if (!parse_number(v, m) || m < 1 || m > 4) {
                r.error = "--mode needs a game mode from 1 to 4, got '" + v + "'";
                return r;
            }
            o.mode = m;
        } else if (name == "--missions") {
            if (!value(v)) return r;
            std::pair<int, int> range;
            if (!parse_missions(v, range)) {
                r.error =
                    "--missions needs A-B with 1 <= A <= B <= 15, one mission N or all, got '" + v +
                    "'";
                return r;
            }
            o.missions = range;
        } else {
            r.error = "unknown option '" + args[i] + "'";
            return r;
        }
    }
    if (!o.screenshot.empty() && (!o.frames || *o.frames < 1)) {
        r.error = "--screenshot needs --frames N: the picture is of the last frame";
    } else if (!o.screenshot.empty() && o.headless) {
        r.error = "--screenshot needs a window; drop --headless";
    } else if ((o.mode || o.missions) && !o.autopilot) {
        r.error = "--mode and --missions choose what the autopilot plays: add --autopilot";
    }
    return r;
}

}  // namespace sp::app
