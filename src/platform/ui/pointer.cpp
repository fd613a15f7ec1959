/*
 * Turns pointer presses into button presses. Each lookup flattens the active hierarchy into
 * drawing order and searches it from the back, so what is drawn last is hit first. begin_frame
 * does this for each press of the frame and records whether an element took one, unless a shown
 * cover takes them instead.
 */
#include "platform/ui/pointer.h"

#include "platform/input/input.h"
#include "platform/ui/cover.h"
#include "platform/ui/ui.h"

namespace sp {

namespace {

void collect(GameObject& obj, std::vector<GameObject*>& out) {
    // An inactive object ends the walk for its whole subtree, while one that only lacks an enabled
    // UiRect is left out and its children are still visited.
    if (!obj.active_in_hierarchy()) return;
    if (UiRect* r = obj.get_component<UiRect>(); r && r->enabled()) out.push_back(&obj);
    for (GameObject* child : obj.children()) collect(*child, out);
}

bool catches_pointer(const GameObject& obj) {
    auto* image = obj.get_component<Image>();
    auto* button = obj.get_component<Button>();
    return (image && image->enabled()) || (button && button->enabled());
}

}  // namespace

std::vector<GameObject*> ui_elements(const Runtime& rt) {
    std::vector<GameObject*> out;
    for (GameObject* root : rt.roots()) collect(*root, out);
    return out;
}

GameObject* ui_element_at(const Runtime& rt, Vec2 point) {
    std::vector<GameObject*> elements = ui_elements(rt);
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        GameObject& obj = **it;
        if (catches_pointer(obj) && obj.get_component<UiRect>()->screen_rect().contains(point))
            return &obj;
    }
    return nullptr;
}

PointerHit press_ui_at(Runtime& rt, Vec2 point) {
    PointerHit hit;
    hit.element = ui_element_at(rt, point);
    if (!hit.element) return hit;
    if (auto* button = hit.element->get_component<Button>(); button && button->enabled()) {
        // Read before press(), as a handler may change interactable.
        hit.pressed = button->interactable;
        button->press();
    }
    return hit;
}

UiPointer* UiPointer::of(Runtime& rt) { return rt.service<UiPointer>(); }

void UiPointer::begin_frame(Runtime& rt) {
    // Cleared ahead of the early returns, so a press of the last frame does not linger.
    took_pointer_ = false;
    const Input* input = Input::of(rt);
    if (!input) return;
    // Under a cover every press lands on the cover.
    if (const ScreenCover* cover = ScreenCover::of(rt); cover && cover->shown()) {
        took_pointer_ = !input->pointer_presses().empty();
        return;
    }
    for (Vec2 p : input->pointer_presses())
        if (press_ui_at(rt, p).element) took_pointer_ = true;
}

}  // namespace sp
