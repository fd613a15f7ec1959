#include "platform/render/renderer.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "core/game_time.h"
#include "core/gui.h"
#include "core/log.h"
#include "core/runtime.h"
#include "platform/camera.h"
#include "platform/graphics_quality.h"
#include "platform/input/input.h"
#include "platform/render/effect_pass.h"
#include "platform/render/gl.h"
#include "platform/render/mesh_pass.h"
#include "platform/render/scaled_view.h"
#include "platform/render/shadow_map.h"
#include "platform/render/sky_pass.h"
#include "platform/render/texture_cache.h"
#include "platform/render/ui_draw.h"
#include "platform/render/view_shake.h"
#include "platform/save_notice.h"
#include "platform/sky.h"
#include "platform/ui/cover.h"
#include "platform/ui/focus.h"
#include "platform/ui/pointer.h"
#include "platform/ui/ui.h"

namespace sp {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// ImGui packs a colour into 8 bits per channel and clamps components outside 0 to 1.
ImU32 to_imgui(Vec4 c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.x, c.y, c.z, c.w)); }

// The point where a ray from the rectangle's centre, at `angle` clockwise from straight up,
// leaves the rectangle.
ImVec2 rect_edge(ImVec2 centre, float half_w, float half_h, float angle) {
    // Screen y grows downward, so up is -cos: angle 0 gives (0, -1) and a quarter turn gives (1,
    // 0), to the right.
    float dx = std::sin(angle), dy = -std::cos(angle);
    // The ray leaves by whichever side it reaches first, so the smaller distance wins. A direction
    // almost parallel to a pair of sides skips them to avoid dividing by nearly zero; sine and
    // cosine cannot both be that small, so t does get set.
    float t = FLT_MAX;
    if (std::abs(dx) > 1e-6f) t = std::min(t, half_w / std::abs(dx));
    if (std::abs(dy) > 1e-6f) t = std::min(t, half_h / std::abs(dy));
    return ImVec2(centre.x + dx * t, centre.y + dy * t);
}

// A pie of the rectangle from the top, clockwise, `amount` of the full turn. The rectangle's
// edges are straight between its corners, so the fan needs points only at the corners.
void add_radial_fill(ImDrawList* dl, const ScreenRect& r, ImTextureID texture, ImU32 colour,
                     float amount) {
    // A rectangle without area has nothing to fill and would make the texture coordinates below
    // divide by zero.
    if (amount <= 0.f || r.width <= 0.f || r.height <= 0.f) return;
    const float hw = r.width * 0.5f, hh = r.height * 0.5f, end = amount * 2.f * kPi;
    const ImVec2 centre(r.x + hw, r.y + hh);
    // The angle from straight up to the top right corner, 45 degrees for a square. The other three
    // corners follow by symmetry.
    const float corner = std::atan2(hw, hh);
    std::vector<float> angles{0.f};
    // Corners past the end of the sweep are left out. A square filled to 0.5 ends at 180 degrees,
    // so the angles are 0, 45, 135 and 180, and three triangles are drawn.
    for (float a : {corner, kPi - corner, kPi + corner, 2.f * kPi - corner})
        if (a < end) angles.push_back(a);
    angles.push_back(end);

    const bool textured = texture != nullptr;
    // Plain shapes in an ImGui draw list sample the font atlas, so they point at its white pixel
    // to keep their own colour.
    const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
    auto uv = [&](ImVec2 p) {
        return textured ? ImVec2((p.x - r.x) / r.width, (p.y - r.y) / r.height) : white;
    };
    if (textured) dl->PushTextureID(texture);
    for (size_t i = 0; i + 1 < angles.size(); ++i) {
        ImVec2 a = rect_edge(centre, hw, hh, angles[i]);
        ImVec2 b = rect_edge(centre, hw, hh, angles[i + 1]);
        // PrimVtx writes one vertex and one index, so the reservation has to be three of each. It
        // comes after the texture push because a new texture can start a new draw command.
        dl->PrimReserve(3, 3);
        dl->PrimVtx(centre, uv(centre), colour);
        dl->PrimVtx(a, uv(a), colour);
        dl->PrimVtx(b, uv(b), colour);
    }
    if (textured) dl->PopTextureID();
}

}  // namespace

