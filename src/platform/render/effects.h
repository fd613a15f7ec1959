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

// Which way a billboard's quad faces: toward the viewing camera, or along its object's
// forward axis (a flat mark on a surface, such as a bullet hole).
enum class BillboardFacing { camera, forward };
template <>
struct EnumTraits<BillboardFacing> {
    static constexpr std::pair<const char*, BillboardFacing> entries[] = {
        {"camera", BillboardFacing::camera}, {"forward", BillboardFacing::forward}};
};

// 1 until `fade_time` seconds after `since`, falling linearly to 0; always 1 for fade_time 0.
float fade_factor(float fade_time, float since, float now);

class Billboard final : public Component {
public:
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
    // A flash's light on the surfaces around it: reaches this many metres, in the billboard's
    // colour, fading with it; 0: none.
    float light_range = 0.f;
    // A soft dark patch under something, standing in for its shadow from the sun: hidden
    // where the renderer casts real ones.
    bool shadow_stand_in = false;

    // colour.a scaled by the fade so far, and for a mark over the last quarter of its time.
    float alpha() const;
    // The picture's turn in its plane, in radians.
    float roll() const { return roll_; }
    // False once a mark's time at the current quality is over.
    bool shown() const;

    static void describe(TypeBuilder<Billboard>& t);

protected:
    void on_enable() override;

private:
    float enabled_at_ = 0.f;
    float roll_ = 0.f;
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
    Vec4 colour_start{1.f, 1.f, 1.f, 1.f};
    Vec4 colour_end{1.f, 1.f, 1.f, 0.f};
    float lifetime = 1.f;  // seconds of game time each particle lives
    bool additive = false;
    TextureRef texture;  // none: plain squares of colour

    // Replaces the particles by `count` new ones at the object's position, velocities drawn
    // from `random` (on enable: the runtime's shared generator); of them, the graphics
    // quality's share is kept.
    void emit(Random& random);
    // Advances every particle by `dt` seconds of game time; ones past their lifetime go.
    void simulate(float dt);

    const std::vector<Particle>& particles() const { return particles_; }
    // The particle's colour at its age, from colour_start to colour_end.
    Vec4 colour_of(const Particle& p) const;

    static void describe(TypeBuilder<ParticleBurst>& t);

protected:
    void on_enable() override;
    void update() override;

private:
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
};

// Every active effect's quads seen from a camera at `eye` with the given right and up axes,
// farthest first (the order blending needs). Where `sun_shadows` are cast, the patches that
// stand in for them are left out.
std::vector<EffectQuad> collect_effect_quads(const Runtime& rt, Vec3 eye, Vec3 right, Vec3 up,
                                             bool sun_shadows = false);

// A point of light a flash throws on the surfaces around it.
struct EffectLight {
    Vec3 position;
    Vec3 colour;  // as seen (sRGB), already scaled by the flash's fade
    float range = 0.f;
};

// The lights of the shown flashes nearest to `eye`, at most `most` of them, nearest first.
std::vector<EffectLight> collect_effect_lights(const Runtime& rt, Vec3 eye, size_t most);

}  // namespace sp
