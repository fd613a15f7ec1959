#pragma once
// A slider: a track (its own object's rectangle and image), a fill that grows from the left up
// to the value, and a knob that sits at the value. A pointer that goes down anywhere on it
// (the knob included) jumps the value there and drags it while it is down, wherever the pointer
// goes; the release ends the drag. Buttons' press-on-release rules do not apply: the value
// follows the pointer at once. The UI pointer works it (pointer.h), so touch, mouse and tests
// drive it alike.

#include <functional>

#include "core/component.h"
#include "core/fields.h"
#include "platform/ui/ui.h"

namespace sp {

class Slider final : public Component {
public:
    float minimum = 0.f, maximum = 1.f;
    float step = 0.f;  // the value moves in steps of this from the minimum; 0: smoothly
    ObjRef fill;       // an Image with a horizontal fill
    ObjRef knob;       // a UiRect placed along the track

    // Set by code: the value changed while dragging; the drag ended (a tap is a drag too).
    std::function<void(float)> on_change;
    std::function<void(float)> on_release;

    float value() const { return value_; }
    // Within minimum and maximum, on a step; the fill and knob follow. No callback runs.
    void set_value(float v);
    // The value a pointer at screen x gives: the track's left edge is the minimum, its right
    // edge the maximum, beyond them the ends.
    float value_at(float screen_x) const;
    // The track's part of the way from minimum to maximum the value is at, 0 to 1.
    float fraction() const;

    bool dragging() const { return dragging_; }
    void drag_to(float screen_x);
    void end_drag();
    // Moves the value by `steps` of its step (a twentieth of the range for a smooth slider),
    // as a key does: the change and the release are told as after a drag.
    void step_by(int steps);

    static void describe(TypeBuilder<Slider>& t);

protected:
    void on_create() override { set_value(value_); }

private:
    float snapped(float v) const;
    void place();

    float value_ = 0.f;
    bool dragging_ = false;
};

// The slider an element belongs to: its own, or the nearest one among its parents (the knob
// and the fill are the slider's children); nullptr when none, or it is switched off.
Slider* slider_of(GameObject* element);

}  // namespace sp
