#pragma once
// How many soldiers the mission still asks for, on the mission screen: "ENEMIES 3", and the
// last one marked as the final shot's.

#include <cstdint>
#include <string>

#include "core/component.h"
#include "core/fields.h"
#include "platform/ui/ui.h"

namespace sp {

class EnemiesReadout final : public Component {
public:
    Ref<Text> count;

    static std::string text_for(int32_t soldiers_left);
    static void describe(TypeBuilder<EnemiesReadout>& t);

protected:
    void update() override;
};

}  // namespace sp
