#include "platform/render/window.h"

#include <SDL.h>

#include <cstdlib>

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

#include "platform/render/gl.h"

namespace sp {

// Plain handles with no cleanup of their own: open releases them by hand when it fails, and
// ~Window does so afterwards.
struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

bool display_named() {
#ifdef __EMSCRIPTEN__
    return true;  // the page's canvas
#else
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
#endif
}

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string& why) {
    if (!display_named()) {
        why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return nullptr;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        why = SDL_GetError();
        return nullptr;
    }
    // Gamepads are optional: without the subsystem there are just no pad events.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, gl::kMajorVersion);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gl::kMinorVersion);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        gl::kEmbedded ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    auto impl = std::make_unique<Impl>();
#ifdef __EMSCRIPTEN__
    // The page sizes the canvas's pixels itself, with the device's pixel ratio capped.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
#else
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#endif
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                    SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (!impl->window) {
        why = SDL_GetError();
        SDL_Quit();
        return nullptr;
    }
    impl->context = SDL_GL_CreateContext(impl->window);
    if (!impl->context) {
        why = std::string("no ") + gl::kName + " context: " + SDL_GetError();
        SDL_DestroyWindow(impl->window);
        SDL_Quit();
        return nullptr;
    }
    SDL_GL_MakeCurrent(impl->window, impl->context);
#ifndef __EMSCRIPTEN__
    SDL_GL_SetSwapInterval(1);  // the browser paces its frames itself
#endif
    std::unique_ptr<Window> w(new Window(std::move(impl)));
    w->fullscreen_ = options.fullscreen;
    return w;
}

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Window::~Window() {
    // The context goes before its window, and SDL_Quit comes last because it shuts down every
    // subsystem, gamepads included.
    SDL_GL_DeleteContext(impl_->context);
    SDL_DestroyWindow(impl_->window);
    SDL_Quit();
}

bool Window::takes_player_away(const SDL_Event& e) {
    if (e.type == SDL_APP_WILLENTERBACKGROUND || e.type == SDL_APP_DIDENTERBACKGROUND) return true;
    if (e.type != SDL_WINDOWEVENT) return false;
    switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            return true;
        default:
            return false;
    }
}

void Window::poll_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // The handler sees each event first, including those acted on below.
        if (handler_) handler_(e);
        // The loop only sets this flag, so regaining focus later in the same batch does not hide
        // the loss.
        if (takes_player_away(e)) went_away_ = true;
        switch (e.type) {
            case SDL_QUIT:
                quit_ = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
                break;
            case SDL_KEYDOWN:
                // Key repeats are ignored, or holding F11 would keep flipping the mode.
                if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) set_fullscreen(!fullscreen_);
                break;
            default:
                break;
        }
    }
}

void Window::drawable_size(int& width, int& height) const {
#ifdef __EMSCRIPTEN__
    // SDL would say the window's size times its own idea of the ratio.
    emscripten_get_canvas_element_size("#canvas", &width, &height);
#else
    SDL_GL_GetDrawableSize(impl_->window, &width, &height);
#endif
}

void Window::window_size(int& width, int& height) const {
    SDL_GetWindowSize(impl_->window, &width, &height);
}

void Window::set_fullscreen(bool on) {
    // The flag follows only a successful switch, so the next F11 toggles from the mode really in
    // force.
    if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
        fullscreen_ = on;
}

void Window::set_relative_mouse(bool on) {
    if (on == relative_mouse_) return;
    if (SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) == 0) relative_mouse_ = on;
}

void Window::swap() { SDL_GL_SwapWindow(impl_->window); }

std::string Window::gl_description() const {
    auto text = [](GLenum what) {
        const GLubyte* s = glGetString(what);
        // glGetString returns null on an error, and a std::string must not be built from null.
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return "OpenGL " + text(GL_VERSION) + ", " + text(GL_RENDERER);
}

}  // namespace sp
