/*
 * Compares the store's problem counter and the scene index with those of the last frame to choose
 * the notice, then counts its time down.
 */
#include "platform/save_notice.h"

#include "core/store.h"

namespace sp {

void SaveNotice::update(const Store& store, int scene_index, float seconds) {
    const bool changed = store.problem_changes() != changes_seen_;
    // scene_seen_ starts at -1, so the first frame with index 0 already counts as a new scene.
    const bool new_scene = scene_index != scene_seen_;
    changes_seen_ = store.problem_changes();
    scene_seen_ = scene_index;
    if (changed) {
        text_ =
            store.problem() == Store::Problem::none ? "Progress saved again" : store.problem_text();
        left_ = kShowSeconds;
    } else if (new_scene && !store.writable()) {
        text_ = store.problem_text();
        left_ = kShowSeconds;
    } else {
        left_ -= seconds;
        if (left_ <= 0.f) text_.clear();
    }
}

}  // namespace sp
