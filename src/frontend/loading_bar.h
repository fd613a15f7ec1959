#pragma once
// LoadingBar fills its bar from empty to full over the wait before the next scene loads (the
// splash's pause, the menu's loading panel), counted in game time from when it shows, so the
// player sees the wait move and how much of it is left.

#include "core/component.h"
#include "core/fields.h"
#include "platform/ui/ui.h"

namespace sp {

class LoadingBar final : public Component {
public:
    Ref<Image> fill;      // a horizontally filled image
    float seconds = 1.f;  // the wait it shows

    static void describe(TypeBuilder<LoadingBar>& t);

protected:
    void on_enable() override;
    void update() override;

private:
    void show();
    float elapsed_ = 0.f;
};

}  // namespace sp