struct Renderer::State {
    Runtime& rt;
    TextureCache textures;
    MeshPass mesh_pass;
    ShadowMap shadow_map;
    std::vector<EffectLight> flash_lights;  // this frame's
    EffectPass effect_pass;
    std::vector<DrawItem> items;  // kept between frames: collecting allocates nothing
    ImGuiContext* imgui = nullptr;
    ImFont* font = nullptr;
    std::unique_ptr<UiDraw> ui_draw;  // after the fonts are added
    ScaledView scaled_view;
    std::unique_ptr<SkyPass> sky_pass;
    SaveNotice notice;
    DrawCountTotals count_totals;

    explicit State(Runtime& r) : rt(r), textures(r) {}

    // The sun's depth over the box around the main camera's eye, from the shapes that camera
    // draws; false when there is no map at this quality or on this GL.
    bool draw_sun_shadow(const Camera& main, const Sky& sky, int size) {
        shadow_map.resize(size);
        if (!shadow_map.ready()) return false;
        const GameObject& eye = main.object();
        shadow_map.begin(sky.to_sun(), eye.position(), eye.forward());
        mesh_pass.cast_shadows(shadow_map, main, items);
        shadow_map.end();
        return true;
    }

    void draw_image(ImDrawList* dl, const Image& image, const ScreenRect& r, ButtonLook look) {
        GLuint tex = textures.get(image.texture);
        ImTextureID id = tex ? reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)) : nullptr;
        const ImU32 col = to_imgui(button_colour(image.colour, look));
        ImVec2 p0(r.x, r.y), p1(r.x + r.width, r.y + r.height), uv1(1.f, 1.f);
        if (image.fill_method == FillMethod::none && image.rotation != 0.f) {
            draw_turned(dl, id, col, r, image.rotation);
            return;
        }
        switch (image.fill_method) {
            case FillMethod::radial:
                add_radial_fill(dl, r, id, col, image.fill_amount());
                return;
            case FillMethod::horizontal:
                p1.x = r.x + r.width * image.fill_amount();
                uv1.x = image.fill_amount();
                break;
            case FillMethod::none:
                break;
        }
        if (id)
            dl->AddImage(id, p0, p1, ImVec2(0.f, 0.f), uv1, col);
        else
            dl->AddRectFilled(p0, p1, col);
    }

    // The rectangle's corners turned about its centre; y runs down, so a positive angle turns
    // clockwise on the screen.
    static void draw_turned(ImDrawList* dl, ImTextureID id, ImU32 col, const ScreenRect& r,
                            float degrees) {
        const float a = glm::radians(degrees), c = std::cos(a), s = std::sin(a);
        const ImVec2 centre(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
        auto corner = [&](float dx, float dy) {
            return ImVec2(centre.x + dx * c - dy * s, centre.y + dx * s + dy * c);
        };
        const float hw = r.width * 0.5f, hh = r.height * 0.5f;
        const ImVec2 tl = corner(-hw, -hh), tr = corner(hw, -hh), br = corner(hw, hh),
                     bl = corner(-hw, hh);
        if (id)
            dl->AddImageQuad(id, tl, tr, br, bl, ImVec2(0.f, 0.f), ImVec2(1.f, 0.f),
                             ImVec2(1.f, 1.f), ImVec2(0.f, 1.f), col);
        else
            dl->AddQuadFilled(tl, tr, br, bl, col);
    }

    void draw_text(ImDrawList* dl, const Text& text, const ScreenRect& r) {
        if (text.text.empty()) return;
        const float size = text_pixel_size(rt, text);
        ImFont* f = font ? font : ImGui::GetFont();
        ImVec2 extent = f->CalcTextSizeA(size, FLT_MAX, 0.f, text.text.c_str());
        float x = r.x;
        if (text.alignment == TextAlign::center) x = r.x + (r.width - extent.x) * 0.5f;
        if (text.alignment == TextAlign::right) x = r.x + r.width - extent.x;
        float y = r.y + (r.height - extent.y) * 0.5f;
        dl->AddText(f, size, ImVec2(x, y), to_imgui(text.colour), text.text.c_str());
    }

    // Translucent, so the game stays visible through them; drawn under the UI elements, which
    // take touches first.
    void draw_touch_controls(ImDrawList* dl) {
        const Input* input = Input::of(rt);
        if (!input || !input->touch_controls().visible) return;
        const TouchControls& c = input->touch_controls();
        // The player's opacity fades the controls whole.
        const auto white = [&](float alpha) {
            return to_imgui(Vec4(1.f, 1.f, 1.f, alpha * c.opacity));
        };
        const ImU32 rim = white(0.6f);
        const float thickness = std::max(2.f, static_cast<float>(rt.screen_height()) / 360.f);
        const auto at = [](Vec2 p) { return ImVec2(p.x, p.y); };
        if (c.joystick_held) {
            dl->AddCircleFilled(at(c.joystick_base), c.joystick_radius, white(0.12f));
            dl->AddCircle(at(c.joystick_base), c.joystick_radius, rim, 0, thickness);
            dl->AddCircleFilled(at(c.joystick_knob), c.joystick_radius * 0.4f, white(0.45f));
        }
        ImFont* f = font ? font : ImGui::GetFont();
        for (const TouchControls::Button& b : c.buttons) {
            // A disabled button is faded whole and shows no press: touching it does nothing.
            const float fade = b.enabled ? 1.f : 0.35f;
            const float fill = b.pressed && b.enabled ? 0.45f : 0.2f;
            dl->AddCircleFilled(at(b.centre), b.radius, white(fill * fade));
            dl->AddCircle(at(b.centre), b.radius, white(0.6f * fade), 0, thickness);
            const char* begin = b.label.data();
            const char* end = begin + b.label.size();
            const float size = b.radius * 0.5f;
            const ImVec2 extent = f->CalcTextSizeA(size, FLT_MAX, 0.f, begin, end);
            dl->AddText(f, size, ImVec2(b.centre.x - extent.x * 0.5f, b.centre.y - extent.y * 0.5f),
                        white(0.85f * fade), begin, end);
        }
    }

    // A band near the top, over everything: the player must see that progress is not saved.
    void draw_notice(ImDrawList* dl, const std::string& text) {
        if (text.empty()) return;
        const float h = static_cast<float>(rt.screen_height());
        const float w = static_cast<float>(rt.screen_width());
        // A 28th of the height, but at least 14 pixels, which takes over on screens lower than
        // 392.
        const float size = std::max(14.f, h / 28.f);
        ImFont* f = font ? font : ImGui::GetFont();
        // Measured with the same wrap width as the drawing below; if the two differed, the band
        // would not fit its text.
        const ImVec2 extent = f->CalcTextSizeA(size, FLT_MAX, w * 0.9f, text.c_str());
        const float pad = size * 0.4f;
        // Below the top row of the mission's screen (health, automatic fire, pause).
        const ImVec2 p0((w - extent.x) * 0.5f - pad, h * 0.11f);
        const ImVec2 p1(p0.x + extent.x + 2.f * pad, p0.y + extent.y + 2.f * pad);
        dl->AddRectFilled(p0, p1, to_imgui(Vec4(0.f, 0.f, 0.f, 0.75f)), pad);
        dl->AddText(f, size, ImVec2(p0.x + pad, p0.y + pad), to_imgui(Vec4(1.f, 0.85f, 0.3f, 1.f)),
                    text.c_str(), nullptr, w * 0.9f);
    }

    // Over everything, dimming the game below: a phone held upright, turning sideways.
    void draw_cover(ImDrawList* dl, const ScreenCover& cover) {
        const float w = static_cast<float>(rt.screen_width());
        const float h = static_cast<float>(rt.screen_height());
        dl->AddRectFilled(ImVec2(0.f, 0.f), ImVec2(w, h),
                          to_imgui(Vec4(0.02f, 0.03f, 0.05f, 0.92f)));
        const float unit = std::min(w, h) / 10.f;
        const ImU32 ink = to_imgui(Vec4(1.f, 1.f, 1.f, 0.9f));
        const ImU32 accent = to_imgui(Vec4(1.f, 0.62f, 0.2f, 1.f));
        const float thickness = std::max(2.f, unit * 0.08f);
        const ImVec2 centre(w * 0.5f, h * 0.36f);
        // The phone as it is held, and as it should be.
        const ImVec2 upright(centre.x - unit * 1.6f, centre.y);
        const ImVec2 sideways(centre.x + unit * 1.6f, centre.y);
        dl->AddRect(ImVec2(upright.x - unit * 0.5f, upright.y - unit * 0.9f),
                    ImVec2(upright.x + unit * 0.5f, upright.y + unit * 0.9f), ink, unit * 0.15f, 0,
                    thickness);
        dl->AddRect(ImVec2(sideways.x - unit * 0.9f, sideways.y - unit * 0.5f),
                    ImVec2(sideways.x + unit * 0.9f, sideways.y + unit * 0.5f), accent,
                    unit * 0.15f, 0, thickness);
        // A quarter turn between them, clockwise, with its arrow head.
        const float r = unit * 0.45f;
        dl->PathArcTo(centre, r, kPi * 1.15f, kPi * 1.85f, 12);
        dl->PathStroke(ink, 0, thickness);
        const ImVec2 tip(centre.x + r * std::cos(kPi * 1.85f),
                         centre.y + r * std::sin(kPi * 1.85f));
        dl->AddTriangleFilled(tip, ImVec2(tip.x - unit * 0.25f, tip.y - unit * 0.05f),
                              ImVec2(tip.x - unit * 0.02f, tip.y + unit * 0.25f), ink);
        ImFont* f = font ? font : ImGui::GetFont();
        const auto centred = [&](const std::string& text, float size, float y, ImU32 colour) {
            const ImVec2 extent = f->CalcTextSizeA(size, FLT_MAX, w * 0.9f, text.c_str());
            dl->AddText(f, size, ImVec2((w - extent.x) * 0.5f, y), colour, text.c_str(), nullptr,
                        w * 0.9f);
            return extent.y;
        };
        const float title = std::max(18.f, unit * 0.55f);
        const float below = centre.y + unit * 1.5f;
        const float used = centred(cover.title(), title, below, ink);
        centred(cover.line(), title * 0.6f, below + used + title * 0.4f,
                to_imgui(Vec4(1.f, 1.f, 1.f, 0.7f)));
    }

    // The key focus: a bright ring around the element with a dark one outside it, so it reads
    // on a light plate and a dark backdrop alike, thick enough to see on a phone and a large
    // monitor.
    void draw_focus(ImDrawList* dl, const ScreenRect& r) {
        const float ring = std::max(3.f, 5.f * canvas_scale(rt));
        const auto outline = [&](float out, ImU32 colour, float thickness) {
            dl->AddRect(ImVec2(r.x - out, r.y - out),
                        ImVec2(r.x + r.width + out, r.y + r.height + out), colour, ring, 0,
                        thickness);
        };
        outline(ring * 1.5f, to_imgui(Vec4(0.f, 0.f, 0.f, 0.85f)), ring);
        outline(ring * 0.5f, to_imgui(Vec4(1.f, 0.85f, 0.1f, 1.f)), ring);
    }

    void draw_ui() {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize =
            ImVec2(static_cast<float>(rt.screen_width()), static_cast<float>(rt.screen_height()));
        io.DisplayFramebufferScale = ImVec2(1.f, 1.f);
        // No ImGui widgets animate; any positive value does.
        io.DeltaTime = static_cast<float>(GameTime::kFrameTime);
        ImGui::NewFrame();
        ImDrawList* dl = ImGui::GetBackgroundDrawList();
        draw_touch_controls(dl);
        const UiPointer* pointer = UiPointer::of(rt);
        const UiFocus* focus = UiFocus::of(rt);
        const GameObject* focused = focus ? focus->shown() : nullptr;
        for (GameObject* obj : ui_elements(rt)) {
            const ScreenRect r = obj->get_component<UiRect>()->screen_rect();
            ButtonLook look = pointer ? pointer->look_of(*obj) : ButtonLook::normal;
            if (obj == focused && look == ButtonLook::normal) look = ButtonLook::hovered;
            if (auto* image = obj->get_component<Image>(); image && image->enabled())
                draw_image(dl, *image, r, look);
            if (auto* text = obj->get_component<Text>(); text && text->enabled())
                draw_text(dl, *text, r);
        }
        if (focused) draw_focus(dl, focus_ring_rect(*focused));
        for (const GuiDraw& d : Gui::of(rt)->draws()) {
            GLuint tex = textures.get(d.texture.name);
            if (!tex) continue;
            dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)),
                         ImVec2(d.rect.x, d.rect.y),
                         ImVec2(d.rect.x + d.rect.width, d.rect.y + d.rect.height));
        }
        notice.update(rt.store(), rt.scene_index(), rt.time().unscaled_delta_time());
        draw_notice(ImGui::GetForegroundDrawList(), notice.text());
        if (const ScreenCover* cover = ScreenCover::of(rt); cover && cover->shown())
            draw_cover(ImGui::GetForegroundDrawList(), *cover);
        ImGui::Render();
        ui_draw->draw(*ImGui::GetDrawData());
    }
};

