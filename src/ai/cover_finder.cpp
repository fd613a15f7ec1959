// Cover: spots beside the faces of placed boxes, chosen against one threat.

#include <algorithm>
#include <cmath>

#include "ai/ai_internal.h"
#include "ai/cover_finder.h"
#include "ai/squad.h"
#include "core/runtime.h"
#include "platform/nav/navigation.h"

namespace sp {

using ai::flat_distance;
using ai::flat;

namespace {

// The candidates are rebuilt once the soldier has moved this share of the search radius.
constexpr float kRebuildShare = 0.35f;
// Spots that hide and show the threat weighed in one search (nearest first), and the most
// rays one search casts to find them.
constexpr int kWeighed = 6;
constexpr int kMaxRays = 60;
// Score: metres of walking count once, metres off the preferred range this much.
constexpr float kRangeWeight = 0.15f;
// Two soldiers keep their spots this far apart.
constexpr float kSpotSpacing = 1.2f;
// Spots along a face are `spacing` apart; closer ones would only multiply the candidates a
// search weighs (and the memory they take), farther ones leave every face one spot.
constexpr float kMinSpotSpacing = 0.1f;
constexpr float kMaxSpotSpacing = 100.f;

}  // namespace

std::vector<CoverSpot> CoverFinder::candidate_spots() {
    refresh_candidates();
    std::vector<CoverSpot> out;
    out.reserve(candidates_.size());
    for (const CoverCandidate& c : candidates_) out.push_back(c.spot);
    return out;
}

void CoverFinder::refresh_candidates() {
    const Vec3 here = object().position();
    NavigationWorld* nav = NavigationWorld::of(runtime());
    const int mesh = nav ? nav->builds() : -1;
    if (!built_ || mesh != built_for_mesh_ ||
        flat_distance(here, built_at_) > search_radius * kRebuildShare)
        rebuild(here);
}

void CoverFinder::rebuild(Vec3 around) {
    candidates_.clear();
    built_ = true;
    built_at_ = around;
    NavigationWorld* nav = NavigationWorld::of(runtime());
    built_for_mesh_ = nav ? nav->builds() : -1;
    if (!nav || !nav->has_mesh()) return;
    const SoldierBehaviour* self = object().get_component<SoldierBehaviour>();
    const CoverLayout layout{offset, spacing, cover_height, peek_step,
                             self ? self->eye_height : 1.6f};
    CoverTable& table = CoverTable::of(runtime());
    const float reach = search_radius + std::max(spacing, 1.f);
    physics::overlap_sphere(around, reach, kDefaultRaycastLayers, TriggerHits::ignore, nearby_);
    for (Collider* c : nearby_) {
        const auto* box = ai::seen_as<BoxCollider>(*c);
        if (box && ai::is_placed_solid(*box)) table.append_beside(*box, layout, *nav, candidates_);
    }
}

bool CoverFinder::hides(Vec3 spot, Vec3 threat_eye) const {
    const Vec3 head = spot + kUp * cover_height;
    const Vec3 d = head - threat_eye;
    const float len = glm::length(d);
    if (len < 1e-3f) return false;
    RayHit hit = ai::cast_through(threat_eye, d, len, TriggerHits::ignore, [](const RayHit& h) {
        return !ai::is_placed_solid(*h.collider);
    });
    return hit && hit.distance < len - 0.1f;
}

std::optional<CoverSpot> CoverFinder::find(const GameObject& threat, Vec3 threat_eye,
                                           Vec3 threat_chest, std::optional<Vec3> avoid,
                                           float max_walk) {
    if (!active_and_enabled()) return std::nullopt;
    const double now = runtime().time().time_exact();
    const bool same_avoid = avoid.has_value() == last_avoid_.has_value() &&
                            (!avoid || flat_distance(*avoid, *last_avoid_) < 0.5f);
    if (now - last_search_ < refresh_interval && same_avoid && max_walk == last_max_walk_ &&
        glm::length(threat_eye - last_threat_) < 1.f)
        return last_result_;
    last_search_ = now;
    last_threat_ = threat_eye;
    last_avoid_ = avoid;
    last_max_walk_ = max_walk;
    ++searches_;
    refresh_candidates();

    GameObject& me = object();
    const SoldierBehaviour* self = me.get_component<SoldierBehaviour>();
    const float stand = self ? self->eye_height : 1.6f;
    const float range = self ? self->sight_range : 40.f;
    const float preferred = std::clamp(range * 0.5f, 12.f, 25.f);
    const Vec3 here = me.position();
    const SquadFollower* follower = me.get_component<SquadFollower>();
    const GameObject* leader = follower && follower->leader ? &follower->leader->object() : nullptr;

    std::vector<Walk>& order = order_;
    order.clear();
    for (size_t i = 0; i < candidates_.size(); ++i)
        order.push_back({glm::length(candidates_[i].spot.position - here), i});
    std::sort(order.begin(), order.end(),
              [](const Walk& a, const Walk& b) { return a.distance < b.distance; });

    std::optional<CoverSpot> best;
    int weighed = 0, rays = 0;
    for (const Walk& w : order) {
        if (weighed >= kWeighed || rays >= kMaxRays) break;
        const CoverCandidate& c = candidates_[w.index];
        const Vec3 p = c.spot.position;
        // Sorted by distance: nothing farther can be walked to either.
        if (w.distance > max_walk) break;
        const float to_threat = flat_distance(p, threat_eye);
        if (to_threat < min_threat_distance || to_threat > range * 0.95f) continue;
        if (avoid && flat_distance(p, *avoid) < 1.5f) continue;
        // The face must turn away from the threat for the box to stand between.
        if (glm::dot(c.spot.normal, flat(threat_eye - p)) > 0.f) continue;
        if (ai::spot_taken(p, self, kSpotSpacing)) continue;
        ++rays;
        if (!hides(p, threat_eye)) continue;
        CoverSpot spot = c.spot;
        for (int s = 0; s < c.step_count && !spot.can_peek; ++s) {
            // A side-step into a squad mate's place is no peek.
            if (c.steps[s] != p && ai::spot_taken(c.steps[s], self, kSpotSpacing * 0.7f)) continue;
            ++rays;
            if (ai::can_see(c.steps[s] + kUp * stand, threat, threat_chest, range, &me)) {
                spot.can_peek = true;
                spot.peek = c.steps[s];
            }
        }
        // Cover to fight from: a spot that never shows the threat only pins the soldier down.
        if (!spot.can_peek) continue;
        ++weighed;
        spot.score = w.distance + kRangeWeight * std::abs(to_threat - preferred);
        if (leader && follower)
            spot.score += std::max(
                0.f, flat_distance(p, leader->position()) - 2.f * follower->follow_distance);
        if (!best || spot.score < best->score) best = spot;
    }
    last_result_ = best;
    return best;
}

void CoverFinder::describe(TypeBuilder<CoverFinder>& t) {
    t.field("search_radius", &CoverFinder::search_radius);
    t.field("offset", &CoverFinder::offset);
    t.field("spacing", &CoverFinder::spacing).range(kMinSpotSpacing, kMaxSpotSpacing);
    t.field("cover_height", &CoverFinder::cover_height);
    t.field("peek_step", &CoverFinder::peek_step);
    t.field("min_threat_distance", &CoverFinder::min_threat_distance);
    t.field("refresh_interval", &CoverFinder::refresh_interval);
}

}  // namespace sp
