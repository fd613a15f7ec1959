// Links: only plain http and https addresses reach the browser.

#include <gtest/gtest.h>

#include "core/log.h"
#include "platform/links.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

// The overlong row comes to 8 + 3000 + 8 = 3016 characters and is otherwise well formed, so length
// alone is the ground for refusing it. The scheme is matched without regard to case, and a host
// must be present and may not start with a hyphen, which a command line could take for an option.
TEST(LinksTest, AcceptsOnlyPlainWebAddresses) {
    struct Case {
        std::string url;
        bool ok;
    };
    const Case cases[] = {
        {"https://strikepoint.example/about", true},
        {"http://strikepoint.example", true},
        {"HTTPS://Strikepoint.Example/a?b=c#d", true},
        {"ftp://strikepoint.example", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///path", false},
        {"https://-flag.example", false},
        {"https://strikepoint.example/a b", false},
        {"https://strikepoint.example/\n--help", false},
        {"https://strikepoint.example/$(reboot)", true},  // harmless: no shell ever sees it
        {"--version", false},
        {"", false},
        {"https://" + std::string(3000, 'a') + ".example", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Links::acceptable(c.url), c.ok) << c.url;
}

TEST(LinksTest, HeadlessOpeningIsLoggedAndRecorded) {
    test::TempDir save;
    RuntimeOptions o;
    o.save_dir = save.path();
    auto rt = test::make_headless_runtime(o);
    // The runtime takes ownership and the reference stays for the checks. open_link() is given no
    // Links object, so the service has to be added before the first call.
    Links& links = rt->add_service(std::make_unique<Links>());
    LogCapture log;
    EXPECT_TRUE(open_link("https://strikepoint.example/about"));
    EXPECT_FALSE(open_link("file:///etc/passwd"));
    // A refused address leaves no trace in opened(), only a warning in the log.
    EXPECT_EQ(links.opened(), (std::vector<std::string>{"https://strikepoint.example/about"}));
    EXPECT_TRUE(log.contains("https://strikepoint.example/about", LogLevel::info));
    EXPECT_TRUE(log.contains("only http and https", LogLevel::warn));
}

// The browser's side, as another platform would plug it in.
class RecordingOpener final : public LinkOpener {
public:
    // The list belongs to the test, because the opener itself is handed over to Links. It must
    // outlive the opener.
    explicit RecordingOpener(std::vector<std::string>& seen, bool reachable)
        : seen_(seen), reachable_(reachable) {}
    bool open(const std::string& url) override {
        seen_.push_back(url);
        return reachable_;
    }

private:
    std::vector<std::string>& seen_;
    bool reachable_;
};

TEST(LinksTest, AnOpenerGetsOnlyCheckedAddressesAndItsAnswerStands) {
    std::vector<std::string> seen;
    Links links;
    links.set_opener(std::make_unique<RecordingOpener>(seen, true));
    LogCapture log;
    EXPECT_TRUE(links.open("https://strikepoint.example/store"));
    EXPECT_FALSE(links.open("javascript:alert(1)"));
    // Compared before the next opener is set, since that one appends to the same list.
    EXPECT_EQ(seen, (std::vector<std::string>{"https://strikepoint.example/store"}));

    links.set_opener(std::make_unique<RecordingOpener>(seen, false));
    // The address is acceptable here, so the false can only come from the opener's own answer.
    EXPECT_FALSE(links.open("https://strikepoint.example/about")) << "a browser not reached";
}

}  // namespace
}  // namespace sp
