#include "platform/render/effects.h"

#include <algorithm>
#include <cmath>

#include "core/game_object.h"
#include "core/random.h"
#include "core/runtime.h"
#include "platform/graphics_quality.h"
#include "platform/physics/physics.h"

namespace sp {

namespace {

constexpr float kPi = 3.14159265358979323846f;
// Far more than any effect shows; each particle also costs a quad every frame.
constexpr int32_t kMaxParticlesPerBurst = 10000;

float game_time_of(const Component& c) { return c.runtime().time().time(); }

}  // namespace

// Falls in a straight line from 1 to 0: with a fade time of 2, an effect enabled at 10 stands at
// 0.25 at time 11.5. A fade time of zero or less means no fading, and also avoids the division.
float fade_factor(float fade_time, float since, float now) {
    if (fade_time <= 0.f) return 1.f;
    return std::clamp(1.f - (now - since) / fade_time, 0.f, 1.f);
}

// Billboard

float Billboard::alpha() const {
    const float now = game_time_of(*this);
    float a = colour.w * fade_factor(fade_time, enabled_at_, now);
    if (mark_time > 0.f) {
        // A mark fades away over the last quarter of its time rather than vanishing.
        const float shown_for = mark_time * GraphicsSettings::preset_of(runtime()).decal_lifetime;
        const float fade = 0.25f * shown_for;
        a *= fade_factor(fade, enabled_at_ + shown_for - fade, now);
    }
    return a;
}

bool Billboard::shown() const {
    if (facing == BillboardFacing::ground && !on_ground_) return false;
    if (mark_time <= 0.f) return true;
    const float share = GraphicsSettings::preset_of(runtime()).decal_lifetime;
    return game_time_of(*this) - enabled_at_ < mark_time * share;
}

void Billboard::settle_on_ground() {
    on_ground_ = false;
    // From a little above, so a blast right on the floor still finds it. Moving bodies (the
    // grenade that went off, a thrown piece) are passed through: the mark lies on what stays.
    Vec3 from = object().position() + Vec3(0.f, 0.5f, 0.f);
    float left = kGroundReach + 0.5f;
    for (int tries = 0; tries < 4 && left > 0.f; ++tries) {
        // As the world was last brought up to date: a look must not move its bookkeeping.
        const RayHit hit = physics::raycast_as_placed(from, Vec3(0.f, -1.f, 0.f), left,
                                                      kDefaultRaycastLayers, TriggerHits::ignore);
        if (!hit) return;
        if (!hit.rigidbody && hit.normal.y > 0.5f) {
            on_ground_ = true;
            ground_point_ = hit.point;
            ground_normal_ = glm::normalize(hit.normal);
            return;
        }
        const float past = hit.distance + 0.01f;
        from.y -= past;
        left -= past;
    }
}

void Billboard::on_enable() {
    enabled_at_ = game_time_of(*this);
    if (facing == BillboardFacing::ground) settle_on_ground();
    if (random_roll) {
        // A hash of the time and place: different for each flash, the same on every replay.
        const Vec3 p = object().position();
        const float h = std::sin(enabled_at_ * 12.9898f + p.x * 78.233f + p.y * 37.719f +
                                 p.z * 11.131f) *
                        43758.5453f;
        roll_ = (h - std::floor(h)) * 2.f * kPi;
    }
}

void Billboard::describe(TypeBuilder<Billboard>& t) {
    t.field("colour", &Billboard::colour);
    t.field("texture", &Billboard::texture);
    t.field("size", &Billboard::size);
    t.field("additive", &Billboard::additive);
    t.field("fade_time", &Billboard::fade_time);
    t.field("facing", &Billboard::facing);
    t.field("mark_time", &Billboard::mark_time);
    t.field("random_roll", &Billboard::random_roll);
}

// ParticleBurst

void ParticleBurst::emit(Random& random) {
    particles_.clear();
    const Vec3 origin = object().position();
    const Quat rotation = object().rotation();
    // Uniform over the spherical cap: cos(theta) uniform between cos(spread) and 1.
    const float cos_spread = std::cos(std::clamp(spread, 0.f, 180.f) * kPi / 180.f);
    for (int32_t i = 0; i < count; ++i) {
        const float cos_theta = random.range(cos_spread, 1.f);
        const float sin_theta = std::sqrt(std::max(0.f, 1.f - cos_theta * cos_theta));
        const float phi = random.range(0.f, 2.f * kPi);
        const float speed = random.range(speed_min, speed_max);
        const Vec3 local(sin_theta * std::cos(phi), cos_theta, sin_theta * std::sin(phi));
        particles_.push_back({origin, rotation * local * speed, 0.f});
    }
    // Every particle is drawn from the generator whatever the quality, so the game's random
    // numbers, and with them the game, are the same at every quality; only fewer are shown.
    const float density = GraphicsSettings::preset_of(runtime()).effects_density;
    const auto shown = static_cast<size_t>(std::ceil(static_cast<float>(count) * density));
    if (shown < particles_.size()) particles_.resize(shown);
}

void ParticleBurst::simulate(float dt) {
    if (dt <= 0.f) return;
    const Vec3 pull = physics::gravity() * gravity_scale;
    const float kept = drag > 0.f ? std::exp(-drag * dt) : 1.f;
    for (Particle& p : particles_) {
        // Position moves by the velocity held over the step, then gravity and drag change
        // it, so with neither a particle travels exactly velocity x time.
        p.position += p.velocity * dt + 0.5f * pull * dt * dt;
        p.velocity = (p.velocity + pull * dt) * kept;
        p.age += dt;
    }
    std::erase_if(particles_, [&](const Particle& p) { return p.age >= lifetime; });
}

float ParticleBurst::life_share(const Particle& p) const {
    return lifetime > 0.f ? std::clamp(p.age / lifetime, 0.f, 1.f) : 1.f;
}

Vec4 ParticleBurst::colour_of(const Particle& p) const {
    Vec4 c = colour_start + (colour_end - colour_start) * life_share(p);
    if (fade_in > 0.f) c.a *= std::clamp(p.age / fade_in, 0.f, 1.f);
    return c;
}

float ParticleBurst::size_of(const Particle& p) const {
    return size * (1.f + (growth - 1.f) * life_share(p));
}

void ParticleBurst::on_enable() {
    emit(own_random ? runtime().effects_random() : runtime().random());
}

void ParticleBurst::update() { simulate(runtime().time().delta_time()); }

void ParticleBurst::describe(TypeBuilder<ParticleBurst>& t) {
    t.field("count", &ParticleBurst::count).range(0, kMaxParticlesPerBurst);
    t.field("speed_min", &ParticleBurst::speed_min);
    t.field("speed_max", &ParticleBurst::speed_max);
    t.field("spread", &ParticleBurst::spread);
    t.field("gravity_scale", &ParticleBurst::gravity_scale);
    t.field("size", &ParticleBurst::size);
    t.field("growth", &ParticleBurst::growth);
    t.field("drag", &ParticleBurst::drag);
    t.field("colour_start", &ParticleBurst::colour_start);
    t.field("colour_end", &ParticleBurst::colour_end);
    t.field("lifetime", &ParticleBurst::lifetime);
    t.field("fade_in", &ParticleBurst::fade_in);
    t.field("additive", &ParticleBurst::additive);
    t.field("texture", &ParticleBurst::texture);
    t.field("own_random", &ParticleBurst::own_random);
}

// Tracer

Vec3 Tracer::start_point() const { return object().position(); }

Vec3 Tracer::end_point() const { return object().position() + object().forward() * length; }

float Tracer::alpha() const {
    return colour.w * fade_factor(fade_time, enabled_at_, game_time_of(*this));
}

void Tracer::on_enable() { enabled_at_ = game_time_of(*this); }

void Tracer::describe(TypeBuilder<Tracer>& t) {
    t.field("length", &Tracer::length);
    t.field("width", &Tracer::width);
    t.field("colour", &Tracer::colour);
    t.field("fade_time", &Tracer::fade_time);
    t.field("additive", &Tracer::additive);
}

// Quads

namespace {

// Builds a quad of the given full size around its centre, with corners running lower left, lower
// right, upper right, upper left along the given axes. The quad points at the component's texture
// without owning it, so it must not outlive the component.
EffectQuad square(Vec3 centre, Vec3 right, Vec3 up, Vec2 size, Vec4 colour, bool additive,
                  const TextureRef* texture, Vec3 eye) {
    const Vec3 r = right * (0.5f * size.x), u = up * (0.5f * size.y);
    EffectQuad q{{centre - r - u, centre + r - u, centre + r + u, centre - r + u},
                 colour,
                 texture && !texture->empty() ? texture : nullptr,
                 additive,
                 glm::length(centre - eye)};
    return q;
}

struct Collector {
    Vec3 eye, right, up;
    std::vector<EffectQuad>& out;

