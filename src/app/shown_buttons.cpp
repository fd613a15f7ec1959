#include "app/shown_buttons.h"

#include <algorithm>
#include <charconv>

#include "core/fields.h"
#include "platform/ui/pointer.h"
#include "platform/ui/ui.h"

namespace sp::app {

namespace {

void collect(const GameObject& obj, std::vector<const Button*>& out) {
    // An inactive object hides its whole subtree, so the walk stops here.
    if (!obj.active_in_hierarchy()) return;
    for (const Button* b : obj.get_components<Button>())
        if (b->enabled() && b->interactable) out.push_back(b);
    for (const GameObject* child : obj.children()) collect(*child, out);
}

bool binding_matches(const ButtonBinding& b, const ButtonCall& call) {
    const Component* target = b.target.get_base();
    if (!target || !target->type_info() || target->type_info()->name != call.component)
        return false;
    if (b.handler != call.handler) return false;
    // The kind of argument must match as well as its value; a call without one matches only a
    // binding without one.
    if (call.text) return b.arg.kind == HandlerArg::Kind::text && b.arg.text == *call.text;
    if (call.number)
        return b.arg.kind == HandlerArg::Kind::integer && b.arg.integer == *call.number;
    return b.arg.kind == HandlerArg::Kind::none;
}

bool makes_call(const Button& button, const ButtonCall& call) {
    return std::any_of(button.on_click.begin(), button.on_click.end(),
                       [&](const ButtonBinding& b) { return binding_matches(b, call); });
}

bool reads(const GameObject& obj, std::string_view label) {
    for (const Text* t : obj.get_components<Text>())
        if (t->enabled() && t->text == label) return true;
    return std::any_of(obj.children().begin(), obj.children().end(), [&](const GameObject* c) {
        return c->active_in_hierarchy() && reads(*c, label);
    });
}

bool takes_number(const Button& button, int32_t number) {
    return std::any_of(button.on_click.begin(), button.on_click.end(), [&](const ButtonBinding& b) {
        return b.arg.kind == HandlerArg::Kind::integer && b.arg.integer == number;
    });
}

// "#12" is the number 12; anything else is not a number label.
std::optional<int32_t> number_label(std::string_view label) {
    if (label.size() < 2 || label.front() != '#' || label[1] == '-' || label[1] == '+')
        return std::nullopt;
    int32_t n = 0;
    const char* end = label.data() + label.size();
    const auto [at, error] = std::from_chars(label.data() + 1, end, n);
    if (error != std::errc() || at != end) return std::nullopt;
    return n;
}

}  // namespace

ButtonCall ButtonCall::with_text(std::string component, std::string handler, std::string arg) {
    return ButtonCall{std::move(component), std::move(handler), std::move(arg), std::nullopt};
}

ButtonCall ButtonCall::with_number(std::string component, std::string handler, int32_t arg) {
    return ButtonCall{std::move(component), std::move(handler), std::nullopt, arg};
}

ButtonCall ButtonCall::without_arg(std::string component, std::string handler) {
    return ButtonCall{std::move(component), std::move(handler), std::nullopt, std::nullopt};
}

// A snapshot of plain pointers: build a new one after the scene or its buttons may have changed.
ShownButtons::ShownButtons(Runtime& rt) : rt_(rt) {
    for (const GameObject* root : rt.roots()) collect(*root, buttons_);
}

std::optional<Vec2> ShownButtons::free_point(const Button& button) const {
    const auto* rect = button.object().get_component<UiRect>();
    if (!rect || !rect->enabled()) return std::nullopt;  // not on the screen at all
    const ScreenRect r = rect->screen_rect();
    const float w = static_cast<float>(rt_.screen_width());
    const float h = static_cast<float>(rt_.screen_height());
    // The middle first, then around it, as a finger would try where a label or an icon sits
    // over the middle.
    static constexpr float kFractions[] = {0.5f, 0.25f, 0.75f};
    for (float fy : kFractions)
        for (float fx : kFractions) {
            // A button at x 100, 200 wide, is tried at x 200, 150 and 250 on each of three rows,
            // the middle row first.
            const Vec2 p(r.x + r.width * fx, r.y + r.height * fy);
            if (p.x < 0.f || p.y < 0.f || p.x >= w || p.y >= h) continue;
            // The hit must be the button's own object; any other element on top rules the point
            // out.
            if (ui_element_at(rt_, p) == &button.object()) return p;
        }
    return std::nullopt;
}

std::optional<Vec2> ShownButtons::point_of(std::string_view label) const {
    const std::optional<int32_t> number = number_label(label);
    for (const Button* b : buttons_) {
        const bool named = number ? takes_number(*b, *number) : reads(b->object(), label);
        if (!named) continue;
        if (std::optional<Vec2> p = free_point(*b)) return p;
    }
    return std::nullopt;
}

bool ShownButtons::press(const ButtonCall& call) const {
    for (const Button* b : buttons_) {
        if (!makes_call(*b, call)) continue;
        // A matching button with no free point is passed over for the next; the first with one
        // decides the result.
        if (std::optional<Vec2> p = free_point(*b)) return press_ui_at(rt_, *p).pressed;
    }
    return false;
}

}  // namespace sp::app
