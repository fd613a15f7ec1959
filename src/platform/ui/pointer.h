#pragma once
// Which UI element a pointer is over, and pressing buttons by pointer. Works without a
// window, so the rules are testable headless.

#include <vector>

#include "core/math.h"
#include "core/runtime.h"
#include "core/service.h"

namespace sp {

// Active objects with an enabled UiRect, in drawing order (hierarchy order: parents before
// children, earlier siblings before later ones).
std::vector<GameObject*> ui_elements(const Runtime& rt);

struct PointerHit {
    GameObject* element = nullptr;  // the topmost element that catches the pointer, if any
    bool pressed = false;           // it was a button and its press ran
};

// The topmost element that catches the pointer at `point` (pixels, origin top left), or
// nullptr; nothing is pressed.
GameObject* ui_element_at(const Runtime& rt, Vec2 point);

// A press at `point` (pixels, origin top left). Images and buttons catch the pointer; text
// does not. The topmost catcher takes it; when that is a button, it is pressed (a button that
// is not interactable still takes the pointer, so nothing under it is pressed either).
PointerHit press_ui_at(Runtime& rt, Vec2 point);

// Presses the UI at the pointer presses of the frame's input, once the input is sampled and
// before any update runs, so a click or a tap works what it lands on in that frame.
class UiPointer final : public Service {
public:
    // The runtime's UI pointer, or nullptr when it has none.
    static UiPointer* of(Runtime& rt);

    // Whether the UI took a pointer press this frame; input code skips such presses.
    bool took_pointer() const { return took_pointer_; }

    void begin_frame(Runtime& rt) override;

private:
    bool took_pointer_ = false;
};

}  // namespace sp
