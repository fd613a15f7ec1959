#pragma once
// Transparent effects: billboards (muzzle flashes, explosion flashes, blood puffs, bullet
// holes), particle bursts (debris, sparks, blood) and tracers. They hold their state on the
// CPU, so headless runs simulate them exactly as windowed ones; the renderer draws them after
// the opaque meshes, depth tested but not depth written, blended back to front.
//
// Fading runs on scaled game time, so a paused game (time scale 0) freezes every effect.

#include <cstdint>
#include <vector>

#include "core/component.h"
#include "core/fields.h"
#include "core/gui.h"
#include "core/math.h"

namespace sp {

class Random;
class Runtime;

// Which way a billboard's quad faces: toward the viewing camera, along its object's forward
// axis (a flat mark on a surface, such as a bullet hole), or flat on the ground below its
// object (a scorch under a blast).
enum class BillboardFacing { camera, forward, ground };
template <>
struct EnumTraits<BillboardFacing> {
    static constexpr std::pair<const char*, BillboardFacing> entries[] = {
        {"camera", BillboardFacing::camera},
        {"forward", BillboardFacing::forward},
        {"ground", BillboardFacing::ground}};
};

// 1 until `fade_time` seconds after `since`, falling linearly to 0; always 1 for fade_time 0.
float fade_factor(float fade_time, float since, float now);

class Billboard final : public Component {
public:
    // How far below its object a billboard facing the ground looks for it, in metres.
    static constexpr float kGroundReach = 3.f;

    Vec4 colour{1.f, 1.f, 1.f, 1.f};
    TextureRef texture;  // none: a plain square of colour
    Vec2 size{0.5f, 0.5f};
    bool additive = false;  // adds light instead of covering (glowing flashes)
    float fade_time = 0.f;  // seconds of game time since enabled to fade out; 0: no fade
    BillboardFacing facing = BillboardFacing::camera;
    // A mark on a surface (a bullet hole) is shown this many seconds of game time since
    // enabled, times the graphics quality's share for marks; 0: as long as it is there. Only
    // the drawing stops: the object lives on as before, so the game plays the same.
    float mark_time = 0.f;
    // Turns the picture in its plane by an angle picked from when and where it was enabled,
    // so flashes in a row do not repeat (no random numbers are drawn: the game plays the same).
    bool random_roll = false;

    // colour.a scaled by the fade so far, and for a mark over the last quarter of its time.
    float alpha() const;
    // The picture's turn in its plane, in radians.
    float roll() const { return roll_; }
    // False once a mark's time at the current quality is over, and for a billboard facing the
    // ground that found none within reach.
    bool shown() const;
    // Where a billboard facing the ground lies and the ground's normal there, found when it
    // was enabled.
    Vec3 ground_point() const { return ground_point_; }
    Vec3 ground_normal() const { return ground_normal_; }

    static void describe(TypeBuilder<Billboard>& t);

protected:
    void on_enable() override;

private:
    // Finds the ground below for a billboard facing it.
    void settle_on_ground();

    float enabled_at_ = 0.f;
    float roll_ = 0.f;
    bool on_ground_ = false;
    Vec3 ground_point_{0.f};
    Vec3 ground_normal_{0.f, 1.f, 0.f};
};

struct Particle {
    Vec3 position{0.f};
    Vec3 velocity{0.f};
    float age = 0.f;
};

class ParticleBurst final : public Component {
public:
    int32_t count = 12;
    float speed_min = 1.f;
    float speed_max = 3.f;
    // Half-angle in degrees of the cone around the object's up axis the particles fly in;
    // 180 scatters them over the whole sphere.
    float spread = 30.f;
    float gravity_scale = 1.f;
    float size = 0.1f;
    float growth = 1.f;  // the size at the end of a particle's life, times `size`
    // Share of its speed a particle loses per second, as air slows smoke; 0: none.
    float drag = 0.f;
    Vec4 colour_start{1.f, 1.f, 1.f, 1.f};
    Vec4 colour_end{1.f, 1.f, 1.f, 0.f};
    float lifetime = 1.f;  // seconds of game time each particle lives
    // Seconds over which a particle's alpha first rises from nothing, so smoke gathers behind
    // a fireball instead of covering it at once; 0: shown at once.
    float fade_in = 0.f;
    bool additive = false;
    TextureRef texture;  // none: plain squares of colour
    // Draws the particles on enable from the runtime's effects generator instead of the
    // game's shared one, so adding such a burst for looks changes nothing in play.
    bool own_random = false;

    // Replaces the particles by `count` new ones at the object's position, velocities drawn
    // from `random` (on enable: the runtime's shared generator, or its effects generator for
    // `own_random`); of them, the graphics quality's share is kept.
    void emit(Random& random);
    // Advances every particle by `dt` seconds of game time; ones past their lifetime go.
    void simulate(float dt);

    const std::vector<Particle>& particles() const { return particles_; }
    // The particle's colour at its age, from colour_start to colour_end, its alpha rising
    // over `fade_in` first.
    Vec4 colour_of(const Particle& p) const;
    // The particle's size at its age, from `size` to `size` x `growth`.
    float size_of(const Particle& p) const;

    static void describe(TypeBuilder<ParticleBurst>& t);

protected:
    void on_enable() override;
    void update() override;

private:
    // How far through its lifetime the particle is, 0 to 1.
    float life_share(const Particle& p) const;

    std::vector<Particle> particles_;
};

class Tracer final : public Component {
public:
    float length = 4.f;
    float width = 0.03f;
    Vec4 colour{1.f, 0.9f, 0.5f, 1.f};
    float fade_time = 0.1f;  // as Billboard's
    bool additive = true;

    Vec3 start_point() const;
    Vec3 end_point() const;  // `length` along the object's forward axis
    float alpha() const;

    static void describe(TypeBuilder<Tracer>& t);

protected:
    void on_enable() override;

private:
    float enabled_at_ = 0.f;
};

// One quad of an effect, in world space, ready to draw.
struct EffectQuad {
    Vec3 corners[4];  // in order around the quad from the lower left: the picture's lower
                      // left, lower right, upper right and upper left
    Vec4 colour;
    const TextureRef* texture = nullptr;  // null: plain colour
    bool additive = false;
    float distance = 0.f;  // from the eye to the quad's centre
    // Flat on a surface (a bullet hole, a scorch): drawn before the rest, which pass over it.
    bool mark = false;
};

// Every active effect's quads seen from a camera at `eye` with the given right and up axes:
// the marks on surfaces first, then what covers, then what adds light, each farthest first
// (the order blending needs). Light added last glows through smoke: a fireball's core stays
// white-hot inside the smoke gathering round it.
std::vector<EffectQuad> collect_effect_quads(const Runtime& rt, Vec3 eye, Vec3 right, Vec3 up);

}  // namespace sp
