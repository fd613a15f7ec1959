#pragma once
// The back key's target: the topmost shown back button, the way out of the panel on top.

#include "core/runtime.h"

namespace sp {

class Button;

// The back button drawn last among the shown, interactable ones, or nullptr.
Button* shown_back_button(const Runtime& rt);

// Presses it, with its click; false when there is none.
bool press_back_button(Runtime& rt);

}  // namespace sp
