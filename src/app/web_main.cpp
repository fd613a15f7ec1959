// strikepoint in the browser: the page's canvas is the window, and the browser calls each
// frame (no blocking loop). Progress lives in the page's IndexedDB; the page's script reads
// the game's status and finds its buttons through the functions exported below.

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "actors/resolution_setting.h"
#include "app/autopilot.h"
#include "app/autopilot_console.h"
#include "app/game.h"
#include "app/options.h"
#include "app/page_arguments.h"
#include "app/page_status.h"
#include "app/pause_key.h"
#include "app/shown_buttons.h"
#include "app/window_loop.h"
#include "core/log.h"
#include "platform/audio/audio.h"
#include "platform/audio/sdl_mixer.h"
#include "platform/input/input.h"
#include "platform/input/sdl_input.h"
#include "platform/links.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/web/page.h"
#include "platform/web/page_save_files.h"

// clang-format off
EM_JS(char*, strikepoint_page_query, (), {
  const query = location.search;
  const size = lengthBytesUTF8(query) + 1;
  const text = _malloc(size);
  stringToUTF8(query, text, size);
  return text;
});
// clang-format on

namespace {

// Where the page's package puts the content (see web_game.cmake).
constexpr const char* kAssets = "/assets";
constexpr const char* kSounds = "/sounds";

struct WebGame {
    sp::app::Options options;
    std::unique_ptr<sp::app::Autopilot> pilot;  // with ?autopilot: the built-in player
    std::unique_ptr<sp::app::AutopilotConsole> console;
    std::unique_ptr<sp::Window> window;
    std::unique_ptr<sp::Runtime> rt;
    sp::Renderer* renderer = nullptr;
    std::unique_ptr<sp::app::WindowLoop> loop;
    bool mission_running = false;
    double work_ms = 0.0;  // the main thread's time in the last frame
};

WebGame* g_game = nullptr;

void flush_progress(sp::Runtime& rt) {
    if (!rt.store().flush())
        sp::log::error("progress could not be saved: ", rt.store().problem_text());
}

void frame() {
    WebGame& g = *g_game;
    const double started = emscripten_get_now();
    // The player's resolution setting (at most 2: phones past that draw many more pixels for
    // little to see).
    sp::web::fit_canvas(
        static_cast<float>(sp::ResolutionSetting::pixel_ratio_limit(g.rt->store())));
    const sp::web::SafeArea area = sp::web::safe_area();
    const float ratio = sp::web::canvas_pixel_ratio();
    g.loop->set_safe_insets(
        {area.top * ratio, area.right * ratio, area.bottom * ratio, area.left * ratio});
    g.loop->set_pixel_density(ratio);
    if (!g.loop->frame()) {
        // The autopilot's plan is done, or the game failed; what was earned is kept.
        emscripten_cancel_main_loop();
        if (g.console) g.console->finish();
        flush_progress(*g.rt);
        if (g.rt->has_failed()) sp::log::error("the game stopped: ", g.rt->failure());
        return;
    }
    const bool running = sp::active_game_manager(*g.rt) && !g.rt->time().paused();
    if (running != g.mission_running) {
        g.mission_running = running;
        sp::web::mission_running(running);
    }
    nlohmann::json status = sp::app::page_status(*g.rt);
    status["work_ms"] = g.work_ms;  // the main thread's share of the last frame
    sp::web::publish_status(status.dump());
    g.work_ms = emscripten_get_now() - started;
}

// A point in screen pixels as the page's CSS pixels.
int write_page_point(sp::Vec2 p, float* xy) {
    const float ratio = sp::web::canvas_pixel_ratio();
    xy[0] = p.x / ratio;
    xy[1] = p.y / ratio;
    return 1;
}

}  // namespace

