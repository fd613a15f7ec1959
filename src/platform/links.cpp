/*
 * Checks a link's address and passes it to the installed opener. The free function finds the
 * current runtime's Links service, whose open() runs acceptable() first, records what passes and
 * only then calls the opener. A refused address is logged with the reason and never recorded.
 */
#include "platform/links.h"

#include <cctype>

#include "core/log.h"
#include "core/runtime.h"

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
    // Read as unsigned, so bytes from 0x80 up pass instead of comparing as negative.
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
    // Recorded before the opener runs, so the address stays listed even if opening fails.
    opened_.emplace_back(url);
    if (!opener_) {
        log::info("link: ", std::string(url));
        return true;
    }
    return opener_->open(std::string(url));
}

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
