#pragma once
// Opening web and store pages in the user's browser. Only http and https addresses are
// opened, and never through a shell: the system's opener gets the address as one argument.
// Headless, nothing opens: the request is logged and kept, so tests can see it.

#include <string>
#include <string_view>
#include <vector>

#include "core/service.h"

namespace sp {

class Links final : public Service {
public:
    enum class Mode { record, browser };
    explicit Links(Mode mode = Mode::record) : mode_(mode) {}
    ~Links() override;

    // Opens `url`; false (and logged) when it is not a plain http or https address or the
    // opener could not be started.
    bool open(std::string_view url);
    const std::vector<std::string>& opened() const { return opened_; }

    // A well-formed http or https address: scheme, host, no spaces or control characters.
    static bool acceptable(std::string_view url, std::string* why = nullptr);

private:
    void reap();  // collects openers that have finished

    Mode mode_;
    std::vector<std::string> opened_;
    std::vector<int> openers_;  // process ids of openers not collected yet
};

// Opens a link through the current runtime's Links service.
bool open_link(std::string_view url);

}  // namespace sp
