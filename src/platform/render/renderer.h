#pragma once
// The OpenGL renderer: every frame it draws the scene's meshes through its cameras, then the
// UI elements and the frame's GUI draws through Dear ImGui's draw lists. It needs a current
// GL context (the window's, see gl.h) for its whole life.

#include <memory>
#include <vector>

#include "core/service.h"
#include "platform/render/draw_counts.h"
#include "platform/render/image_file.h"

namespace sp {

class Camera;

// The active cameras in the order they draw: the main camera first (it clears the screen),
// then every other one by rising depth, each over the last with only depth cleared (the gun
// camera over the world).
std::vector<Camera*> cameras_in_draw_order(const Runtime& rt);

class Renderer final : public Service {
public:
    explicit Renderer(Runtime& rt);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The frame drawn last, rows from the top.
    RgbaImage read_frame() const;

    void draw(Runtime& rt) override;

    // What drawing asked of GL over every frame drawn.
    const DrawCountTotals& draw_count_totals() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace sp
