// The link preview: it shows what a link is and where it leads, and only OPEN opens it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "platform/links.h"
#include "platform/ui/link_preview.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

class LinkPreviewTest : public test::RuntimeTest {
protected:
    LinkPreviewTest() {
        register_ui_components();
        links_ = &rt().add_service(std::make_unique<Links>());
        GameObject& panel = rt().create_object("Preview");
        panel.set_active(false);
        preview_ = &panel.add_component<LinkPreview>();
        auto text = [&](const char* name) {
            return &rt().create_object(name, &panel).add_component<Text>();
        };
        preview_->title = text("Title");
        preview_->line = text("Line");
        preview_->address = text("Address");
    }
    bool shown() const { return preview_->object().active_self(); }

    LogCapture log_{true};
    Links* links_ = nullptr;
    LinkPreview* preview_ = nullptr;
};

TEST_F(LinkPreviewTest, ShowWritesTheTitleTheLineAndTheAddress) {
    preview_->show("ABOUT", "What it is.", "https://strikepoint.example/about");
    EXPECT_TRUE(shown());
    EXPECT_EQ(preview_->title->text, "ABOUT");
    EXPECT_EQ(preview_->line->text, "What it is.");
    EXPECT_EQ(preview_->address->text, "https://strikepoint.example/about");
    preview_->show_promotion("Strikepoint: Zero", "https://strikepoint.example/zero");
    EXPECT_EQ(preview_->title->text, "MORE GAMES");
    EXPECT_EQ(preview_->line->text, "Another game from the studio: Strikepoint: Zero");
    EXPECT_EQ(preview_->address->text, "https://strikepoint.example/zero");
    EXPECT_TRUE(links_->opened().empty()) << "showing opens nothing";
}

TEST_F(LinkPreviewTest, OpenOpensTheShownAddressOnceAndBackOpensNothing) {
    preview_->show("A", "a", "https://strikepoint.example/a");
    preview_->Choose("back");
    EXPECT_FALSE(shown());
    EXPECT_TRUE(links_->opened().empty());
    preview_->show("B", "b", "https://strikepoint.example/b");
    preview_->Choose("open");
    EXPECT_FALSE(shown());
    EXPECT_EQ(links_->opened(), std::vector<std::string>{"https://strikepoint.example/b"});
}

TEST_F(LinkPreviewTest, AnUnknownChoiceOrAnOpenWithNothingShownIsReported) {
    preview_->Choose("open");
    EXPECT_TRUE(log_.contains("OPEN with no link shown", LogLevel::warn));
    EXPECT_TRUE(links_->opened().empty());
    preview_->show("A", "a", "https://strikepoint.example/a");
    preview_->Choose("Open");
    EXPECT_TRUE(log_.contains("no choice \"Open\"", LogLevel::warn));
    EXPECT_TRUE(shown()) << "the panel waits for a real choice";
    EXPECT_TRUE(links_->opened().empty());
}

TEST_F(LinkPreviewTest, AnAddressTheLinksRefuseIsNotOpened) {
    preview_->show("A", "a", "file:///etc/passwd");
    preview_->Choose("open");
    EXPECT_TRUE(links_->opened().empty());
    EXPECT_TRUE(log_.contains("link not opened", LogLevel::warn));
}

}  // namespace
}  // namespace sp
