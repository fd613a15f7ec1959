#pragma once
// Spawner keeps up to maxAmount copies of a template around itself, one at a time after a
// random pause, at a random offset and optionally a random whole-number size. PlayerSpawner
// spawns one copy of a template in place at start and keeps the cursor lock on.

#include <cstdint>

#include "core/component.h"
#include "core/fields.h"

namespace sp {

class Spawner final : public Component {
public:
    TemplateRef spawnTemplate;  // its tag also names the copies to count
    int32_t maxAmount = 0;
    float maxInterval = 0.f;  // longest pause between spawns, seconds; the shortest is 1
    float maxRadius = 0.f;    // half-width of the square the copies appear in
    int32_t maxScale = 1;     // 2 or more: copies get a size from 1 to maxScale - 1

    static void describe(TypeBuilder<Spawner>& t);

protected:
    void fixed_update() override;

private:
    void RandomSpawn();

    float lastSpawnTime = 0.f;
    float tempInterval = 0.f;
};

class PlayerSpawner final : public Component {
public:
    TemplateRef spawnTemplate;

    static void describe(TypeBuilder<PlayerSpawner>& t);

protected:
    void start() override;
    void update() override;
};

}  // namespace sp
