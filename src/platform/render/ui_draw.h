#pragma once
// Draws Dear ImGui's draw lists (the UI and the touch controls) with the renderer's own GL
// objects. It sets the state it needs and leaves the rest to the next pass, which sets its own:
// no state is read back from GL in the frame (a glGet per frame costs dearly in WebGL).

#include <imgui.h>

#include "platform/render/gl.h"

namespace sp {

class UiDraw {
public:
    // Uploads the font atlas of the current ImGui context (add its fonts first).
    UiDraw();
    ~UiDraw();
    UiDraw(const UiDraw&) = delete;
    UiDraw& operator=(const UiDraw&) = delete;

    void draw(const ImDrawData& data);

private:
    void set_state(const ImDrawData& data, int framebuffer_width, int framebuffer_height);
    void point_attributes(unsigned first_vertex);

    GLuint program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0, font_texture_ = 0;
    GLint u_projection_ = -1, u_texture_ = -1;
    unsigned first_vertex_ = 0;  // where the attributes point into the vertex buffer
};

}  // namespace sp
