#pragma once
// Working the UI without a pointer: arrow keys, a d-pad or the left stick move a focus between
// the buttons and sliders the pointer could reach on the panel on top, Enter, Space or pad A
// presses the focused button as a tap does (with its click), and left and right step a focused
// slider as a drag and release would. The focus shows only once such a key is used and goes at
// the next pointer use, so a touch or mouse player never sees it. While the game says its
// controls are in play (a running mission), the keys walk and aim instead and the focus stays
// hidden.

#include <functional>
#include <optional>
#include <vector>

#include "core/handle.h"
#include "core/runtime.h"
#include "core/screen_rect.h"
#include "core/service.h"
#include "platform/input/input.h"

namespace sp {

// The buttons and sliders a key may focus now, in drawing order: shown, interactable and
// reachable by the pointer at their centre (nothing drawn over them there); when a back button
// is shown and some of them sit on its panel (its parent), those only, so a panel opened over
// another leaves the one under it alone. None while the screen cover is up.
std::vector<GameObject*> focusable_elements(const Runtime& rt);

// Of `candidates`, the one nearest `from` in `direction` (up, down, left or right, by screen
// rectangles: the distance along the direction plus twice the sideways gap), or nullptr.
GameObject* next_in_direction(const std::vector<GameObject*>& candidates, const GameObject& from,
                              UiKey direction);

// Where the focus ring goes round `element`: its rectangle, with a slider's knob, which may
// stand out of the track.
ScreenRect focus_ring_rect(const GameObject& element);

class UiFocus final : public Service {
public:
    // The runtime's focus, or nullptr when it has none.
    static UiFocus* of(Runtime& rt);

    // Whether the game's own controls take the keys now; unset, they never do.
    void set_in_play(std::function<bool(const Runtime&)> in_play) { in_play_ = std::move(in_play); }

    // The focused element while the focus shows, or nullptr.
    GameObject* shown() const { return shown_ ? focused_.get() : nullptr; }

    void begin_frame(Runtime& rt) override;
    void scene_unloading(Runtime&) override { focused_ = ObjRef{}; }

private:
    // One key, with the focus on one of `candidates`.
    void key(Runtime& rt, UiKey k, const std::vector<GameObject*>& candidates);

    std::function<bool(const Runtime&)> in_play_;
    ObjRef focused_;
    bool shown_ = false;
    std::optional<Vec2> last_hover_;
};

}  // namespace sp
