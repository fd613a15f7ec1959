// Squads: a leader's shared list of followers, where a follower stands near its leader, and
// where an ally stands near the player.

#include <algorithm>

#include "ai/squad.h"
#include "core/game_object.h"
#include "core/log.h"
#include "core/runtime.h"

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
    any_member([this](SquadFollower* f) {
        if (f->leader.get() != this) f->leader = this;
        return false;
    });
}

void SquadLeader::describe(TypeBuilder<SquadLeader>& t) {
    t.field("squad_members", &SquadLeader::squad_members);
}

Vec3 file_post(const GameObject& lead, int index, float row, float side, float most) {
    Vec3 back = -lead.forward(), right = lead.right();
    back.y = right.y = 0.f;
    back = normalized_or_zero(back);
    right = normalized_or_zero(right);
    const float behind = row * static_cast<float>(index / 2 + 1);
    const float across = (index % 2 == 0 ? -1.f : 1.f) * side;
    Vec3 offset = back * behind + right * across;
    const float len = glm::length(offset);
    if (len > most) offset *= most / len;
    return lead.position() + offset;
}

std::optional<Vec3> SquadFollower::post() const {
    const SquadLeader* l = leader.get();
    if (!l || !l->object().active_in_hierarchy()) return std::nullopt;
    int before = 0;  // existing followers listed ahead of this one
    const bool listed = l->any_member([&](const SquadFollower* f) {
        if (f == this) return true;
        ++before;
        return false;
    });
    const int index = listed ? before : 0;
    // A step apart, never beyond the follow distance.
    return file_post(l->object(), index, 1.5f, 1.2f, std::max(1.f, follow_distance * 0.8f));
}

void SquadFollower::describe(TypeBuilder<SquadFollower>& t) {
    t.field("leader", &SquadFollower::leader);
    t.field("follow_distance", &SquadFollower::follow_distance);
}

GameObject* Escort::escorted() const {
    GameObject* p = player_.get();
    if (!p) {
        p = runtime().find_with_tag("Player");
        if (p) player_ = p->ref();
    }
    return p && p->active_in_hierarchy() ? p : nullptr;
}

std::optional<Vec3> Escort::post() const {
    const GameObject* p = escorted();
    if (!p) return std::nullopt;
    // Wider apart than a squad's files: the player needs room to turn and fall back.
    return file_post(*p, slot, 2.5f, 2.f, std::max(1.f, follow_distance * 0.9f));
}

void Escort::describe(TypeBuilder<Escort>& t) {
    t.field("slot", &Escort::slot).range(0, 64);
    t.field("follow_distance", &Escort::follow_distance).range(0, 100);
}

}  // namespace sp
