#pragma once
// Squads: a leader and the soldiers that keep near it and take its target.

#include <memory>
#include <optional>
#include <vector>

#include "core/component.h"
#include "core/fields.h"
#include "core/math.h"

namespace sp {

class SquadFollower;

// Leads a squad: its followers keep near it and take its target. The list is shared: a scene
// component hands over its own array, and changes to it show here.
class SquadLeader final : public Component {
public:
    std::shared_ptr<std::vector<Ref<SquadFollower>>> squad_members;

    // The followers that still exist.
    std::vector<SquadFollower*> members() const;

    static void describe(TypeBuilder<SquadLeader>& t);

protected:
    void fixed_update() override;
};

class SquadFollower final : public Component {
public:
    Ref<SquadLeader> leader;      // set by the leader from its list, or by the scene
    float follow_distance = 4.f;  // keeps within this of the leader while idle

    // Where to stand near the leader, or nullopt without a leader.
    std::optional<Vec3> post() const;

    static void describe(TypeBuilder<SquadFollower>& t);
};

}  // namespace sp
