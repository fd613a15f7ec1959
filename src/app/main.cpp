// strikepoint: the game binary.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/game.h"
#include "app/options.h"
#include "platform/log.h"

namespace {

volatile std::sig_atomic_t g_quit = 0;
void on_signal(int) { g_quit = 1; }

constexpr double kFrameTime = 1.0 / 60.0;

}  // namespace

int main(int argc, char** argv) {
    using namespace sp;
    std::vector<std::string> args(argv + 1, argv + argc);
    app::ParseResult parsed = app::parse_options(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "strikepoint: %s\n%s", parsed.error.c_str(), app::usage().c_str());
        return 2;
    }
    const app::Options& opt = parsed.options;
    if (opt.help) {
        std::fputs(app::usage().c_str(), stdout);
        return 0;
    }

    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);

    RuntimeOptions ro;
    ro.seed = opt.seed ? *opt.seed : std::random_device{}();
    ro.save_dir = opt.save_dir;
    auto rt = app::make_game_runtime(ro);
    log::info("headless; seed ", ro.seed, "; progress saved in ", rt->store().file().string());

    if (!rt->load_scene_now(opt.scene)) return 1;
    log::info("scene ", opt.scene, " started (", app::kSceneFiles[opt.scene], ")");

    // Without a frame count the headless game runs in real time until it is interrupted;
    // with one it runs as fast as it can.
    int last_scene = rt->scene_index();
    auto next = std::chrono::steady_clock::now();
    for (int64_t frame = 0; !g_quit && (!opt.frames || frame < *opt.frames); ++frame) {
        rt->step_frame(kFrameTime);
        if (rt->has_failed()) return 1;
        if (rt->scene_index() != last_scene) {
            last_scene = rt->scene_index();
            log::info("scene ", last_scene, " started (", app::kSceneFiles[last_scene], ")");
        }
        if (!opt.frames) {
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(kFrameTime));
            std::this_thread::sleep_until(next);
        }
    }
    log::info("stopped after ", rt->frame_count(), " frames, ", rt->time().time(),
              " s of game time");
    rt.reset();  // saves progress that was not flushed yet
    return 0;
}
