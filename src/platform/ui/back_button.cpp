#include "platform/ui/back_button.h"

#include "platform/ui/pointer.h"
#include "platform/ui/ui.h"

namespace sp {

Button* shown_back_button(const Runtime& rt) {
    Button* found = nullptr;
    for (GameObject* element : ui_elements(rt))
        for (Button* b : element->get_components<Button>())
            if (b->enabled() && b->interactable && b->back) found = b;
    return found;
}

bool press_back_button(Runtime& rt) {
    Button* b = shown_back_button(rt);
    return b && press_with_click(rt, *b);
}

}  // namespace sp
