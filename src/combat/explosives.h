#pragma once
// Things that blow up.
//
//   Explosive    on a missile or an explosive scene object. Detonate kills every body zone in
//                the blast sphere, pushes every physics body there, spawns the explosion
//                effect and removes its own object. CollisionBased ones detonate themselves
//                when their body touches something; the others only when called.
//   Explode      on an effect object: throws a burst of debris pieces when it starts and
//                removes itself after `lifetime`.
//   DeathEffect  on an effect object: plays its sound and removes itself 5 s after enabling.

#include <cstdint>
#include <utility>
#include <vector>

#include "core/component.h"
#include "core/fields.h"
#include "core/routine.h"

namespace sp {

class Explosive final : public Component {
public:
    enum class Detonation : int32_t { TimeBased = 0, CollisionBased = 1, DetonatorBased = 2 };

    Detonation detonation = Detonation::TimeBased;
    TemplateRef Effect;  // spawned at detonation when set
    // A TimeBased explosive has no timer: lifeTime is kept for the scene data but never read,
    // so TimeBased and DetonatorBased both wait for a caller.
    float lifeTime = 3.f;
    int32_t force = 0;  // explosion impulse strength; the weapon writes its own at launch
    // Written by the weapon at launch but never read: the blast kills body zones outright.
    int32_t damage = 0;
    float blastRadius = 0.f;  // radius of the blast sphere and of the impulse

    void Detonate();

    static void describe(TypeBuilder<Explosive>& t);

protected:
    void on_collision_enter(const Collision& contact) override;

private:
    bool detonated_ = false;  // several callers in one frame get one blast
};

template <>
struct EnumTraits<Explosive::Detonation> {
    static constexpr std::pair<const char*, Explosive::Detonation> entries[] = {
        {"TimeBased", Explosive::Detonation::TimeBased},
        {"CollisionBased", Explosive::Detonation::CollisionBased},
        {"DetonatorBased", Explosive::Detonation::DetonatorBased}};
};

class Explode final : public Component {
public:
    static constexpr float kPieceLifetime = 5.f;
    static constexpr float kImpulseRadius = 10.f;

    TemplateRef BlastPiece;
    int32_t amount = 0;
    float scale = 0.f;  // largest piece scale; the smallest is a third of it
    float force = 0.f;
    float lifetime = 3.f;  // seconds until the Explode object removes itself

    // The pieces spawned so far, in spawn order.
    const std::vector<ObjRef>& spawned_pieces() const { return pieces; }

    static void describe(TypeBuilder<Explode>& t);

protected:
    void start() override;

private:
    std::vector<ObjRef> pieces;
};

class DeathEffect final : public Component {
public:
    static constexpr float kLifetime = 5.f;

    static void describe(TypeBuilder<DeathEffect>& t);

protected:
    void on_enable() override;
};

}  // namespace sp
