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
           "  --seed S          seed of the random generator, for replayable runs\n"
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
        } else {
            r.error = "unknown option '" + args[i] + "'";
            return r;
        }
    }
    if (!o.screenshot.empty() && (!o.frames || *o.frames < 1)) {
        r.error = "--screenshot needs --frames N: the picture is of the last frame";
    } else if (!o.screenshot.empty() && o.headless) {
        r.error = "--screenshot needs a window; drop --headless";
    }
    return r;
}

}  // namespace sp::app
