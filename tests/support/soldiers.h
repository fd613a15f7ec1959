#pragma once
// The fighters of the soldiers' tests and benchmarks, built as the mission templates build
// them: a soldier with every part and the player's character capsule tagged "Player".

#include <functional>

#include "ai/side.h"
#include "core/runtime.h"

namespace sp::test {

struct SoldierOptions {
    Side side = Side::enemy;
    const char* name = "soldier";
    float yaw = 0.f;  // degrees about the vertical; 180 faces -z
};

// A soldier standing with its feet at `feet`: capsule, kinematic body, navigation agent,
// behaviour, cover finder, gun shooting copies of `bullet` and health, switched on together.
GameObject& add_soldier(Runtime& rt, Vec3 feet, const GameObject& bullet,
                        const SoldierOptions& options = {});

// The player: a character controller's capsule 2 m tall, feet at `feet`. `equip` adds the
// caller's parts before the player is switched on, so they wake with it.
GameObject& add_player(Runtime& rt, Vec3 feet,
                       const std::function<void(GameObject&)>& equip = {});

}  // namespace sp::test
