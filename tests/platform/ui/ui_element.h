#pragma once
// A UI element for the UI tests: a rectangle covering pixels [x0, x1) x [y0, y1) at the
// reference screen height, anchored to the top left of the screen (or of its parent).

#include "core/runtime.h"
#include "platform/ui/ui.h"

namespace sp::test {

inline GameObject& ui_element(Runtime& rt, const char* name, float x0, float y0, float x1,
                              float y1, GameObject* parent = nullptr) {
    GameObject& g = rt.create_object(name, parent);
    auto& r = g.add_component<UiRect>();
    r.anchor_min = r.anchor_max = Vec2(0.f);
    r.offset_min = Vec2(x0, y0);
    r.offset_max = Vec2(x1, y1);
    return g;
}

}  // namespace sp::test
