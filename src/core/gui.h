#pragma once
// Immediate-mode GUI drawing: during the frame's GUI callbacks (on_gui) components call
// gui::draw_texture, and the calls are kept in order as the frame's draw list. The renderer
// draws the list over the scene; headless runs keep it for tests. The list is emptied as the
// next frame's GUI callbacks begin, so it always holds exactly one frame's drawing.
//
// Textures are PNG files under assets/textures/NAME.png. Their pixel size is read from the
// file's header; a texture with no readable file counts as 64 x 64 and is reported once.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/fields.h"
#include "core/screen_rect.h"
#include "core/service.h"

namespace sp {

struct TextureRef {
    std::string name;  // empty: no texture
    bool empty() const { return name.empty(); }
    friend bool operator==(const TextureRef&, const TextureRef&) = default;
};

// Scene data names a texture by text; null (or leaving the field out) is none.
template <>
struct FieldCodec<TextureRef> {
    static std::string name() { return "a texture name (a text) or null"; }
    static bool load(TextureRef& v, const nlohmann::json& j, RefResolver& r, std::string& err);
    static bool missing(const TextureRef& v) { return v.empty(); }
};

struct TextureSize {
    int width = 0, height = 0;
    friend bool operator==(const TextureSize&, const TextureSize&) = default;
};

// One recorded draw_texture call.
struct GuiDraw {
    ScreenRect rect;  // pixels, origin at the top left
    TextureRef texture;
};

class Gui final : public Service {
public:
    static constexpr TextureSize kFallbackSize{64, 64};

    explicit Gui(Runtime& rt) : rt_(rt) {}
    // The runtime's GUI (every runtime has one).
    static Gui* of(Runtime& rt);

    // This frame's draws in call order (the last frame's, between frames).
    const std::vector<GuiDraw>& draws() const { return draws_; }

    // Records a draw. Only GUI callbacks draw: a call at any other time is dropped (and
    // reported once), since no frame's list would show it. A draw of no texture is skipped.
    void draw_texture(ScreenRect rect, const TextureRef& texture);
    // The texture's size in pixels; {0, 0} for no texture.
    TextureSize texture_size(const TextureRef& texture);

    void begin_gui(Runtime&) override;
    void draw(Runtime&) override { in_gui_ = false; }

private:
    Runtime& rt_;
    std::vector<GuiDraw> draws_;
    bool in_gui_ = false;
    bool warned_outside_ = false;
    std::unordered_map<std::string, TextureSize> sizes_;  // by texture name, read once
};

// The current runtime's GUI, for on_gui callbacks.
namespace gui {
void draw_texture(ScreenRect rect, const TextureRef& texture);
TextureSize texture_size(const TextureRef& texture);
}  // namespace gui

// Reads a PNG file's width and height from its header; false (with why) when the file is not
// a regular file or not a PNG.
bool read_png_size(const std::filesystem::path& file, TextureSize& size, std::string& why);

}  // namespace sp
