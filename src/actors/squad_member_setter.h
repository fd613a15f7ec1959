#pragma once
// SquadMemberSetter hands a squad's followers to its leader as the scene loads, before any
// soldier starts. The leader gets this very list, not a copy.

#include <memory>
#include <vector>

#include "ai/squad.h"
#include "core/component.h"
#include "core/fields.h"

namespace sp {

class SquadMemberSetter final : public Component {
public:
    Ref<SquadLeader> captain;
    std::shared_ptr<std::vector<Ref<SquadFollower>>> squadMembers;

    static void describe(TypeBuilder<SquadMemberSetter>& t);

protected:
    void on_create() override;
};

}  // namespace sp
