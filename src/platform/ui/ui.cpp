#include "platform/ui/ui.h"

#include <algorithm>

#include "core/log.h"
#include "platform/ui/link_preview.h"
#include "platform/ui/pages.h"
#include "platform/ui/slider.h"

namespace sp {

float canvas_scale(const Runtime& rt) {
    return static_cast<float>(rt.screen_height()) / kReferenceScreenHeight;
}

ScreenRect UiRect::screen_rect() const {
    // A top-level element sits in the screen's safe area, clear of a notch.
    const SafeInsets& safe = runtime().safe_insets();
    ScreenRect parent{
        safe.left, safe.top,
        std::max(0.f, static_cast<float>(runtime().screen_width()) - safe.left - safe.right),
        std::max(0.f, static_cast<float>(runtime().screen_height()) - safe.top - safe.bottom)};
    for (GameObject* p = object().parent(); p; p = p->parent()) {
        if (UiRect* r = p->get_component<UiRect>()) {
            parent = r->screen_rect();
            break;
        }
    }
    float s = canvas_scale(runtime());
    float x0 = parent.x + parent.width * anchor_min.x + offset_min.x * s;
    float y0 = parent.y + parent.height * anchor_min.y + offset_min.y * s;
    float x1 = parent.x + parent.width * anchor_max.x + offset_max.x * s;
    float y1 = parent.y + parent.height * anchor_max.y + offset_max.y * s;
    return ScreenRect{std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
}

void UiRect::describe(TypeBuilder<UiRect>& t) {
    t.field("anchor_min", &UiRect::anchor_min);
    t.field("anchor_max", &UiRect::anchor_max);
    t.field("offset_min", &UiRect::offset_min);
    t.field("offset_max", &UiRect::offset_max);
}

float text_pixel_size(const Runtime& rt, const Text& text) {
    return std::max(text.size * canvas_scale(rt), kMinTextPixels);
}

void Text::describe(TypeBuilder<Text>& t) {
    t.field("text", &Text::text);
    t.field("size", &Text::size);
    t.field("colour", &Text::colour);
    t.field("alignment", &Text::alignment);
}

void Image::set_fill_amount(float amount) {
    fill_amount_ = std::clamp(amount, 0.f, 1.f);
    // std::clamp lets NaN through because its comparisons are false for it; NaN is the one value
    // that differs from itself.
    if (!(fill_amount_ == fill_amount_)) fill_amount_ = 0.f;  // NaN
}

void Image::describe(TypeBuilder<Image>& t) {
    t.field("texture", &Image::texture);
    t.field("colour", &Image::colour);
    t.field("fill_method", &Image::fill_method);
    t.field("fill_amount", &Image::fill_amount_);
    t.field("rotation", &Image::rotation);
}

bool FieldCodec<ButtonBinding>::load(ButtonBinding& v, const nlohmann::json& j, RefResolver& r,
                                     std::string& err) {
    if (!j.is_object()) {
        err = "expected " + name() + ", got " + describe_json(j);
        return false;
    }
    // A misspelt key fails the load with a message rather than being dropped silently.
    for (const auto& [key, value] : j.items()) {
        if (key != "target" && key != "component" && key != "handler" && key != "arg") {
            err = "unknown key \"" + key + "\" in a button binding";
            return false;
        }
    }
    // Points at the string inside j, which stays unchanged during the load, or gives nullptr with
    // err set.
    auto text = [&](const char* key) -> const std::string* {
        auto it = j.find(key);
        if (it == j.end() || !it->is_string()) {
            err = std::string("a button binding needs \"") + key + "\" as a text";
            return nullptr;
        }
        return &it->get_ref<const std::string&>();
    };
    const std::string* target = text("target");
    if (!target) return false;
    const std::string* type_name = text("component");
    if (!type_name) return false;
    const std::string* handler = text("handler");
    if (!handler) return false;

    ObjRef obj = r.object(*target, err);
    if (!obj) return false;
    const TypeInfo* type = TypeRegistry::global().find(*type_name);
    if (!type) {
        err = "unknown component type \"" + *type_name + "\" in a button binding";
        return false;
    }
    const HandlerInfo* h = type->handler(*handler);
    if (!h) {
        err = "component \"" + *type_name + "\" has no handler \"" + *handler + "\"";
        return false;
    }
    // When the object has several components of this type, the first one is bound.
    Component* found = nullptr;
    for (const auto& c : obj->components())
        if (c->type_info() == type) {
            found = c.get();
            break;
        }
    if (!found) {
        err = "object \"" + obj->name() + "\" has no " + *type_name + " component";
        return false;
    }
    HandlerArg arg;
    auto a = j.find("arg");
    if (a == j.end() || a->is_null()) {
        arg.kind = HandlerArg::Kind::none;
    } else if (a->is_string()) {
        arg.kind = HandlerArg::Kind::text;
        arg.text = a->get<std::string>();
    } else if (a->is_number_integer() && a->get<int64_t>() >= INT32_MIN &&
               a->get<int64_t>() <= INT32_MAX) {
        arg.kind = HandlerArg::Kind::integer;
        arg.integer = static_cast<int32_t>(a->get<int64_t>());
    } else {
        // Also reached by 2.0, which the JSON library holds as a float, and by 2147483648, one
        // above INT32_MAX.
        err =
            "a button binding's \"arg\" must be a text or a whole number, got " + describe_json(*a);
        return false;
    }
    // Kinds are not converted: a handler that takes a text refuses the number 5.
    if (arg.kind != h->arg) {
        err = "handler " + *type_name + "." + *handler + " takes " + to_string(h->arg) +
              ", the binding gives " + to_string(arg.kind);
        return false;
    }
    // Written only after the last check, so a failed load leaves v as it was.
    v.target = ComponentRefBase(found);
    v.handler = *handler;
    v.arg = std::move(arg);
    return true;
}

void Button::press() {
    if (!interactable) return;
    // Copied: a handler may load a scene or switch this button off.
    std::vector<ButtonBinding> calls = on_click;
    for (const ButtonBinding& b : calls) {
        Component* c = b.target.get_base();
        if (!c) {
            log::warn("button \"", object().name(), "\": the target of \"", b.handler,
                      "\" is gone");
            // One lost target does not keep the later bindings from running.
            continue;
        }
        const HandlerInfo* h = c->type_info() ? c->type_info()->handler(b.handler) : nullptr;
        if (!h) {
            log::warn("button \"", object().name(), "\": no handler \"", b.handler, "\"");
            continue;
        }
        h->call(*c, b.arg);
    }
}

void Button::describe(TypeBuilder<Button>& t) {
    t.field("on_click", &Button::on_click);
    t.field("interactable", &Button::interactable);
    t.field("click", &Button::click);
    t.field("back", &Button::back);
}

void register_ui_components() {
    auto& r = TypeRegistry::global();
    r.add<UiRect>("UiRect");
    r.add<Text>("Text");
    r.add<Image>("Image");
    r.add<Button>("Button");
    r.add<Slider>("Slider");
    r.add<Pages>("Pages");
    r.add<LinkPreview>("LinkPreview");
}

}  // namespace sp
