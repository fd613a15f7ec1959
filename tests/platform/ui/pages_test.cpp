// Pages: one page shown at a time with its mark, the start page each time the panel shows,
// and a page that is not there reported without changing what shows.

#include "platform/ui/pages.h"

#include <gtest/gtest.h>

#include "core/log.h"
#include "platform/ui/ui.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

class PagesTest : public test::RuntimeTest {
protected:
    PagesTest() {
        register_ui_components();
        panel_ = &rt().create_object("Panel");
        panel_->set_active(false);
        pages_ = &panel_->add_component<Pages>();
        for (int k = 0; k < 3; ++k) {
            page_[k] = &rt().create_object("Page", panel_);
            mark_[k] = &rt().create_object("Mark", panel_);
            pages_->pages.push_back(ObjRef(*page_[k]));
            pages_->marks.push_back(ObjRef(*mark_[k]));
        }
    }
    void expect_shown(int page) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(page_[k]->active_self(), k == page) << "page " << k;
            EXPECT_EQ(mark_[k]->active_self(), k == page) << "mark " << k;
        }
        EXPECT_EQ(pages_->shown(), page);
    }

    GameObject* panel_ = nullptr;
    Pages* pages_ = nullptr;
    GameObject* page_[3] = {};
    GameObject* mark_[3] = {};
};

TEST_F(PagesTest, OnePageShowsAtATimeAndEachShowingStartsOnTheStartPage) {
    pages_->startPage = 1;
    panel_->set_active(true);
    expect_shown(1);
    pages_->Show(2);
    expect_shown(2);
    pages_->Show(-1);
    expect_shown(-1);
    pages_->Show(0);
    panel_->set_active(false);
    panel_->set_active(true);
    expect_shown(1);
}

TEST_F(PagesTest, APageThatIsNotThereIsReportedAndChangesNothing) {
    LogCapture log;
    panel_->set_active(true);
    expect_shown(0);
    for (int32_t bad : {3, -2}) {
        pages_->Show(bad);
        expect_shown(0);
    }
    EXPECT_TRUE(log.contains("no page 3 (there are 3)"));
    EXPECT_TRUE(log.contains("no page -2"));
}

}  // namespace
}  // namespace sp
