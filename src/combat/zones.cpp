#include "combat/zones.h"

#include "core/log.h"
#include "core/runtime.h"
#include "match/progress.h"
#include "match/records.h"
#include "platform/animation/animation.h"

namespace sp {

namespace {

constexpr int32_t kBodyKillCoins = 50;
constexpr int32_t kHeadKillCoins = 100;
constexpr int kCoinEffectChoices = 3;  // one of the first three coin effects is shown

// Spawns `effect` at the placement of the topmost ancestor of `zone`. The effect takes over
// the pose of the parts it shares with that one, so a fallen body starts as the soldier was.
void spawn_at_root(GameObject& zone, const TemplateRef& effect) {
    const GameObject* fx = effect.get();
    if (!fx) return;
    GameObject& root = zone.root();
    copy_pose(root, zone.runtime().spawn(*fx, root.position(), root.rotation()));
}

}  // namespace

// ---- Health --------------------------------------------------------------------------------

void Health::start() {
    // Top-level from now on, so the body's death removes only the body zone and its children.
    object().set_parent(nullptr, true);
}

void Health::ReduceHealth(int32_t damage) {
    HP -= damage;
    if (HP <= 0 && !dead) Die();
}

namespace {

template <class Zone>
hit_feedback::Shot strike_zone(Zone& zone, int32_t damage) {
    // A dead zone still loses its hit points until it is removed, but is no hit to show.
    const bool was_dead = zone.dead;
    zone.ReduceHealth(damage);
    if (was_dead) return hit_feedback::Shot::none;
    return zone.dead ? hit_feedback::Shot::kill : hit_feedback::Shot::hit;
}

}  // namespace

hit_feedback::Shot Health::strike(int32_t damage) { return strike_zone(*this, damage); }

void Health::take_damage(int32_t amount, GameObject* /*source*/) { ReduceHealth(amount); }

void Health::Die() {
    dead = true;
    match::record_kill(match::KillZone::body);

    // Flushed at once, so the reward survives the game being stopped right after the kill.
    progress::add_coins(runtime().store(), kBodyKillCoins, true);

    spawn_at_root(object(), destroyEffect);

    // The draw is always from the first three, so a short list does not change the random
    // sequence; an index past the end shows no coins.
    const int pick = runtime().random().range(0, kCoinEffectChoices);
    if (coinseffects.size() < static_cast<size_t>(kCoinEffectChoices))
        log::warn("Health on \"", object().name(), "\" has ", coinseffects.size(),
                  " coin effects, expected ", kCoinEffectChoices);
    if (static_cast<size_t>(pick) < coinseffects.size()) {
        if (const GameObject* coins = coinseffects[static_cast<size_t>(pick)].get())
            runtime().spawn(*coins, object().position(), object().rotation());
    }

    runtime().destroy(object());
}

void Health::describe(TypeBuilder<Health>& t) {
    t.field("HP", &Health::HP);
    t.field("destroyEffect", &Health::destroyEffect);
    t.field("coinseffects", &Health::coinseffects);
    t.field("dead", &Health::dead).code_only();
}

// ---- HeadShot ------------------------------------------------------------------------------

void HeadShot::ReduceHealth(int32_t damage) {
    HP -= damage;
    if (HP <= 0 && !dead) Die();
}

hit_feedback::Shot HeadShot::strike(int32_t damage) { return strike_zone(*this, damage); }

void HeadShot::take_damage(int32_t amount, GameObject* /*source*/) { ReduceHealth(amount); }

void HeadShot::Die() {
    dead = true;
    match::record_kill(match::KillZone::head);

    progress::add_coins(runtime().store(), kHeadKillCoins, true);

    spawn_at_root(object(), destroyEffect);
    // The head stays inside its enemy, so the whole enemy goes with it.
    runtime().destroy(object().root());
}

void HeadShot::describe(TypeBuilder<HeadShot>& t) {
    t.field("HP", &HeadShot::HP);
    t.field("destroyEffect", &HeadShot::destroyEffect);
    t.field("dead", &HeadShot::dead).code_only();
}

// ---- Exp -----------------------------------------------------------------------------------

void Exp::start() { object().set_parent(nullptr, true); }

void Exp::ReduceHealth(int32_t damage) {
    HP -= damage;
    if (HP <= 0 && !dead) Die();
}

void Exp::Die() {
    dead = true;
    spawn_at_root(object(), destroyEffect);
    runtime().destroy(object());
}

void Exp::describe(TypeBuilder<Exp>& t) {
    t.field("HP", &Exp::HP);
    t.field("destroyEffect", &Exp::destroyEffect);
    t.field("dead", &Exp::dead).code_only();
}

}  // namespace sp
