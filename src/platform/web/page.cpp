#include "platform/web/page.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

// The page's script may be missing a hook (an older page, a test page): the game goes on.
// clang-format off
EM_JS(void, strikepoint_page_publish, (const char* json), {
  const page = Module.strikepoint;
  if (page && page.publish) page.publish(UTF8ToString(json));
});
EM_JS(void, strikepoint_page_mission_running, (int running), {
  const page = Module.strikepoint;
  if (page && page.missionRunning) page.missionRunning(!!running);
});
EM_JS(void, strikepoint_page_safe_area, (float* out), {
  const page = Module.strikepoint;
  const a = page && page.safeArea ? page.safeArea() : null;
  const at = out >> 2;
  HEAPF32[at] = a ? a.top : 0;
  HEAPF32[at + 1] = a ? a.right : 0;
  HEAPF32[at + 2] = a ? a.bottom : 0;
  HEAPF32[at + 3] = a ? a.left : 0;
});
// clang-format on

namespace sp::web {

namespace {
constexpr const char* kCanvas = "#canvas";
}

bool fit_canvas(float ratio_limit) {
    double css_w = 0.0, css_h = 0.0;
    emscripten_get_element_css_size(kCanvas, &css_w, &css_h);
    const double ratio =
        std::clamp(emscripten_get_device_pixel_ratio(), 0.5, static_cast<double>(ratio_limit));
    const int want_w = std::max(1, static_cast<int>(std::lround(css_w * ratio)));
    const int want_h = std::max(1, static_cast<int>(std::lround(css_h * ratio)));
    int w = 0, h = 0;
    emscripten_get_canvas_element_size(kCanvas, &w, &h);
    if (w == want_w && h == want_h) return false;
    emscripten_set_canvas_element_size(kCanvas, want_w, want_h);
    return true;
}

float canvas_pixel_ratio() {
    double css_w = 0.0, css_h = 0.0;
    emscripten_get_element_css_size(kCanvas, &css_w, &css_h);
    int w = 0, h = 0;
    emscripten_get_canvas_element_size(kCanvas, &w, &h);
    return css_w > 0.0 ? static_cast<float>(w / css_w) : 1.f;
}

SafeArea safe_area() {
    float v[4] = {};
    strikepoint_page_safe_area(v);
    return {v[0], v[1], v[2], v[3]};
}

void publish_status(const std::string& json) { strikepoint_page_publish(json.c_str()); }

void mission_running(bool running) { strikepoint_page_mission_running(running ? 1 : 0); }

}  // namespace sp::web
