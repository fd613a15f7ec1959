#pragma once
// The 3D view drawn at fewer pixels than the screen has, then stretched over the screen with
// linear filtering: a lower graphics quality fills far fewer pixels, while the UI, drawn
// after it straight to the screen, stays sharp. Needs a current GL context for its life.

#include "platform/render/gl.h"

namespace sp {

class ScaledView {
public:
    ScaledView();
    ~ScaledView();
    ScaledView(const ScaledView&) = delete;
    ScaledView& operator=(const ScaledView&) = delete;

    // Makes the view `width` by `height` pixels (kept from the frame before when the size is
    // the same) and draws into it from now on, viewport set. False, logged once, when the GL
    // cannot draw into such a view: the caller then draws to the screen as it is.
    bool begin(int width, int height);
    // Back to the screen, with the view stretched over all of it.
    void present(int screen_width, int screen_height);

private:
    void release();

    GLuint framebuffer_ = 0, colour_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
    bool failed_ = false;
    GLuint program_ = 0, vao_ = 0;
    GLint u_view_ = -1;
};

}  // namespace sp
