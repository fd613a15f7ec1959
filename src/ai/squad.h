#pragma once
// Squads: a leader and the soldiers that keep near it and take its target, and allies that
// keep with the player the same way.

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
    // Calls `visit(follower)` for each of them in turn until it returns true; whether one did.
    // Builds nothing, for the questions asked every step.
    template <class Visit>
    bool any_member(Visit&& visit) const {
        if (squad_members)
            for (const Ref<SquadFollower>& r : *squad_members)
                if (SquadFollower* f = r.get(); f && visit(f)) return true;
        return false;
    }

    static void describe(TypeBuilder<SquadLeader>& t);

protected:
    void fixed_update() override;
};

// Where the `index`-th soldier keeping with `lead` stands: two files behind it, `row` apart
// front to back and `side` either side, never farther than `most` from it.
Vec3 file_post(const GameObject& lead, int index, float row, float side, float most);

class SquadFollower final : public Component {
public:
    Ref<SquadLeader> leader;      // set by the leader from its list, or by the scene
    float follow_distance = 4.f;  // keeps within this of the leader while idle

    // Where to stand near the leader, or nullopt without a leader.
    std::optional<Vec3> post() const;

    static void describe(TypeBuilder<SquadFollower>& t);
};

// An ally soldier that keeps with the player (the active object tagged "Player"): while it
// has no one to fight it walks to its post behind the player once the player is more than
// follow_distance away, and stops there. Allies take their slots 0, 1, 2... so their posts
// keep them apart.
class Escort final : public Component {
public:
    int32_t slot = 0;
    float follow_distance = 6.f;

    // The player, or nullptr while none is active (the final shot puts it away).
    GameObject* escorted() const;
    // Where to stand near the player, or nullopt without one.
    std::optional<Vec3> post() const;

    static void describe(TypeBuilder<Escort>& t);

private:
    mutable ObjRef player_;  // found once and kept while it lasts
};

}  // namespace sp
