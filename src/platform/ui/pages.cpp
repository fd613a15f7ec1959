#include "platform/ui/pages.h"

#include "core/game_object.h"
#include "core/log.h"

namespace sp {

void Pages::Show(int32_t page) {
    if (page < -1 || page >= static_cast<int32_t>(pages.size())) {
        log::warn("Pages on \"", object().name(), "\": no page ", page, " (there are ",
                  pages.size(), ")");
        return;
    }
    shown_ = page;
    for (size_t k = 0; k < pages.size(); ++k) {
        const bool on = static_cast<int32_t>(k) == page;
        if (GameObject* p = pages[k].get()) p->set_active(on);
        if (k < marks.size())
            if (GameObject* m = marks[k].get()) m->set_active(on);
    }
}

void Pages::describe(TypeBuilder<Pages>& t) {
    t.field("pages", &Pages::pages).required();
    t.field("marks", &Pages::marks);
    t.field("startPage", &Pages::startPage);
    t.handler("Show", &Pages::Show);
}

}  // namespace sp
