#pragma once
// Freezing a soldier: the game's weapon holds an aimed soldier still for the final shot.

namespace sp {

class GameObject;

// Switches off the SoldierBehaviour, CoverFinder, SoldierGun and NavAgent on `soldier`.
// Nothing in this package moves, aims, shoots or switches any of them back on while they are
// off; bullets and grenades already flying finish their flight.
void freeze_soldier(GameObject& soldier);

}  // namespace sp
