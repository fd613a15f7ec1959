/*
 * Records the texture draws of a frame and answers how large a texture is. begin_gui empties the
 * list and opens it, draw_texture appends while it is open, and the draw override closes it
 * without clearing, so the finished list stays readable. Sizes come from the PNG header through
 * read_png_size and are kept in sizes_ by name. The free functions forward to the current
 * runtime's Gui.
 */
#include "core/gui.h"

#include <cstdint>
#include <cstring>
#include <system_error>

#include "core/asset_file.h"
#include "core/asset_name.h"
#include "core/log.h"
#include "core/runtime.h"

namespace sp {

bool FieldCodec<TextureRef>::load(TextureRef& v, const nlohmann::json& j, RefResolver&,
                                  std::string& err) {
    return load_asset_name(v.name, j, err, "texture", "textures/ (without \".png\")");
}

bool read_png_size(const std::filesystem::path& file, TextureSize& size, std::string& why) {
    // Signature, then the IHDR chunk first: length 13, "IHDR", width and height big-endian.
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::string bytes;
    if (read_asset_file(file, bytes, why) != AssetRead::read) return false;
    // 8 signature bytes, 4 of length, 4 of chunk type and 4 each for width and height make 24.
    if (bytes.size() < 24) {
        why = "is too short to be a PNG file";
        return false;
    }
    const auto* head = reinterpret_cast<const unsigned char*>(bytes.data());
    if (std::memcmp(head, kSignature, 8) != 0) {
        why = "is not a PNG file";
        return false;
    }
    // Assembles the bytes by hand so the result does not depend on the machine's byte order: 00 00
    // 01 00 reads as 256.
    auto be32 = [&](size_t at) {
        return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 |
               uint32_t(head[at + 2]) << 8 | uint32_t(head[at + 3]);
    };
    if (be32(8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0) {
        why = "is a PNG file without its IHDR header";
        return false;
    }
    uint32_t w = be32(16), h = be32(20);
    // PNG limits both sides to 2^31 - 1, which also keeps the casts to int below in range.
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) {
        why = "gives an impossible size in its header";
        return false;
    }
    size = TextureSize{static_cast<int>(w), static_cast<int>(h)};
    return true;
}

Gui* Gui::of(Runtime& rt) { return rt.service<Gui>(); }

void Gui::begin_gui(Runtime&) {
    draws_.clear();
    in_gui_ = true;
}

void Gui::draw_texture(ScreenRect rect, const TextureRef& texture) {
    if (!in_gui_) {
        if (!warned_outside_) {
            warned_outside_ = true;
            log::warn("gui::draw_texture of \"", texture.name,
                      "\" outside a GUI callback was dropped; draw from on_gui");
        }
        return;
    }
    if (texture.empty()) return;
    draws_.push_back(GuiDraw{rect, texture});
}

TextureSize Gui::texture_size(const TextureRef& texture) {
    if (texture.empty()) return {};
    if (auto it = sizes_.find(texture.name); it != sizes_.end()) return it->second;
    TextureSize size = kFallbackSize;
    const std::string shown = "textures/" + texture.name + ".png";
    // Checked before the name becomes part of a path, so an invalid name never reaches the file
    // system.
    if (!valid_asset_name(texture.name)) {
        log::warn("texture \"", texture.name,
                  "\" is not a valid texture name; its size is taken as ", size.width, "x",
                  size.height);
    } else {
        std::filesystem::path file = rt_.asset_dir() / "textures" / (texture.name + ".png");
        std::error_code ec;
        std::string why;
        // With the error code overload, a failed check does not throw; it counts as a missing
        // file.
        if (!std::filesystem::exists(file, ec)) {
            log::warn("texture \"", texture.name, "\": there is no file ", shown,
                      "; its size is taken as ", size.width, "x", size.height);
        } else if (!read_png_size(file, size, why)) {
            size = kFallbackSize;
            log::warn("texture \"", texture.name, "\": ", shown, " ", why,
                      "; its size is taken as ", size.width, "x", size.height);
        }
    }
    // The fallback is stored too, so a bad texture warns once, and a file added later is not
    // noticed by this Gui.
    sizes_.emplace(texture.name, size);
    return size;
}

namespace gui {

void draw_texture(ScreenRect rect, const TextureRef& texture) {
    if (Runtime* rt = Runtime::current())
        if (Gui* g = Gui::of(*rt)) g->draw_texture(rect, texture);
}

TextureSize texture_size(const TextureRef& texture) {
    if (Runtime* rt = Runtime::current())
        if (Gui* g = Gui::of(*rt)) return g->texture_size(texture);
    // Without a current runtime there is no file to look up, so a named texture gets the fallback
    // size.
    return texture.empty() ? TextureSize{} : Gui::kFallbackSize;
}

}  // namespace gui

}  // namespace sp
