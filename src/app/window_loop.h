#pragma once
// The windowed game, one displayed frame per call: devices sampled, the frame stepped, the
// pointer's lock kept, a screenshot taken when asked, the picture shown. A desktop loop calls
// frame() until it says stop; a browser calls it from its own frame callback.

#include <chrono>
#include <optional>
#include <vector>

#include "app/options.h"
#include "app/scene_watch.h"
#include "core/store_watch.h"
#include "platform/input/sdl_input.h"

namespace sp {
class Runtime;
class Window;
class Renderer;
class Input;
}  // namespace sp

namespace sp::app {

class AutopilotConsole;

class WindowLoop {
public:
    WindowLoop(Runtime& rt, Window& window, Renderer& renderer, const Options& opt,
               AutopilotConsole* pilot);
    ~WindowLoop();
    WindowLoop(const WindowLoop&) = delete;
    WindowLoop& operator=(const WindowLoop&) = delete;

    // Runs one frame; false once the game should stop (the window closed, the frames or the
    // autopilot's plan done, a failure). status() then tells how it ended.
    bool frame();
    int status() const { return status_; }
    // What a notch takes from the screen's edges (the page tells), in screen pixels.
    void set_safe_insets(const SafeInsets& insets) { safe_insets_ = insets; }
    // Drawable pixels per point, when the page knows it better than the window does (the
    // browser's canvas ratio); unset, the drawable's width over the window's.
    void set_pixel_density(float density) { pixel_density_ = density; }
    const SdlInput& devices() const { return devices_; }
    // Logs the frame times seen so far (median and 99th percentile).
    void report_frame_times();

private:
    bool running() const;

    Runtime& rt_;
    Window& window_;
    Renderer& renderer_;
    const Options& opt_;
    AutopilotConsole* pilot_;
    Input* input_;
    SdlInput devices_;
    SceneWatch scenes_;
    SafeInsets safe_insets_;
    std::optional<float> pixel_density_;
    StoreWatch touch_settings_watch_;
    double delta_;
    std::vector<double> frame_times_;
    int64_t frame_ = 0;
    std::chrono::steady_clock::time_point last_;
    int status_ = 0;
};

}  // namespace sp::app
