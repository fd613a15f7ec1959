#pragma once
// The buttons a person could press on the screen right now, found by what they do (the
// component type, handler and argument of a binding) rather than by their names, and pressed
// the way a pointer presses them: at a point of the button that nothing is drawn over.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/math.h"
#include "core/runtime.h"

namespace sp {
class Button;
}

namespace sp::app {

// What a button does: one of its bindings calls `handler` of a `component` with this argument
// (a text, a whole number or none).
struct ButtonCall {
    std::string component;
    std::string handler;
    std::optional<std::string> text;
    std::optional<int32_t> number;

    static ButtonCall with_text(std::string component, std::string handler, std::string arg);
    static ButtonCall with_number(std::string component, std::string handler, int32_t arg);
    static ButtonCall without_arg(std::string component, std::string handler);
};

class ShownButtons {
public:
    // The buttons shown now: active in the hierarchy, enabled and interactable.
    explicit ShownButtons(Runtime& rt);

    // Presses a shown button that makes this call, at a point where nothing covers it; false
    // when there is none.
    bool press(const ButtonCall& call) const;

    // Where a finger would press the shown button that reads `label` (its own text or a
    // child's, as drawn), or for "#N" the one whose handler takes the number N (a mission
    // tile); in screen pixels. None when no such button can be pressed now.
    std::optional<Vec2> point_of(std::string_view label) const;

private:
    std::optional<Vec2> free_point(const Button& button) const;

    Runtime& rt_;
    std::vector<const Button*> buttons_;
};

}  // namespace sp::app
