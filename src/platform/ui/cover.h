#pragma once
// A message over the whole screen that stops the UI while it is up: presses reach no button,
// and the renderer draws it over everything else. The game raises it when it cannot be
// played as the screen is (a phone held upright).

#include <string>

#include "core/runtime.h"
#include "core/service.h"

namespace sp {

class ScreenCover final : public Service {
public:
    // The runtime's cover, or nullptr when it has none.
    static ScreenCover* of(const Runtime& rt);

    void show(std::string title, std::string line) {
        title_ = std::move(title);
        line_ = std::move(line);
    }
    void hide() {
        title_.clear();
        line_.clear();
    }
    bool shown() const { return !title_.empty(); }
    const std::string& title() const { return title_; }
    const std::string& line() const { return line_; }

private:
    std::string title_, line_;
};

}  // namespace sp
