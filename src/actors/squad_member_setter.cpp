/*
 * Gives a squad leader its follower list by overwriting the leader's pointer, so an unset list
 * here leaves it null.
 */
#include "actors/squad_member_setter.h"

namespace sp {

void SquadMemberSetter::on_create() {
    if (SquadLeader* leader = captain.get()) leader->squad_members = squadMembers;
}

void SquadMemberSetter::describe(TypeBuilder<SquadMemberSetter>& t) {
    t.field("captain", &SquadMemberSetter::captain).required();
    t.field("squadMembers", &SquadMemberSetter::squadMembers);
}

}  // namespace sp
