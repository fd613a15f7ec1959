/*
 * Compares the screen's height with its width at the start of a frame and brings the cover into
 * line; a square screen counts as landscape.
 */
#include "app/landscape_guard.h"

#include "app/pause_key.h"
#include "core/log.h"
#include "core/runtime.h"
#include "platform/ui/cover.h"

namespace sp::app {

void LandscapeGuard::begin_frame(Runtime& rt) {
    ScreenCover* cover = ScreenCover::of(rt);
    if (!cover) return;
    const bool upright = rt.screen_height() > rt.screen_width();
    if (!upright) {
        if (cover->shown()) {
            cover->hide();
            log::info("the screen is in landscape again");
        }
        return;
    }
    if (!cover->shown()) {
        cover->show("Turn your phone sideways",
                    "Strikepoint plays in landscape, on a screen wider than it is tall");
        log::info("the screen is in portrait (", rt.screen_width(), "x", rt.screen_height(),
                  "): the game waits under a cover until it is turned");
    }
    // Reached on every upright frame, not just the first, so a mission that starts or resumes
    // under the cover is paused too.
    pause_running_mission(rt);
}

}  // namespace sp::app