    void add(const GameObject& obj) {
        if (!obj.active_in_hierarchy()) return;
        for (const Billboard* b : obj.get_components<Billboard>()) {
            if (!b->enabled() || !b->shown()) continue;
            const float a = b->alpha();
            if (a <= 0.f) continue;  // faded out: nothing to draw
            const Vec4 c(Vec3(b->colour), a);
            Vec3 centre = obj.position(), r = right, u = up;
            if (b->facing == BillboardFacing::forward) {
                r = obj.right();
                u = obj.up();
            } else if (b->facing == BillboardFacing::ground) {
                const Vec3 n = b->ground_normal();
                centre = b->ground_point();
                r = glm::normalize(glm::cross(n, std::abs(n.z) < 0.9f ? kForward : kRight));
                u = glm::cross(r, n);
            }
            if (b->roll() != 0.f) {
                const float cs = std::cos(b->roll()), sn = std::sin(b->roll());
                const Vec3 turned = r * cs + u * sn;
                u = u * cs - r * sn;
                r = turned;
            }
            out.push_back(square(centre, r, u, b->size, c, b->additive, &b->texture, eye));
            out.back().mark = b->facing != BillboardFacing::camera;
        }
        for (const ParticleBurst* pb : obj.get_components<ParticleBurst>()) {
            if (!pb->enabled()) continue;
            for (const Particle& p : pb->particles())
                out.push_back(square(p.position, right, up, Vec2(pb->size_of(p)), pb->colour_of(p),
                                     pb->additive, &pb->texture, eye));
        }
        for (const Tracer* t : obj.get_components<Tracer>()) {
            if (!t->enabled()) continue;
            const Vec3 a = t->start_point(), b = t->end_point();
            // Widen across the line as seen from the eye, so it never shows edge on.
            Vec3 side = glm::cross(b - a, 0.5f * (a + b) - eye);
            side = glm::length(side) > 1e-6f ? glm::normalize(side) : obj.right();
            side *= 0.5f * t->width;
            const Vec3 centre = 0.5f * (a + b);
            out.push_back({{a - side, a + side, b + side, b - side},
                           Vec4(Vec3(t->colour), t->alpha()),
                           nullptr,
                           t->additive,
                           glm::length(centre - eye)});
        }
        for (const GameObject* child : obj.children()) add(*child);
    }
};

}  // namespace

std::vector<EffectQuad> collect_effect_quads(const Runtime& rt, Vec3 eye, Vec3 right, Vec3 up) {
    std::vector<EffectQuad> quads;
    Collector c{eye, right, up, quads};
    for (const GameObject* root : rt.roots()) c.add(*root);
    std::stable_sort(quads.begin(), quads.end(), [](const EffectQuad& a, const EffectQuad& b) {
        if (a.mark != b.mark) return a.mark;
        if (a.additive != b.additive) return b.additive;
        return a.distance > b.distance;
    });
    return quads;
}

}  // namespace sp
