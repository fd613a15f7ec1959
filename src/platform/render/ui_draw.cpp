#include "platform/render/ui_draw.h"

#include <cstddef>
#include <cstdint>

namespace sp {

namespace {

// Locations 0, 1 and 2 must match the attribute indices used in the constructor and
// point_attributes.
const char* const kVertexShader = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_colour;
uniform mat4 u_projection;
out vec2 v_uv;
out vec4 v_colour;
void main() {
    v_uv = a_uv;
    v_colour = a_colour;
    gl_Position = u_projection * vec4(a_position, 0.0, 1.0);
}
)";

GLuint texture_of(const ImDrawCmd& cmd) {
    // Undoes the cast made for SetTexID, so a texture id handed to ImGui has to be a GL texture
    // name, not a pointer.
    return static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd.GetTexID()));
}

}  // namespace

UiDraw::UiDraw() {
    program_ = gl::link_program(kVertexShader, gl::kTintedPictureFragment, "UI");
    u_projection_ = glGetUniformLocation(program_, "u_projection");
    u_texture_ = glGetUniformLocation(program_, "u_texture");

    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    point_attributes(0);
    glBindVertexArray(0);

    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = "strikepoint";
    // Long lists are split into commands that start further into the vertex buffer.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    glGenTextures(1, &font_texture_);
    glBindTexture(GL_TEXTURE_2D, font_texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(font_texture_)));
}

UiDraw::~UiDraw() {
    // The atlas is ImGui's and may outlive this object, so it must not keep the name of a deleted
    // texture. Both the ImGui and the GL context must still be current.
    ImGui::GetIO().Fonts->SetTexID(nullptr);
    glDeleteTextures(1, &font_texture_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteProgram(program_);
}

// OpenGL ES 3.0 draws no index from a base vertex, so a command that starts further into the
// buffer points the attributes there instead.
void UiDraw::point_attributes(unsigned first_vertex) {
    const auto stride = static_cast<GLsizei>(sizeof(ImDrawVert));
    const size_t base = static_cast<size_t>(first_vertex) * sizeof(ImDrawVert);
    // Each of these calls captures the buffer bound to GL_ARRAY_BUFFER, so vbo_ must be bound
    // first. With ImGui's default 20-byte vertex, first_vertex 1000 gives base 20000, and uv
    // starts at 20008.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(ImDrawVert, pos)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(ImDrawVert, uv)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(base + offsetof(ImDrawVert, col)));
    first_vertex_ = first_vertex;
}

// Straight alpha over the scene for colour; the destination's alpha gathers coverage.
void UiDraw::set_state(const ImDrawData& data, int framebuffer_width, int framebuffer_height) {
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
    glViewport(0, 0, framebuffer_width, framebuffer_height);
    // Pixels of the display, y down, onto clip space.
    const float l = data.DisplayPos.x, r = data.DisplayPos.x + data.DisplaySize.x;
    const float t = data.DisplayPos.y, b = data.DisplayPos.y + data.DisplaySize.y;
    const float projection[16] = {
        2.f / (r - l),     0.f,               0.f,  0.f,  //
        0.f,               2.f / (t - b),     0.f,  0.f,  //
        0.f,               0.f,               -1.f, 0.f,  //
        (r + l) / (l - r), (t + b) / (b - t), 0.f,  1.f,
    };
    glUseProgram(program_);
    glUniform1i(u_texture_, 0);
    glUniformMatrix4fv(u_projection_, 1, GL_FALSE, projection);
    glActiveTexture(GL_TEXTURE0);
    gl::bind_vertex_array(vao_);
}

void UiDraw::draw(const ImDrawData& data) {
    const int fb_width = static_cast<int>(data.DisplaySize.x * data.FramebufferScale.x);
    const int fb_height = static_cast<int>(data.DisplaySize.y * data.FramebufferScale.y);
    if (fb_width <= 0 || fb_height <= 0) return;
    set_state(data, fb_width, fb_height);
    const ImVec2 origin = data.DisplayPos, scale = data.FramebufferScale;
    constexpr GLenum kIndexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(list.VtxBuffer.Size) *
                         static_cast<GLsizeiptr>(sizeof(ImDrawVert)),
                     list.VtxBuffer.Data, GL_STREAM_DRAW);
        if (first_vertex_ != 0) point_attributes(0);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(list.IdxBuffer.Size) *
                         static_cast<GLsizeiptr>(sizeof(ImDrawIdx)),
                     list.IdxBuffer.Data, GL_STREAM_DRAW);
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            if (cmd.UserCallback) {
                if (cmd.UserCallback == ImDrawCallback_ResetRenderState)
                    set_state(data, fb_width, fb_height);
                else
                    cmd.UserCallback(&list, &cmd);
                continue;
            }
            const float x0 = (cmd.ClipRect.x - origin.x) * scale.x;
            const float y0 = (cmd.ClipRect.y - origin.y) * scale.y;
            const float x1 = (cmd.ClipRect.z - origin.x) * scale.x;
            const float y1 = (cmd.ClipRect.w - origin.y) * scale.y;
            if (x1 <= x0 || y1 <= y0) continue;
            // GL's scissor rows run from the bottom.
            glScissor(static_cast<GLint>(x0), static_cast<GLint>(static_cast<float>(fb_height) - y1),
                      static_cast<GLsizei>(x1 - x0), static_cast<GLsizei>(y1 - y0));
            if (cmd.VtxOffset != first_vertex_) point_attributes(cmd.VtxOffset);
            gl::bind_texture(texture_of(cmd));
            gl::draw_elements(static_cast<GLsizei>(cmd.ElemCount), kIndexType,
                           reinterpret_cast<void*>(static_cast<intptr_t>(cmd.IdxOffset) *
                                                   static_cast<intptr_t>(sizeof(ImDrawIdx))));
        }
    }
    // The next frame's clear must reach the whole screen.
    glDisable(GL_SCISSOR_TEST);
    gl::bind_vertex_array(0);
}

}  // namespace sp
