#include "platform/links.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "core/log.h"
#include "core/runtime.h"

extern char** environ;

namespace sp {

bool Links::acceptable(std::string_view url, std::string* why) {
    auto fail = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (url.size() > 2048) return fail("the address is too long");
    std::string lower;
    for (char c : url.substr(0, 8))
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t rest;
    if (lower.rfind("https://", 0) == 0)
        rest = 8;
    else if (lower.rfind("http://", 0) == 0)
        rest = 7;
    else
        return fail("only http and https addresses are opened");
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return fail("the address holds spaces or control characters");
    std::string_view host = url.substr(rest);
    host = host.substr(0, host.find_first_of("/?#"));
    if (host.empty() || host.front() == '.' || host.front() == '-' || host.front() == '@')
        return fail("the address has no host");
    return true;
}

bool Links::open(std::string_view url) {
    std::string why;
    if (!acceptable(url, &why)) {
        log::warn("link not opened (", why, "): \"", std::string(url.substr(0, 200)), "\"");
        return false;
    }
    opened_.emplace_back(url);
    if (mode_ == Mode::record) {
        log::info("link: ", std::string(url));
        return true;
    }
    // The address is one argument of the opener; no shell ever sees it.
    std::string address(url);
    char opener[] = "xdg-open";
    char* argv[] = {opener, address.data(), nullptr};
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ);
    if (rc != 0) {
        log::warn("could not start xdg-open for ", address, ": ", std::strerror(rc));
        return false;
    }
    openers_.push_back(pid);
    reap();
    return true;
}

void Links::reap() {
    // xdg-open hands the page to the browser and exits; collect it so it leaves no zombie.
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

Links::~Links() { reap(); }

bool open_link(std::string_view url) {
    Runtime* rt = Runtime::current();
    Links* links = rt ? rt->service<Links>() : nullptr;
    if (!links) {
        log::warn("no link service: not opened: ", std::string(url.substr(0, 200)));
        return false;
    }
    return links->open(url);
}

}  // namespace sp
