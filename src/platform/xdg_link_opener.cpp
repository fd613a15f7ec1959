#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <vector>

#include "core/log.h"
#include "platform/links.h"

extern char** environ;

namespace sp {

namespace {

class XdgLinkOpener final : public LinkOpener {
public:
    ~XdgLinkOpener() override { reap(); }

    bool open(const std::string& url) override {
        // The address is one argument of the opener; no shell ever sees it.
        std::string address = url;
        char opener[] = "xdg-open";
        char* argv[] = {opener, address.data(), nullptr};
        pid_t pid = 0;
        const int rc = ::posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ);
        if (rc != 0) {
            log::warn("could not start xdg-open for ", address, ": ", std::strerror(rc));
            return false;
        }
        openers_.push_back(pid);
        reap();
        return true;
    }

private:
    // xdg-open hands the page to the browser and exits; collect it so it leaves no zombie.
    void reap() {
        for (size_t i = 0; i < openers_.size();) {
            int status = 0;
            if (::waitpid(openers_[i], &status, WNOHANG) != 0) {
                openers_[i] = openers_.back();
                openers_.pop_back();
            } else {
                ++i;
            }
        }
    }

    std::vector<pid_t> openers_;  // openers not collected yet
};

}  // namespace

std::unique_ptr<LinkOpener> system_link_opener() { return std::make_unique<XdgLinkOpener>(); }

}  // namespace sp
