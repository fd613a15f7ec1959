#pragma once
// What the screen tells the player about saving: a short notice when progress stops being
// saved, and another when it is saved again. A save that is not written at all (another
// running copy holds it, or it could not be read) is told again at every scene, so the menu
// and each mission say so too.

#include <cstdint>
#include <string>

namespace sp {

class Store;

class SaveNotice {
public:
    static constexpr float kShowSeconds = 8.f;

    // Once per frame, with the real time the frame took.
    void update(const Store& store, int scene_index, float seconds);
    // The line to show now; empty when there is nothing to say.
    const std::string& text() const { return text_; }

private:
    uint32_t changes_seen_ = 0;
    int scene_seen_ = -1;
    float left_ = 0.f;
    std::string text_;
};

}  // namespace sp
