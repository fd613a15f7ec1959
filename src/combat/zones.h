#pragma once
// Hit zones: hit points and a single death for enemies and destructible objects.
//
//   Health    the enemy's body. Its death is a body-shot kill worth 50 coins; it removes the
//             zone's own object, which it made top-level at start.
//   HeadShot  the enemy's head. Its death is a head-shot kill worth 100 coins; it removes the
//             whole enemy (the topmost ancestor of the zone's object).
//   Exp       a destructible object. Its death counts nothing, pays nothing and removes its
//             own object.
//
// Every source of damage (the weapon's ray, MyBullet, Explosive) calls ReduceHealth on the
// zone it finds. The body and head zones are also Damageable, so the allied soldiers' bullets
// of the AI package reach them the same way and count as kills.

#include <cstdint>
#include <vector>

#include "ai/hits.h"
#include "core/component.h"
#include "core/fields.h"
#include "match/hit_feedback.h"

namespace sp {

class Health final : public Component, public Damageable {
public:
    int32_t HP = 100;  // 100 is full; not clamped
    TemplateRef destroyEffect;
    std::vector<TemplateRef> coinseffects;  // one of the first three is spawned at death
    bool dead = false;                      // set once, at death; stops a second one

    // HP - damage; the first result of 0 or less kills the zone.
    void ReduceHealth(int32_t damage);
    // ReduceHealth for the player's strike, saying what it did: nothing shown for a zone
    // already dead, else a hit or the kill.
    hit_feedback::Shot strike(int32_t damage);
    void take_damage(int32_t amount, GameObject* source) override;

    static void describe(TypeBuilder<Health>& t);

protected:
    void start() override;

private:
    void Die();
};

class HeadShot final : public Component, public Damageable {
public:
    int32_t HP = 100;
    TemplateRef destroyEffect;
    bool dead = false;

    void ReduceHealth(int32_t damage);
    hit_feedback::Shot strike(int32_t damage);  // as Health's
    void take_damage(int32_t amount, GameObject* source) override;

    static void describe(TypeBuilder<HeadShot>& t);

private:
    void Die();
};

class Exp final : public Component {
public:
    int32_t HP = 100;
    TemplateRef destroyEffect;
    bool dead = false;

    void ReduceHealth(int32_t damage);

    static void describe(TypeBuilder<Exp>& t);

protected:
    void start() override;

private:
    void Die();
};

}  // namespace sp
