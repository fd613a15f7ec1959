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
#include "app/pause_key.h"
#include "core/game_time.h"
#include "core/log.h"
#include "platform/audio/audio.h"
#include "platform/audio/sdl_mixer.h"
#include "platform/input/sdl_input.h"
#include "platform/links.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/ui/pointer.h"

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

// Logs a scene change once per change.
struct SceneWatch {
    int last = -1;
    void check(const sp::Runtime& rt) {
        if (rt.scene_index() == last) return;
        last = rt.scene_index();
        sp::log::info("scene ", last, " started (", sp::app::kSceneFiles[last], ")");
    }
};

bool ui_took_pointer(sp::Runtime& rt) {
    const sp::UiPointer* pointer = sp::UiPointer::of(rt);
    return pointer && pointer->took_pointer();
}

// Without a frame count the headless game runs in real time until it is interrupted; with one
// it runs as fast as it can. The autopilot runs as fast as it can until its plan is done.
int run_headless(sp::Runtime& rt, const sp::app::Options& opt, sp::app::AutopilotConsole* pilot) {
    SceneWatch scenes;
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

// Real time: each frame is fed the time the last one really took (the runtime clamps long
// ones), so the game clock neither drifts nor depends on the display's rate.
int run_windowed(sp::Runtime& rt, sp::Window& window, sp::Renderer& renderer,
                 const sp::app::Options& opt, sp::app::AutopilotConsole* pilot) {
    using clock = std::chrono::steady_clock;
    SceneWatch scenes;
    scenes.check(rt);
    double delta = sp::GameTime::kFrameTime;
    std::vector<double> frame_times;
    int64_t frame = 0;
    auto last = clock::now();

    // The window's devices drive the input while it is open.
    sp::Input* input = sp::Input::of(rt);
    sp::SdlInput devices(input);
    devices.set_ui_hit_test([&rt](sp::Vec2 p) { return sp::ui_element_at(rt, p) != nullptr; });
    window.set_event_handler([&devices](const SDL_Event& e) { devices.handle(e); });
    // The autopilot plays through the scripted source; the devices then only watch.
    if (input && !pilot) input->set_source(&devices);

    for (; !g_quit && !window.quit_requested() && (!opt.frames || frame < *opt.frames) &&
           !(pilot && pilot->pilot().finished());
         ++frame) {
        int w = 0, h = 0;
        window.drawable_size(w, h);
        devices.set_screen_size(w, h);
        int ww = 0, wh = 0;
        window.window_size(ww, wh);
        devices.set_window_size(ww, wh);
        window.poll_events();
        if (w > 0 && h > 0) rt.set_screen_size(w, h);
        devices.set_frame_time(static_cast<float>(delta));
        // The joystick and the touch buttons belong to a running mission, not to the menus.
        devices.set_play_controls(sp::active_game_manager(rt) && rt.time().time_scale() > 0.f);
        if (pilot) pilot->pilot().drive();
        rt.step_frame(delta);
        if (pilot) pilot->after_frame();
        // Escape or Start pauses or resumes the mission and frees the pointer; the next click
        // on the game view (not on the UI) of a running mission takes it back. Menus keep a
        // free cursor, since they are worked by pointing.
        if (devices.pause_requested()) {
            sp::toggle_pause(rt);
            if (input) input->set_cursor_locked(false);
        } else if (input && !pilot && devices.wants_cursor_lock() && !ui_took_pointer(rt) &&
                   sp::active_game_manager(rt) && rt.time().time_scale() > 0.f) {
            input->set_cursor_locked(true);
        }
        if (input) window.set_relative_mouse(input->cursor_locked());
        if (rt.has_failed()) return 1;
        scenes.check(rt);
        if (!opt.screenshot.empty() && frame + 1 == *opt.frames) {
            std::string why;
            if (!sp::write_png(opt.screenshot, renderer.read_frame(), why)) {
                sp::log::error("screenshot: ", why);
                return 1;
            }
            sp::log::info("screenshot of frame ", frame + 1, " written to ",
                          opt.screenshot.string());
        }
        window.swap();
        auto now = clock::now();
        const double took = std::chrono::duration<double>(now - last).count();
        last = now;
        frame_times.push_back(took);
        // A screenshot run feeds every frame the same length, so a seed gives the same picture
        // whatever the machine's speed.
        delta = opt.screenshot.empty() ? took : sp::GameTime::kFrameTime;
    }
    if (input) input->set_source(nullptr);
    window.set_event_handler(nullptr);
    if (!frame_times.empty()) {
        std::sort(frame_times.begin(), frame_times.end());
        const auto at = [&](double share) {
            return frame_times[static_cast<size_t>(share *
                                                   static_cast<double>(frame_times.size() - 1))] *
                   1000.0;
        };
        sp::log::info("frame time: median ", at(0.5), " ms, 99th percentile ", at(0.99), " ms, ",
                      frame_times.size(), " frames");
    }
    return 0;
}

// What the autopilot plays, from the command line.
sp::app::AutopilotPlan autopilot_plan(const sp::app::Options& opt) {
    sp::app::AutopilotPlan plan;
    if (opt.mode) plan.modes = {*opt.mode};
    if (opt.missions) {
        plan.first_mission = opt.missions->first;
        plan.last_mission = opt.missions->second;
    }
    return plan;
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
    ro.asset_dir = opt.asset_dir.empty() ? app::game_asset_dir() : opt.asset_dir;
    if (window) window->drawable_size(ro.screen_width, ro.screen_height);
    auto rt = app::make_game_runtime(ro);
    if (window)
        log::info("window ", ro.screen_width, "x", ro.screen_height, " (", window->gl_description(),
                  "); seed ", ro.seed, "; progress saved in ", rt->store().file().string());
    else
        log::info("headless; seed ", ro.seed, "; progress saved in ", rt->store().file().string());
    log::info("content from ", rt->asset_dir().string());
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
        const app::AutopilotPlan plan = autopilot_plan(opt);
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
