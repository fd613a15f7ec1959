#pragma once
// What drawing asks of GL in a frame: the figures that show whether drawing is batched.

#include <algorithm>
#include <cstdint>

namespace sp {

struct DrawCounts {
    int64_t draw_calls = 0;
    int64_t texture_binds = 0;
    int64_t vertex_array_binds = 0;

    DrawCounts& operator+=(const DrawCounts& o) {
        draw_calls += o.draw_calls;
        texture_binds += o.texture_binds;
        vertex_array_binds += o.vertex_array_binds;
        return *this;
    }
};

// Every frame's counts summed, and the busiest frame's.
struct DrawCountTotals {
    int64_t frames = 0;
    DrawCounts sum;
    DrawCounts most;

    void add(const DrawCounts& frame) {
        ++frames;
        sum += frame;
        most.draw_calls = std::max(most.draw_calls, frame.draw_calls);
        most.texture_binds = std::max(most.texture_binds, frame.texture_binds);
        most.vertex_array_binds = std::max(most.vertex_array_binds, frame.vertex_array_binds);
    }
};

}  // namespace sp
