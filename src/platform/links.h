#pragma once
// Opening web and store pages in the user's browser. Only http and https addresses are
// opened, and never through a shell: the system's opener gets the address as one argument.
// Without an opener (headless, tests, the autopilot) nothing opens: the request is logged and
// kept, so tests can see it.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/service.h"

namespace sp {

// Hands a checked address to the platform's browser.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    // False (and logged) when the browser could not be reached.
    virtual bool open(const std::string& url) = 0;
};

// The desktop's opener: xdg-open, started without a shell, with the address as its argument.
std::unique_ptr<LinkOpener> system_link_opener();

class Links final : public Service {
public:
    // Opens `url`; false (and logged) when it is not a plain http or https address or the
    // opener could not reach the browser.
    bool open(std::string_view url);
    // From now on links open in the browser; until then they are only recorded.
    void set_opener(std::unique_ptr<LinkOpener> opener) { opener_ = std::move(opener); }
    const std::vector<std::string>& opened() const { return opened_; }

    // A well-formed http or https address: scheme, host, no spaces or control characters.
    static bool acceptable(std::string_view url, std::string* why = nullptr);

private:
    std::unique_ptr<LinkOpener> opener_;
    std::vector<std::string> opened_;
};

// Opens a link through the current runtime's Links service.
bool open_link(std::string_view url);

}  // namespace sp
