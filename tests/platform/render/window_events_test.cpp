// Which window events take the game out of the player's hands (and so pause a mission).

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/render/window.h"

namespace sp {
namespace {

// The rest of the event stays zero, so the answer can depend only on the type and the window event
// code.
SDL_Event window_event(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// For events told apart by their type alone, the key and finger cases included.
SDL_Event app_event(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

TEST(WindowEvents, OnlyLeavingThePlayersSightOrHandsTakesTheGameAway) {
    struct Case {
        SDL_Event event;
        bool away;
        const char* what;
    };
    // Coming back, by focus or by restoring, must count as false just as ordinary input does.
    const Case cases[] = {
        {window_event(SDL_WINDOWEVENT_MINIMIZED), true, "minimised"},
        {window_event(SDL_WINDOWEVENT_HIDDEN), true, "hidden"},
        {window_event(SDL_WINDOWEVENT_FOCUS_LOST), true, "focus lost"},
        {app_event(SDL_APP_WILLENTERBACKGROUND), true, "going to the background"},
        {app_event(SDL_APP_DIDENTERBACKGROUND), true, "in the background"},
        {window_event(SDL_WINDOWEVENT_FOCUS_GAINED), false, "focus gained"},
        {window_event(SDL_WINDOWEVENT_RESTORED), false, "restored"},
        {window_event(SDL_WINDOWEVENT_SIZE_CHANGED), false, "resized"},
        {app_event(SDL_KEYDOWN), false, "a key"},
        {app_event(SDL_FINGERDOWN), false, "a finger"},
    };
    // The check is static and needs only the event, so no window is opened. The label names the
    // row that failed.
    for (const Case& c : cases) EXPECT_EQ(Window::takes_player_away(c.event), c.away) << c.what;
}

}  // namespace
}  // namespace sp
