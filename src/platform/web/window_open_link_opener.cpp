// The browser's opener: a new tab through window.open, with no access back to the game's page.

#include <emscripten.h>

#include "platform/links.h"

// clang-format off
EM_JS(void, strikepoint_open_window, (const char* url), {
  window.open(UTF8ToString(url), '_blank', 'noopener');
});
// clang-format on

namespace sp {

namespace {

class WindowOpenLinkOpener final : public LinkOpener {
public:
    bool open(const std::string& url) override {
        // With noopener the browser hands back no window, so there is nothing to check: a
        // blocked pop-up is the browser's to tell the player.
        strikepoint_open_window(url.c_str());
        return true;
    }
};

}  // namespace

std::unique_ptr<LinkOpener> system_link_opener() {
    return std::make_unique<WindowOpenLinkOpener>();
}

}  // namespace sp
