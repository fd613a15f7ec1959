#include "actors/spawners.h"

#include "platform/input/input.h"
#include "core/runtime.h"

namespace sp {

namespace {
// The copies live on until something removes them; each is a whole object tree.
constexpr int32_t kMaxCopies = 1000;
}  // namespace

void Spawner::fixed_update() {
    const GameObject* tmpl = spawnTemplate.get();
    if (!tmpl) return;
    // Every active object with the tag counts: other spawners' copies and placed ones too.
    const int count = runtime().count_with_tag(tmpl->tag());
    if (count < maxAmount && runtime().time().time() > lastSpawnTime + tempInterval) RandomSpawn();
}

void Spawner::RandomSpawn() {
    const GameObject& tmpl = *spawnTemplate.get();
    Random& random = runtime().random();
    lastSpawnTime = runtime().time().time();
    tempInterval = random.range(1.f, maxInterval);
    const float x = random.range(-maxRadius, maxRadius);
    const float z = random.range(-maxRadius, maxRadius);
    GameObject& copy =
        runtime().spawn(tmpl, object().position() + Vec3(x, 0.f, z), tmpl.local_rotation());
    if (maxScale >= 2) {
        const float s = static_cast<float>(random.range(1, maxScale));
        copy.set_local_scale(Vec3(s));
    }
    // Copies live on under the spawner and go with it.
    copy.set_parent(&object());
}

void Spawner::describe(TypeBuilder<Spawner>& t) {
    t.field("spawnTemplate", &Spawner::spawnTemplate);
    t.field("maxAmount", &Spawner::maxAmount).range(0, kMaxCopies);
    t.field("maxInterval", &Spawner::maxInterval);
    t.field("maxRadius", &Spawner::maxRadius);
    t.field("maxScale", &Spawner::maxScale);
    t.field("lastSpawnTime", &Spawner::lastSpawnTime).code_only();
    t.field("tempInterval", &Spawner::tempInterval).code_only();
}

void PlayerSpawner::start() {
    if (const GameObject* tmpl = spawnTemplate.get()) runtime().spawn(*tmpl);
    if (Input* in = Input::of(runtime())) in->set_cursor_locked(true);
}

void PlayerSpawner::update() {
    // Whatever unlocked the cursor, the next tap takes it back.
    Input* in = Input::of(runtime());
    if (in && in->mouse_button_down(0)) in->set_cursor_locked(true);
}

void PlayerSpawner::describe(TypeBuilder<PlayerSpawner>& t) {
    t.field("spawnTemplate", &PlayerSpawner::spawnTemplate);
}

}  // namespace sp
