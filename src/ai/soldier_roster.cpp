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

void SoldierRoster::scene_unloading(Runtime&) {
    enemies_.clear();
    allies_.clear();
    marks_.clear();
    sorted_.clear();
    starts_.fill(0);
    sides_seen_ = grid_seen_ = Seen{};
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
    for (SoldierBehaviour* s : rt_->active<SoldierBehaviour>())
        (s->side == Side::enemy ? enemies_ : allies_).push_back(s);
}

const std::vector<SoldierBehaviour*>& SoldierRoster::opponents_of(Side side) {
    list_sides();
    return side == Side::enemy ? allies_ : enemies_;
}

size_t SoldierRoster::bucket(int64_t x, int64_t z) {
    const uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^
                       static_cast<uint64_t>(z) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<size_t>(h >> 54) & (kBuckets - 1);
}

void SoldierRoster::fill_grid() {
    list_sides();
    if (!stale(grid_seen_, true)) return;
    note(grid_seen_);
    // Marks that are not finite can be near nothing: they are left out.
    marks_.clear();
    for (const std::vector<SoldierBehaviour*>* side : {&enemies_, &allies_})
        for (const SoldierBehaviour* s : *side) {
            if (const auto& c = s->cover(); c && finite_flat(c->position))
                marks_.push_back({c->position.x, c->position.z, s, false});
            if (const Vec3 p = s->object().position(); finite_flat(p))
                marks_.push_back({p.x, p.z, s, true});
        }
    starts_.fill(0);
    for (const Mark& m : marks_) ++starts_[bucket(square_of(m.x), square_of(m.z)) + 1];
    for (size_t b = 0; b < kBuckets; ++b) starts_[b + 1] += starts_[b];
    sorted_.resize(marks_.size());
    std::array<uint32_t, kBuckets + 1> next = starts_;
    for (const Mark& m : marks_) sorted_[next[bucket(square_of(m.x), square_of(m.z))]++] = m;
}

bool SoldierRoster::spot_taken(Vec3 spot, const SoldierBehaviour* self, float radius) {
    // Nothing is nearer than no distance, or than a spot that is not finite.
    if (!(radius > 0.f) || !finite_flat(spot)) return false;
    fill_grid();
    const float body = radius * 0.6f;
    auto taken = [&](const Mark& m) {
        if (m.soldier == self || !m.soldier->object().active_in_hierarchy()) return false;
        const float dx = m.x - spot.x, dz = m.z - spot.z;
        return std::sqrt(dx * dx + dz * dz) < (m.body ? body : radius);
    };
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
        return std::any_of(marks_.begin(), marks_.end(), taken);
    for (int64_t x = x0; x <= x1; ++x)
        for (int64_t z = z0; z <= z1; ++z) {
            const size_t b = bucket(x, z);
            for (uint32_t i = starts_[b]; i < starts_[b + 1]; ++i)
                if (taken(sorted_[i])) return true;
        }
    return false;
}

}  // namespace sp::ai
