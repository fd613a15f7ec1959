#pragma once
// Which UI element a pointer is over, and pressing buttons by pointer. Works without a
// window, so the rules are testable headless.
//
// A button acts when a pointer comes up over the button it went down on: a finger that slides
// off before it lifts presses nothing. While it is down and over the button, the button looks
// pressed; under the free mouse cursor it looks hovered. A pointer that goes down on a slider
// drags it instead, from the down to the up (slider.h).

#include <cstdint>
#include <vector>

#include "core/handle.h"
#include "core/math.h"
#include "core/runtime.h"
#include "core/service.h"

namespace sp {

class Button;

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

// A whole tap at `point` (pixels, origin top left): down and up there. Images and buttons
// catch the pointer; text does not. The topmost catcher takes it; when that is a button, it
// is pressed (a button that is not interactable still takes the pointer, so nothing under it
// is pressed either).
PointerHit press_ui_at(Runtime& rt, Vec2 point);

// Presses `button` as a pointer or a key does: its click, then its bindings. False (and
// nothing happens) when it is not interactable.
bool press_with_click(Runtime& rt, Button& button);

enum class ButtonLook { normal, hovered, pressed };

// A button's plate as drawn in a look: darker while pressed, lighter under the cursor; the
// alpha is kept.
Vec4 button_colour(Vec4 colour, ButtonLook look);

// Works the UI from the frame's pointer events, once the input is sampled and before any
// update runs, so a tap works what it lands on in that frame.
class UiPointer final : public Service {
public:
    // The runtime's UI pointer, or nullptr when it has none.
    static UiPointer* of(Runtime& rt);

    // Whether a pointer went down on the UI this frame; input code skips such presses.
    bool took_pointer() const { return took_pointer_; }
    // How a button's object is drawn now.
    ButtonLook look_of(const GameObject& button) const;

    void begin_frame(Runtime& rt) override;
    void scene_unloading(Runtime&) override { forget(); }

private:
    // A pointer that went down on a button or a slider and has not come up.
    struct Hold {
        int64_t pointer = 0;
        ObjRef button;  // the button's object, or the slider's
        bool over = true;  // the pointer is over the button now
        bool slider = false;
    };
    void down(Runtime& rt, int64_t pointer, Vec2 point);
    void up(Runtime& rt, int64_t pointer, Vec2 point);
    void forget();

    std::vector<Hold> holds_;
    ObjRef hovered_;
    bool took_pointer_ = false;
};

}  // namespace sp