namespace {

// Goes depth first with parents ahead of their children, and an inactive object cuts off
// everything below it. The resulting order decides ties when cameras are sorted.
template <class T>
void collect_active(GameObject& obj, std::vector<T*>& out) {
    if (!obj.active_in_hierarchy()) return;
    for (T* c : obj.get_components<T>())
        if (c->enabled()) out.push_back(c);
    for (GameObject* child : obj.children()) collect_active(*child, out);
}

}  // namespace

std::vector<Camera*> cameras_in_draw_order(const Runtime& rt) {
    std::vector<Camera*> cameras;
    for (GameObject* root : rt.roots()) collect_active(*root, cameras);
    const Camera* main = Camera::main();
    // The main camera goes first whatever its depth, and the rest by rising depth: a main camera
    // at 5 with others at 1 and 0 gives main, 0, 1. The sort is stable, so equal depths keep their
    // order in the tree. Without a main camera, depth alone decides.
    std::stable_sort(cameras.begin(), cameras.end(), [&](const Camera* a, const Camera* b) {
        if ((a == main) != (b == main)) return a == main;
        return a->depth < b->depth;
    });
    return cameras;
}

Renderer::Renderer(Runtime& rt) : state_(std::make_unique<State>(rt)) {
    State& s = *state_;
    s.sky_pass = std::make_unique<SkyPass>();
    IMGUI_CHECKVERSION();
    s.imgui = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no ImGui windows to remember
    if (std::filesystem::exists(STRIKEPOINT_FONT_FILE))
        s.font = io.Fonts->AddFontFromFileTTF(STRIKEPOINT_FONT_FILE, 48.f);
    if (!s.font) {
        log::warn("renderer: font ", STRIKEPOINT_FONT_FILE, " not found; using ImGui's own");
        s.font = io.Fonts->AddFontDefault();
    }
    s.ui_draw = std::make_unique<UiDraw>();
}

