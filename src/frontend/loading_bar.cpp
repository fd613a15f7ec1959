#include "frontend/loading_bar.h"

#include <algorithm>

#include "core/game_time.h"

namespace sp {

void LoadingBar::on_enable() {
    elapsed_ = 0.f;
    show();
}

void LoadingBar::update() {
    elapsed_ += runtime().time().delta_time();
    show();
}

void LoadingBar::show() {
    if (Image* bar = fill.get()) bar->set_fill_amount(seconds > 0.f ? elapsed_ / seconds : 1.f);
}

void LoadingBar::describe(TypeBuilder<LoadingBar>& t) {
    t.field("fill", &LoadingBar::fill).required();
    t.field("seconds", &LoadingBar::seconds);
}

}  // namespace sp
