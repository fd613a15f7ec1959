// The soldiers by side, and a grid of the spots they hold and the places they stand.

#include "ai/soldier_roster.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_internal.h"
#include "core/runtime.h"

namespace sp::ai {

namespace {

// Grid squares, in metres: wider than the radii soldiers ask about, so a question looks at a
// few squares.
constexpr float kSquare = 2.f;

int64_t square_of(double v) {
    constexpr double kMost = 1e15;  // far beyond any level; keeps the index in range
    return static_cast<int64_t>(std::floor(std::clamp(v / kSquare, -kMost, kMost)));
}

bool finite_flat(Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.z); }

}  // namespace

SoldierRoster& SoldierRoster::of(Runtime& rt) {
    SoldierRoster& r = service_of<SoldierRoster>(rt);
    r.rt_ = &rt;
    return r;
}

void SoldierRoster::soldiers_changed(Runtime& rt) {
    if (SoldierRoster* r = rt.service<SoldierRoster>()) ++r->changes_;
}

void SoldierRoster::scene_unloading(Runtime&) {
    enemies_.clear();
    allies_.clear();
    everyone_.clear();
    spots_ = bodies_ = Grid{};
    sides_seen_ = spots_seen_ = bodies_seen_ = Seen{};
}

bool SoldierRoster::stale(const Seen& seen, bool placements) const {
    return seen.frame != rt_->frame_count() || seen.time != rt_->time().time_exact() ||
           seen.changes != changes_ || (placements && seen.placements != rt_->placement_epoch());
}

void SoldierRoster::note(Seen& seen) const {
    seen.frame = rt_->frame_count();
    seen.time = rt_->time().time_exact();
    seen.changes = changes_;
    seen.placements = rt_->placement_epoch();
}

void SoldierRoster::list_sides() {
    if (!stale(sides_seen_, false)) return;
    note(sides_seen_);
    enemies_.clear();
    allies_.clear();
    everyone_.clear();
    for (SoldierBehaviour* s : rt_->active<SoldierBehaviour>()) {
        (s->side == Side::enemy ? enemies_ : allies_).push_back(s);
        everyone_.emplace_back(s, &s->object());
    }
}

const std::vector<SoldierBehaviour*>& SoldierRoster::opponents_of(Side side) {
    list_sides();
    return side == Side::enemy ? allies_ : enemies_;
}

uint32_t SoldierRoster::bucket(int64_t x, int64_t z) {
    static_assert(kBuckets == 1024, "the hash keeps its top ten bits");
    const uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^
                       static_cast<uint64_t>(z) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<uint32_t>(h >> 54);
}

uint32_t SoldierRoster::bucket_of(Vec3 p) { return bucket(square_of(p.x), square_of(p.z)); }

void SoldierRoster::Grid::sort() {
    bucketed = marks.size() >= kFewMarks;
    if (!bucketed) return;
    starts.fill(0);
    for (const Mark& m : marks) ++starts[m.bucket + 1];
    for (size_t b = 0; b < kBuckets; ++b) starts[b + 1] += starts[b];
    sorted.resize(marks.size());
    std::array<uint32_t, kBuckets + 1> next = starts;
    for (const Mark& m : marks) sorted[next[m.bucket]++] = m;
}

template <class Taken>
bool SoldierRoster::Grid::any_near(Vec3 spot, float radius, Taken&& taken) const {
    if (!bucketed) return std::any_of(marks.begin(), marks.end(), taken);
    // The squares the radius reaches, with a margin for the rounding of the distances.
    const auto span = [&](float v, int64_t& lo, int64_t& hi) {
        const double reach = radius * 1.001 + 1e-3 + std::abs(static_cast<double>(v)) * 1e-6;
        lo = square_of(v - reach);
        hi = square_of(v + reach);
    };
    int64_t x0, x1, z0, z1;
    span(spot.x, x0, x1);
    span(spot.z, z0, z1);
    if (static_cast<double>(x1 - x0 + 1) * static_cast<double>(z1 - z0 + 1) >
        static_cast<double>(kBuckets))
        return std::any_of(marks.begin(), marks.end(), taken);
    for (int64_t x = x0; x <= x1; ++x)
        for (int64_t z = z0; z <= z1; ++z) {
            const uint32_t b = bucket(x, z);
            for (uint32_t i = starts[b]; i < starts[b + 1]; ++i)
                if (taken(sorted[i])) return true;
        }
    return false;
}

// Marks that are not finite can be near nothing: they are left out.
void SoldierRoster::mark_spots() {
    list_sides();
    if (!stale(spots_seen_, false)) return;
    note(spots_seen_);
    spots_.marks.clear();
    for (const auto& [s, o] : everyone_)
        if (const auto& c = s->cover(); c && finite_flat(c->position))
            spots_.marks.push_back({c->position.x, c->position.z, s, bucket_of(c->position)});
    spots_.sort();
}

void SoldierRoster::mark_bodies() {
    list_sides();
    if (!stale(bodies_seen_, true)) return;
    note(bodies_seen_);
    bodies_.marks.clear();
    for (const auto& [s, o] : everyone_)
        if (const Vec3 p = o->position(); finite_flat(p))
            bodies_.marks.push_back({p.x, p.z, s, bucket_of(p)});
    bodies_.sort();
}

bool SoldierRoster::spot_taken(Vec3 spot, const SoldierBehaviour* self, float radius) {
    // Nothing is nearer than no distance, or than a spot that is not finite.
    if (!(radius > 0.f) || !finite_flat(spot)) return false;
    mark_spots();
    mark_bodies();
    auto within = [&](float r) {
        return [&, r](const Mark& m) {
            if (m.soldier == self || !m.soldier->object().active_in_hierarchy()) return false;
            return flat_distance(Vec3(m.x, 0.f, m.z), spot) < r;
        };
    };
    return spots_.any_near(spot, radius, within(radius)) ||
           bodies_.any_near(spot, radius * 0.6f, within(radius * 0.6f));
}

}  // namespace sp::ai
