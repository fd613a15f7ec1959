#pragma once
// Pages: one of several panels shown at a time, as tabs over a settings panel or a pause panel
// that gives way to the settings. Its handler Show takes the page's number (-1 hides them
// all); each page may have a mark (a tab's highlight) shown with it. Each time its object is
// shown, the start page is shown (none for -1), so a panel opens the way it was made.

#include <cstdint>
#include <vector>

#include "core/component.h"
#include "core/fields.h"

namespace sp {

class Pages final : public Component {
public:
    std::vector<ObjRef> pages;
    std::vector<ObjRef> marks;  // none, or one for each page
    int32_t startPage = 0;

    void Show(int32_t page);
    // The page shown, or -1.
    int32_t shown() const { return shown_; }

    static void describe(TypeBuilder<Pages>& t);

protected:
    void on_enable() override { Show(startPage); }

private:
    int32_t shown_ = -1;
};

}  // namespace sp
