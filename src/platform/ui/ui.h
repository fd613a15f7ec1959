#pragma once
// The user-interface toolkit: UI elements are scene objects with a rectangle anchored to the
// screen (or to a parent's rectangle), so a layout fits a phone or a desktop window of any
// shape. They are shown and hidden with their object's active flag. Elements draw in
// hierarchy order (later siblings on top); the renderer draws them, headless runs keep their
// state only.

#include <string>
#include <vector>

#include "core/component.h"
#include "core/fields.h"
#include "core/math.h"
#include "core/runtime.h"
#include "core/screen_rect.h"

namespace sp {

// Where an element sits: anchors are fractions of the parent rectangle (0,0 top left, 1,1
// bottom right); offsets are pixels added to the anchored corners, scaled by the canvas
// scale so a layout made for a reference height keeps its proportions.
class UiRect final : public Component {
public:
    Vec2 anchor_min{0.5f, 0.5f};
    Vec2 anchor_max{0.5f, 0.5f};
    Vec2 offset_min{-50.f, -50.f};
    Vec2 offset_max{50.f, 50.f};

    // The rectangle on the screen, from the screen size and the parents' rectangles.
    ScreenRect screen_rect() const;
    static void describe(TypeBuilder<UiRect>& t);
};

// Pixel offsets are designed for this screen height and scaled to the real one, within the
// limits and by the player's factor ui_scale.h tells of.
inline constexpr float kReferenceScreenHeight = 720.f;
float canvas_scale(const Runtime& rt);

enum class TextAlign { left, center, right };
template <>
struct EnumTraits<TextAlign> {
    static constexpr std::pair<const char*, TextAlign> entries[] = {
        {"left", TextAlign::left}, {"center", TextAlign::center}, {"right", TextAlign::right}};
};

class Text final : public Component {
public:
    std::string text;
    float size = 24.f;  // pixels at the reference height
    Vec4 colour{1.f, 1.f, 1.f, 1.f};
    TextAlign alignment = TextAlign::center;
    static void describe(TypeBuilder<Text>& t);
};

// Text is never drawn smaller than this, so it stays readable on a small screen, where the
// canvas scale alone would shrink it to a few pixels.
inline constexpr float kMinTextPixels = 14.f;
// The height in pixels `text` is drawn at on the runtime's screen.
float text_pixel_size(const Runtime& rt, const Text& text);

enum class FillMethod { none, horizontal, radial };
template <>
struct EnumTraits<FillMethod> {
    static constexpr std::pair<const char*, FillMethod> entries[] = {
        {"none", FillMethod::none},
        {"horizontal", FillMethod::horizontal},
        {"radial", FillMethod::radial}};
};

// A texture or a plain colour over the element's rectangle; with a fill method only the
// `fill_amount` part of it shows (a power bar, a health bar, a reload ring).
class Image final : public Component {
public:
    std::string texture;  // asset name under assets/textures, empty for a plain colour
    Vec4 colour{1.f, 1.f, 1.f, 1.f};
    FillMethod fill_method = FillMethod::none;
    // Degrees clockwise about the rectangle's centre (a pointer turned toward something);
    // the filled kinds are drawn unturned.
    float rotation = 0.f;

    float fill_amount() const { return fill_amount_; }
    // Kept within 0 to 1.
    void set_fill_amount(float amount);

    static void describe(TypeBuilder<Image>& t);

protected:
    void on_create() override { set_fill_amount(fill_amount_); }  // scene data is clamped too

private:
    float fill_amount_ = 1.f;
};

// One call a button makes: a handler of a component, with its argument.
struct ButtonBinding {
    ComponentRefBase target;
    std::string handler;
    HandlerArg arg;
};

template <>
struct FieldCodec<ButtonBinding> {
    static std::string name() {
        return "a binding {\"target\": OBJECT, \"component\": TYPE, \"handler\": NAME, "
               "\"arg\": text, number or absent}";
    }
    static bool load(ButtonBinding& v, const nlohmann::json& j, RefResolver& r, std::string& err);
    static void remap(ButtonBinding& v, const RefRemap& m) {
        v.target.set_object_ref(m.map(v.target.object_ref()));
    }
};

// Pressing a button calls its bindings in order. A press by touch, mouse or a test is the
// same press: the pointer presses it when it comes up over the button it went down on, and
// plays the button's click.
class Button final : public Component, public Pressable {
public:
    std::vector<ButtonBinding> on_click;
    bool interactable = true;
    // The sound of a press by pointer or key, under assets/sounds; none for a button whose
    // handler plays its own.
    std::string click = "click";
    // Pressed by the back key (Escape, a phone's back button) while it is the topmost shown
    // back button: the way out of the panel it sits on.
    bool back = false;

    void press() override;
    static void describe(TypeBuilder<Button>& t);
};

void register_ui_components();

}  // namespace sp
