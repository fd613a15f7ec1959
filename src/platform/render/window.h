#pragma once
// The game window: SDL2 with an OpenGL context (3.3 core, or ES 3.0 in a GLES build), vsync
// on. Its drawable size is the screen size; its events are handed to the input source.

#include <functional>
#include <memory>
#include <string>
#include <utility>

union SDL_Event;

namespace sp {

struct WindowOptions {
    int width = 1280, height = 720;
    bool fullscreen = false;
    std::string title = "Strikepoint";
};

// Whether a display server is named in the environment (X11 or Wayland).
bool display_named();

class Window {
public:
    // A new window, or nullptr (with why) when there is no display or no such GL context.
    static std::unique_ptr<Window> open(const WindowOptions& options, std::string& why);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Handles the pending events: F11 toggles fullscreen, closing asks to quit.
    void poll_events();
    // Every polled event is also handed to `handler` (the input source).
    void set_event_handler(std::function<void(const SDL_Event&)> handler) {
        handler_ = std::move(handler);
    }
    // Relative mode hides the cursor and reports motion without edges while it is locked.
    void set_relative_mouse(bool on);
    bool quit_requested() const { return quit_; }
    // True once after the game went out of the player's sight or hands (minimised, hidden,
    // the focus lost, the app sent to the background), so the caller can pause it.
    bool take_went_away() { return std::exchange(went_away_, false); }
    // Whether this event takes the game away from the player.
    static bool takes_player_away(const SDL_Event& e);

    void drawable_size(int& width, int& height) const;
    // In window coordinates, the ones SDL reports mouse positions in (smaller on high-DPI).
    void window_size(int& width, int& height) const;
    void set_fullscreen(bool on);
    void swap();
    // "OpenGL 4.5 (Core Profile) Mesa ..., llvmpipe ...".
    std::string gl_description() const;

private:
    struct Impl;
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    bool quit_ = false;
    bool went_away_ = false;
    bool fullscreen_ = false;
    std::function<void(const SDL_Event&)> handler_;
    bool relative_mouse_ = false;
};

}  // namespace sp