extern "C" {

// Writes and syncs the progress now (the page is being hidden or closed).
EMSCRIPTEN_KEEPALIVE void strikepoint_flush() {
    if (!g_game) return;
    flush_progress(*g_game->rt);
    sp::web::sync_saves_to_page();
}

// The centre of the shown button that reads `label` ("#N": the one of number N), in CSS
// pixels; 0 when there is none.
EMSCRIPTEN_KEEPALIVE int strikepoint_button_point(const char* label, float* xy) {
    if (!g_game) return 0;
    const std::optional<sp::Vec2> p = sp::app::ShownButtons(*g_game->rt).point_of(label);
    return p ? write_page_point(*p, xy) : 0;
}

// The centre of a touch control shown now ("FIRE", "ZOOM", "JUMP"), or for "joystick" a
// point in the joystick's zone; CSS pixels, 0 when it is not there.
EMSCRIPTEN_KEEPALIVE int strikepoint_control_point(const char* name, float* xy) {
    if (!g_game) return 0;
    sp::Runtime& rt = *g_game->rt;
    if (std::string_view(name) == "joystick")
        return write_page_point(g_game->loop->devices().joystick_zone_point(), xy);
    const sp::Input* input = sp::Input::of(rt);
    if (!input || !input->touch_controls().visible) return 0;
    for (const sp::TouchControls::Button& b : input->touch_controls().buttons)
        if (b.label == name) return write_page_point(b.centre, xy);
    return 0;
}

// The resolution setting from the page: below 2 canvas pixels per CSS pixel it draws one.
EMSCRIPTEN_KEEPALIVE void strikepoint_set_pixel_ratio_limit(float limit) {
    if (!g_game) return;
    sp::Store& store = g_game->rt->store();
    sp::ResolutionSetting::set_pixel_ratio_limit(
        store, limit < 2.f ? sp::ResolutionSetting::kFast : sp::ResolutionSetting::kSharp);
    store.flush();
}

}  // extern "C"

// The page address's options (see page_arguments.h); those of the desktop's window and files
// mean nothing here and are said to be left unused.
bool read_page_options(sp::app::Options& opt) {
    const char* query = strikepoint_page_query();
    const sp::app::ParseResult parsed =
        sp::app::parse_options(sp::app::arguments_from_query(query ? query : ""));
    std::free(const_cast<char*>(query));
    if (!parsed.error.empty()) {
        sp::log::error("the page address: ", parsed.error);
        return false;
    }
    opt = parsed.options;
    if (opt.headless || opt.frames || !opt.screenshot.empty() || !opt.save_dir.empty() ||
        !opt.asset_dir.empty() || opt.scene != 0 || opt.fullscreen || opt.help || opt.components)
        sp::log::warn(
            "the page address: only autopilot, mode, missions and seed are used in the "
            "browser");
    opt = sp::app::Options{
        .seed = opt.seed, .autopilot = opt.autopilot, .mode = opt.mode, .missions = opt.missions};
    return true;
}

int main() {
    using namespace sp;
    ::setenv("STRIKEPOINT_SOUNDS", kSounds, 1);
    auto game = std::make_unique<WebGame>();
    if (!read_page_options(game->options)) return 1;
    web::fit_canvas(static_cast<float>(ResolutionSetting::kSharp));
    int w = 0, h = 0;
    emscripten_get_canvas_element_size("#canvas", &w, &h);
    std::string why;
    game->window = Window::open({w, h, false}, why);
    if (!game->window) {
        log::error("no WebGL 2: ", why);
        return 1;
    }

    RuntimeOptions ro;
    ro.seed = game->options.seed ? *game->options.seed : std::random_device{}();
    ro.save_dir = web::kSaveFolder;
    ro.asset_dir = kAssets;
    ro.save_files = web::page_save_files;
    game->window->drawable_size(ro.screen_width, ro.screen_height);
    game->rt = app::make_game_runtime(ro);
    Runtime& rt = *game->rt;
    log::info("canvas ", ro.screen_width, "x", ro.screen_height, " (",
              game->window->gl_description(), "); seed ", ro.seed);
    if (Audio* audio = Audio::of(rt)) audio->set_mixer(std::make_unique<SdlMixer>());
    // A demo never opens pages.
    if (!game->options.autopilot)
        if (Links* links = rt.service<Links>()) links->set_opener(system_link_opener());
    game->renderer = &rt.add_service(std::make_unique<Renderer>(rt));
    if (game->options.autopilot) {
        game->pilot = std::make_unique<app::Autopilot>(rt, app::autopilot_plan(game->options));
        game->console = std::make_unique<app::AutopilotConsole>(*game->pilot, stdout);
    }
    if (!rt.load_scene_now(0)) return 1;
    game->loop = std::make_unique<app::WindowLoop>(rt, *game->window, *game->renderer,
                                                   game->options, game->console.get());
    g_game = game.release();  // lives as long as the page
    emscripten_set_main_loop(frame, 0, false);
    return 0;
}