Renderer::~Renderer() {
    State& s = *state_;
    s.ui_draw.reset();
    s.sky_pass.reset();
    ImGui::DestroyContext(s.imgui);
}

void Renderer::draw(Runtime& rt) {
    State& s = *state_;
    gl::frame_counts() = {};
    const int width = rt.screen_width(), height = rt.screen_height();
    const GraphicsPreset& preset = GraphicsSettings::preset_of(rt);
    const float share = preset.resolution_scale;
    const auto scaled = [share](int pixels) {
        return std::max(1, static_cast<int>(std::lround(static_cast<float>(pixels) * share)));
    };
    Camera* main = Camera::main();
    s.textures.use_anisotropy(preset.anisotropy);
    std::vector<Camera*> cameras = cameras_in_draw_order(rt);
    // A blast's shake turns the pictures of the cameras that take it, for this frame.
    for (Camera* c : cameras) c->view_turn = view_shake_turn(rt, *c);
    s.items.clear();
    collect_draw_items(rt, s.items);
    // The main camera's sky lights every camera's view (the held gun's too); only the main
    // camera paints it, the others draw over its picture.
    const Sky* scene_sky = main ? main->object().get_component<Sky>() : nullptr;
    const Sky default_sky;
    const Sky& sky = scene_sky ? *scene_sky : default_sky;
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    // Before the view's framebuffer is bound: the shadow map draws into its own.
    const bool sun_shadows = main && s.draw_sun_shadow(*main, sky, preset.shadow_map_size);
    s.flash_lights.clear();
    if (main) s.flash_lights = collect_effect_lights(rt, main->object().position(), kFlashLights);
    const MeshLighting lighting{.surface_detail = preset.surface_detail,
                                .shadow = sun_shadows ? &s.shadow_map : nullptr,
                                .flashes = s.flash_lights};

    const bool offscreen = share < 1.f && s.scaled_view.begin(scaled(width), scaled(height));
    if (!offscreen) glViewport(0, 0, width, height);
    Vec3 bg = main ? main->background : Vec3(0.1f);
    glClearColor(bg.x, bg.y, bg.z, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (size_t i = 0; i < cameras.size(); ++i) {
        if (i > 0) glClear(GL_DEPTH_BUFFER_BIT);
        // Without a sky, far walls fade into the flat background instead.
        s.mesh_pass.draw(*cameras[i], sky, scene_sky ? sky.horizon : cameras[i]->background,
                         s.items, s.textures, lighting);
        if (scene_sky && cameras[i] == main)
            s.sky_pass->draw(sky,
                             cameras[i]->projection_matrix() * cameras[i]->view_matrix(),
                             cameras[i]->object().position());
        s.effect_pass.draw(rt, *cameras[i], s.textures, sun_shadows);
    }
    if (offscreen) s.scaled_view.present(width, height);
    glDisable(GL_DEPTH_TEST);
    s.draw_ui();
    s.count_totals.add(gl::frame_counts());
}

const DrawCountTotals& Renderer::draw_count_totals() const { return state_->count_totals; }

// Copies the framebuffer bound for reading, so it belongs after draw and before the window swaps
// its buffers, when the back buffer's contents are no longer defined.
RgbaImage Renderer::read_frame() const {
    const Runtime& rt = state_->rt;
    RgbaImage image;
    image.width = rt.screen_width();
    image.height = rt.screen_height();
    std::vector<uint8_t> bottom_up(static_cast<size_t>(image.width) *
                                   static_cast<size_t>(image.height) * 4);
    // Rows are read without padding, which the row size used for the copy depends on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    // GL's rows run from the bottom; PNG's from the top.
    const size_t row = static_cast<size_t>(image.width) * 4;
    image.pixels.resize(bottom_up.size());
    // In a picture 3 rows high, row 0 comes from GL's row 2 and row 2 from its row 0.
    for (int y = 0; y < image.height; ++y)
        std::copy_n(&bottom_up[static_cast<size_t>(image.height - 1 - y) * row], row,
                    &image.pixels[static_cast<size_t>(y) * row]);
    return image;
}

}  // namespace sp
