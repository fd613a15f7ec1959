// strikepoint: the game binary.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/autopilot.h"
#include "app/autopilot_console.h"
#include "app/component_catalogue.h"
#include "app/game.h"
#include "app/install_dirs.h"
#include "app/options.h"
#include "app/window_loop.h"
#include "core/game_time.h"
#include "core/log.h"
#include "platform/audio/audio.h"
#include "platform/audio/sdl_mixer.h"
#include "platform/graphics_quality.h"
#include "platform/links.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"

namespace {

volatile std::sig_atomic_t g_quit = 0;
// The first request ends the loop, which then saves; a second one ends the process at once
// (a game stuck in a long load still answers to it).
void on_signal(int sig) {
    if (g_quit) ::_exit(128 + sig);
    g_quit = 1;
}

void install_signal_handlers() {
    struct sigaction quit {};
    quit.sa_handler = on_signal;
    sigemptyset(&quit.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &quit, nullptr);
    // A closed pipe on stdout (the output piped into a pager that quit) is a failed write,
    // not the end of the game and its progress.
    std::signal(SIGPIPE, SIG_IGN);
}

// Progress that could not be made durable is a failure of the run, said plainly.
int final_save(sp::Runtime& rt) {
    sp::Store& store = rt.store();
    if (store.flush()) return 0;
    sp::log::error("progress could not be saved", store.problem_text().empty() ? "" : ": ",
                   store.problem_text());
    return 1;
}

// Without a frame count the headless game runs in real time until it is interrupted; with one
// it runs as fast as it can. The autopilot runs as fast as it can until its plan is done.
int run_headless(sp::Runtime& rt, const sp::app::Options& opt, sp::app::AutopilotConsole* pilot) {
    sp::app::SceneWatch scenes;
    scenes.check(rt);
    auto next = std::chrono::steady_clock::now();
    for (int64_t frame = 0;
         !g_quit && (!opt.frames || frame < *opt.frames) && !(pilot && pilot->pilot().finished());
         ++frame) {
        if (pilot) pilot->pilot().drive();
        rt.step_frame(sp::GameTime::kFrameTime);
        if (rt.has_failed()) return 1;
        scenes.check(rt);
        if (pilot) pilot->after_frame();
        if (!opt.frames && !pilot) {
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(sp::GameTime::kFrameTime));
            std::this_thread::sleep_until(next);
        }
    }
    return 0;
}

int run_windowed(sp::Runtime& rt, sp::Window& window, sp::Renderer& renderer,
                 const sp::app::Options& opt, sp::app::AutopilotConsole* pilot) {
    sp::app::WindowLoop loop(rt, window, renderer, opt, pilot);
    while (!g_quit && loop.frame()) {
    }
    loop.report_frame_times();
    return loop.status();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace sp;
    std::vector<std::string> args(argv + 1, argv + argc);
    app::ParseResult parsed = app::parse_options(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "strikepoint: %s\n%s", parsed.error.c_str(), app::usage().c_str());
        return 2;
    }
    app::Options opt = parsed.options;
    if (opt.help) {
        std::fputs(app::usage().c_str(), stdout);
        return 0;
    }
    if (opt.components) {
        std::fputs(app::component_catalogue().c_str(), stdout);
        return 0;
    }

    install_signal_handlers();

    std::unique_ptr<Window> window;
    if (!opt.headless) {
        std::string why;
        window = Window::open({opt.window_width, opt.window_height, opt.fullscreen}, why);
        if (!window) {
            log::info("no display found: running headless (", why, ")");
            if (!opt.screenshot.empty()) {
                log::error("--screenshot needs a display; none was found");
                return 1;
            }
            // Something to watch instead of an empty loop: the first missions, played.
            if (!opt.frames && !opt.autopilot) {
                opt.autopilot = true;
                opt.mode = 1;
                opt.missions = std::pair(1, 3);
                log::info("no display and no --frames: the autopilot plays mode 1 missions 1-3");
            }
        }
    }

    RuntimeOptions ro;
    ro.seed = opt.seed ? *opt.seed : std::random_device{}();
    ro.save_dir = opt.save_dir;
    // --assets, else $STRIKEPOINT_ASSETS, else the installed content, else the source tree's.
    ro.asset_dir =
        opt.asset_dir.empty() ? default_asset_dir(app::installed_asset_dir()) : opt.asset_dir;
    if (window) window->drawable_size(ro.screen_width, ro.screen_height);
    auto rt = app::make_game_runtime(ro);
    if (window)
        log::info("window ", ro.screen_width, "x", ro.screen_height, " (", window->gl_description(),
                  "); seed ", ro.seed, "; progress saved in ", rt->store().file().string());
    else
        log::info("headless; seed ", ro.seed, "; progress saved in ", rt->store().file().string());
    log::info("content from ", rt->asset_dir().string());
    if (opt.graphics) rt->store().write(GraphicsQualitySetting::kKey, *opt.graphics);
    // Real sound only with a window; headless runs keep the recording mixer.
    if (window)
        if (Audio* audio = Audio::of(*rt)) audio->set_mixer(std::make_unique<SdlMixer>());
    // Pages open in the browser only for a player: a demo or a scripted run never opens one.
    if (window && !opt.autopilot)
        if (Links* links = rt->service<Links>()) links->set_opener(system_link_opener());
    Renderer* renderer = window ? &rt->add_service(std::make_unique<Renderer>(*rt)) : nullptr;

    std::unique_ptr<app::Autopilot> pilot;
    std::unique_ptr<app::AutopilotConsole> console;
    if (opt.autopilot) {
        const app::AutopilotPlan plan = app::autopilot_plan(opt);
        log::info("autopilot: modes ", opt.mode ? std::to_string(*opt.mode) : "1 to 4",
                  ", missions ", plan.first_mission, " to ", plan.last_mission);
        pilot = std::make_unique<app::Autopilot>(*rt, plan);
        console = std::make_unique<app::AutopilotConsole>(*pilot, stdout);
    }

    if (!rt->load_scene_now(opt.scene)) return 1;
    int status = window ? run_windowed(*rt, *window, *renderer, opt, console.get())
                        : run_headless(*rt, opt, console.get());
    if (console) status = std::max(status, console->finish());
    status = std::max(status, final_save(*rt));
    if (status != 0) return status;
    log::info("stopped after ", rt->frame_count(), " frames, ", rt->time().time(),
              " s of game time");
    rt.reset();  // saves progress that was not flushed yet; the renderer goes before the window
    return 0;
}
