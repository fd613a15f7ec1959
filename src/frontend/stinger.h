#pragma once
// A short musical phrase for a moment of the game, such as a mission won or lost. When its
// object is shown, the music objects it lists are switched off (the phrase is heard alone,
// not over the loop in another key) and its object's AudioSource plays its clip.

#include <vector>

#include "core/component.h"
#include "core/fields.h"

namespace sp {

class Stinger final : public Component {
public:
    std::vector<ObjRef> silences;  // the music the phrase cuts off

    static void describe(TypeBuilder<Stinger>& t);

protected:
    void on_enable() override;

private:
    bool warned_ = false;
};

}  // namespace sp
