// Squads: a leader's shared list of followers, and where a follower stands near its leader.

#include <algorithm>

#include "ai/squad.h"
#include "core/game_object.h"

namespace sp {

std::vector<SquadFollower*> SquadLeader::members() const {
    std::vector<SquadFollower*> out;
    if (!squad_members) return out;
    out.reserve(squad_members->size());
    for (const Ref<SquadFollower>& r : *squad_members)
        if (SquadFollower* f = r.get()) out.push_back(f);
    return out;
}

void SquadLeader::fixed_update() {
    // Followers learn who leads them; the list may be handed over or changed at any time.
    for (SquadFollower* f : members())
        if (f->leader.get() != this) f->leader = this;
}

void SquadLeader::describe(TypeBuilder<SquadLeader>& t) {
    t.field("squad_members", &SquadLeader::squad_members);
}

std::optional<Vec3> SquadFollower::post() const {
    const SquadLeader* l = leader.get();
    if (!l || !l->object().active_in_hierarchy()) return std::nullopt;
    const std::vector<SquadFollower*> mates = l->members();
    const auto it = std::find(mates.begin(), mates.end(), this);
    const int index = it == mates.end() ? 0 : static_cast<int>(it - mates.begin());
    // Two files behind the leader, a step apart, never beyond the follow distance.
    const GameObject& lo = l->object();
    Vec3 back = -lo.forward(), right = lo.right();
    back.y = right.y = 0.f;
    back = normalized_or_zero(back);
    right = normalized_or_zero(right);
    const float row = 1.5f * static_cast<float>(index / 2 + 1);
    const float side = (index % 2 == 0 ? -1.f : 1.f) * 1.2f;
    Vec3 offset = back * row + right * side;
    const float len = glm::length(offset), most = std::max(1.f, follow_distance * 0.8f);
    if (len > most) offset *= most / len;
    return lo.position() + offset;
}

void SquadFollower::describe(TypeBuilder<SquadFollower>& t) {
    t.field("leader", &SquadFollower::leader);
    t.field("follow_distance", &SquadFollower::follow_distance);
}

}  // namespace sp
