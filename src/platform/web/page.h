#pragma once
// The page around the browser build: the canvas's pixel size, the safe area a notch leaves,
// and what the game tells the page's script (web/pre.js) each frame.

#include <string>

namespace sp::web {

// Sets the canvas's pixels to its CSS size times the device's pixel ratio, at most
// `ratio_limit` (weaker phones keep their frame rate at a lower one). True when it changed.
bool fit_canvas(float ratio_limit);
// The canvas's pixels per CSS pixel, as fitted.
float canvas_pixel_ratio();

// The insets the screen's notch and rounded corners leave, in CSS pixels.
struct SafeArea {
    float top = 0.f, right = 0.f, bottom = 0.f, left = 0.f;
};
SafeArea safe_area();

// One line of JSON for the page (its status object).
void publish_status(const std::string& json);
// A mission runs: the page keeps the screen awake meanwhile.
void mission_running(bool running);

}  // namespace sp::web
