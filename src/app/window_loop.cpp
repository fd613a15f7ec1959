#include "app/window_loop.h"

#include <algorithm>
#include <string>

#include "app/autopilot_console.h"
#include "app/pause_key.h"
#include "core/game_time.h"
#include "core/log.h"
#include "core/runtime.h"
#include "platform/input/input.h"
#include "platform/render/image_file.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/ui/pointer.h"

namespace sp::app {

namespace {

bool ui_took_pointer(Runtime& rt) {
    const UiPointer* pointer = UiPointer::of(rt);
    return pointer && pointer->took_pointer();
}

}  // namespace

WindowLoop::WindowLoop(Runtime& rt, Window& window, Renderer& renderer, const Options& opt,
                       AutopilotConsole* pilot)
    : rt_(rt),
      window_(window),
      renderer_(renderer),
      opt_(opt),
      pilot_(pilot),
      input_(Input::of(rt)),
      devices_(input_),
      delta_(GameTime::kFrameTime),
      last_(std::chrono::steady_clock::now()) {
    scenes_.check(rt_);
    // The window's devices drive the input while it is open.
    devices_.set_ui_hit_test([&rt](Vec2 p) { return ui_element_at(rt, p) != nullptr; });
    window_.set_event_handler([this](const SDL_Event& e) { devices_.handle(e); });
    devices_.set_always_show_touch_controls(opt_.touch_controls);
    // The autopilot plays through the scripted source; the devices then only watch.
    if (input_ && !pilot_) input_->set_source(&devices_);
}

WindowLoop::~WindowLoop() {
    if (input_) input_->set_source(nullptr);
    window_.set_event_handler(nullptr);
}

bool WindowLoop::running() const {
    return status_ == 0 && !window_.quit_requested() && (!opt_.frames || frame_ < *opt_.frames) &&
           !(pilot_ && pilot_->pilot().finished());
}

// Real time: each frame is fed the time the last one really took (the runtime clamps long
// ones), so the game clock neither drifts nor depends on the display's rate.
bool WindowLoop::frame() {
    if (!running()) return false;
    int w = 0, h = 0;
    window_.drawable_size(w, h);
    devices_.set_screen_size(w, h);
    int ww = 0, wh = 0;
    window_.window_size(ww, wh);
    devices_.set_window_size(ww, wh);
    window_.poll_events();
    // Out of the player's hands (minimised, the focus lost, sent to the background), a
    // running mission pauses and waits for the player to resume it.
    if (window_.take_went_away() && pause_running_mission(rt_)) {
        log::info("the window went out of sight: the mission is paused");
        if (input_) input_->set_cursor_locked(false);
    }
    if (w > 0 && h > 0) rt_.set_screen_size(w, h);
    // Drawable pixels per window point: a high-density screen draws more of them per finger.
    if (pixel_density_)
        rt_.set_pixel_density(*pixel_density_);
    else if (w > 0 && ww > 0)
        rt_.set_pixel_density(static_cast<float>(w) / static_cast<float>(ww));
    rt_.set_safe_insets(safe_insets_);
    devices_.set_safe_insets(safe_insets_);
    devices_.set_frame_time(static_cast<float>(delta_));
    // The player's touch settings take at once, read again only when the store changed.
    if (touch_settings_watch_.changed(rt_.store()))
        devices_.set_touch_settings(TouchSettings::read(rt_.store()));
    // The joystick and the touch buttons belong to a running mission, not to the menus.
    devices_.set_play_controls(active_game_manager(rt_) && !rt_.time().paused());
    if (pilot_) pilot_->pilot().drive();
    rt_.step_frame(delta_);
    if (pilot_) pilot_->after_frame();
    // Escape or Start pauses or resumes the mission and frees the pointer; the next click on
    // the game view (not on the UI) of a running mission takes it back. Menus keep a free
    // cursor, since they are worked by pointing; there Escape and the back key go back.
    if (devices_.pause_requested()) {
        if (devices_.back_requested())
            press_back_key(rt_);
        else
            toggle_pause(rt_);
        if (input_) input_->set_cursor_locked(false);
    } else if (input_ && !pilot_ && devices_.wants_cursor_lock() && !ui_took_pointer(rt_) &&
               active_game_manager(rt_) && !rt_.time().paused()) {
        input_->set_cursor_locked(true);
    }
    if (input_) window_.set_relative_mouse(input_->cursor_locked());
    if (rt_.has_failed()) {
        status_ = 1;
        return false;
    }
    scenes_.check(rt_);
    if (!opt_.screenshot.empty() && frame_ + 1 == *opt_.frames) {
        std::string why;
        if (!write_png(opt_.screenshot, renderer_.read_frame(), why)) {
            log::error("screenshot: ", why);
            status_ = 1;
            return false;
        }
        log::info("screenshot of frame ", frame_ + 1, " written to ", opt_.screenshot.string());
    }
    window_.swap();
    const auto now = std::chrono::steady_clock::now();
    const double took = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    frame_times_.push_back(took);
    // A screenshot run feeds every frame the same length, so a seed gives the same picture
    // whatever the machine's speed.
    delta_ = opt_.screenshot.empty() ? took : GameTime::kFrameTime;
    ++frame_;
    return true;
}

void WindowLoop::report_frame_times() {
    if (frame_times_.empty()) return;
    std::sort(frame_times_.begin(), frame_times_.end());
    const auto at = [&](double share) {
        return frame_times_[static_cast<size_t>(share *
                                                static_cast<double>(frame_times_.size() - 1))] *
               1000.0;
    };
    log::info("frame time: median ", at(0.5), " ms, 99th percentile ", at(0.99), " ms, ",
              frame_times_.size(), " frames");
    const DrawCountTotals& counts = renderer_.draw_count_totals();
    if (counts.frames == 0) return;
    const auto mean = [&](int64_t sum) {
        return static_cast<double>(sum) / static_cast<double>(counts.frames);
    };
    log::info("GL per frame: ", mean(counts.sum.draw_calls), " draw calls (most ",
              counts.most.draw_calls, "), ", mean(counts.sum.texture_binds), " texture binds (most ",
              counts.most.texture_binds, "), ", mean(counts.sum.vertex_array_binds),
              " vertex array binds (most ", counts.most.vertex_array_binds, ")");
}

}  // namespace sp::app
