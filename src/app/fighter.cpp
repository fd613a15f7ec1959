#include "app/fighter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "actors/fps_controller.h"
#include "actors/look_control.h"
#include "combat/weapon.h"
#include "combat/zones.h"
#include "core/game_time.h"
#include "match/records.h"
#include "platform/camera.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"

namespace sp::app {

namespace {

constexpr float kTurnRate = 540.f;       // degrees per second at the most: a quick thumb
constexpr float kTurnShare = 0.5f;       // of the angle left, per frame: eases in, never overshoots
constexpr float kSnapAngle = 1.f;        // degrees; a smaller error is closed at once
constexpr float kHeadPreference = 2.f;   // metres a visible head may be farther than a body
constexpr float kSightSlack = 0.5f;      // metres a sight ray reaches past the zone's centre
constexpr float kCornerReach = 0.6f;     // metres: a path corner this close counts as reached
constexpr double kStuckCheck = 1.0;      // seconds between two looks at the walked distance
constexpr float kStuckDistance = 0.3f;   // metres; less in a check means stuck: jump
constexpr float kSteadyDegrees = 0.05f;  // a turn this small leaves the aim where it was
constexpr float kMaxDrift = 2.f;         // degrees per frame that recoil may turn the view
constexpr double kStallSeconds = 8.0;    // of shooting without a kill: time to close in
constexpr float kFinalShotRange = 30.f;  // metres the slow final shot surely flies
constexpr float kCloseRange = 10.f;      // metres: near enough to try again from

bool is_enemy_zone(const GameObject& g) {
    return g.compare_tag("Finish") || g.compare_tag("HitBox");
}

// Calls f(GameObject&) for each enemy hit zone, in the tags' own order; zones on their way
// out are left out.
template <class F>
void for_each_enemy_zone(const Runtime& rt, F&& f) {
    for (const char* tag : {"HitBox", "Finish"})
        rt.for_each_with_tag(tag, [&](GameObject& g) {
            if (!g.removal_pending()) f(g);
        });
}

// Calls f(Collider&) for each collider whose hits report `zone` (its own, and its children's
// when they move with its body): what the weapon's aim ray can find it by. Depth first, each
// object's own colliders before its children's.
template <class F>
void for_each_zone_collider(const GameObject& zone, const GameObject& obj, F&& f) {
    if (!obj.active_in_hierarchy()) return;
    for (const auto& component : obj.components())
        if (Collider* c = component_as<Collider>(component.get());
            c && c->enabled() && &c->hit_object() == &zone)
            f(*c);
    for (const GameObject* child : obj.children()) for_each_zone_collider(zone, *child, f);
}

// Where a ray from `from` along the unit `dir` enters the box, when it does within `reach`.
std::optional<float> box_entry(Vec3 from, Vec3 dir, float reach, Vec3 min, Vec3 max) {
    float in = 0.f, out = reach;
    for (int i = 0; i < 3; ++i) {
        if (dir[i] == 0.f) {
            if (from[i] < min[i] || from[i] > max[i]) return std::nullopt;
            continue;
        }
        const float a = (min[i] - from[i]) / dir[i], b = (max[i] - from[i]) / dir[i];
        in = std::max(in, std::min(a, b));
        out = std::min(out, std::max(a, b));
    }
    if (in > out) return std::nullopt;
    return in;
}

// The soldier a zone belongs to: head zones sit on the body zone.
const GameObject& soldier_of(const GameObject& zone) {
    const GameObject* g = &zone;
    while (g->parent() && is_enemy_zone(*g->parent())) g = g->parent();
    return *g;
}

Vec3 flat(Vec3 v) { return normalized_or_zero(Vec3(v.x, 0.f, v.z)); }

float wrap_degrees(float a) { return std::remainder(a, 360.f); }

}  // namespace

GameObject* find_player(const Runtime& rt) {
    return rt.find_with_tag_if(
        "Player", [](const GameObject& g) { return g.get_component<FpsC>() != nullptr; });
}

void Fighter::release(ScriptedInput& in) {
    in.set_axis("Horizontal", 0.f);
    in.set_axis("Vertical", 0.f);
    in.set_button("Jump", false);
    in.set_mouse_button(0, false);
    in.set_mouse_button(1, false);
}

void Fighter::reset() {
    clicked_ = false;
    unlocking_ = false;
    mesh_asked_ = false;
    aiming_ = false;
    turned_ = 0.f;
    aim_frame_ = UINT64_MAX;
    walk_check_at_ = -1;
    progress_at_ = -1;
}

void Fighter::act(ScriptedInput& in) {
    Camera* camera = Camera::main();
    GameObject* player = find_player(rt_);
    if (!camera || !player) {
        release(in);
        return;
    }
    in.set_button("Jump", false);
    turned_ = 0.f;
    const double now = rt_.time().time_exact();
    if (progress_at_ < 0 || match::kills() != kills_seen_) {
        kills_seen_ = match::kills();
        progress_at_ = now;
    }
    std::optional<Sighting> seen = nearest_visible(*camera);
    // For the final shot the player first walks into its reach.
    if (seen && match::enemies_left() <= 0 && seen->distance > kFinalShotRange) seen.reset();
    // A fight that kills nobody (out of the gun's reach, a gun that misses far off) is taken
    // closer.
    if (seen && now - progress_at_ > kStallSeconds) {
        if (seen->distance > kCloseRange)
            seen.reset();
        else
            progress_at_ = now;
    }
    if (seen) {
        in.set_axis("Horizontal", 0.f);
        in.set_axis("Vertical", 0.f);
        walk_check_at_ = -1;
        turn(in, *player, *camera, normalized_or_zero(seen->point - camera->object().position()),
             false);
    } else {
        walk(in, *player, *camera);
    }
    // The aim may rest on a zone whose centre is hidden: the centre ray decides.
    fire(in, *player);
}

// The zone colliders in the zones' own order (their tags' lists), each zone's depth first,
// as lines of sight from `eye`; the colliders whose hits report an enemy go to
// enemy_colliders_. Found among the live colliders: a walk down every zone would visit whole
// skeletons.
void Fighter::gather_sight_lines(Vec3 eye, float head_bonus) {
    zone_places_.clear();
    for_each_enemy_zone(rt_, [&](const GameObject& zone) {
        zone_places_.emplace_back(&zone, zone_places_.size());
    });
    std::sort(zone_places_.begin(), zone_places_.end());
    enemy_colliders_.clear();
    zone_colliders_.clear();
    for (const Collider* c : rt_.live<Collider>()) {
        const GameObject& hit = c->hit_object();
        if (!is_enemy_zone(hit)) continue;
        enemy_colliders_.push_back(c);
        const auto at = std::lower_bound(zone_places_.begin(), zone_places_.end(),
                                         std::pair<const GameObject*, size_t>(&hit, 0));
        if (at != zone_places_.end() && at->first == &hit)
            zone_colliders_.emplace_back(at->second, c);
    }
    std::stable_sort(zone_colliders_.begin(), zone_colliders_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // A zone of several colliders has them in the order of a walk down it.
    for (size_t i = 0; i < zone_colliders_.size();) {
        size_t end = i + 1;
        while (end < zone_colliders_.size() &&
               zone_colliders_[end].first == zone_colliders_[i].first)
            ++end;
        if (end - i > 1) {
            const GameObject& zone = zone_colliders_[i].second->hit_object();
            size_t k = i;
            for_each_zone_collider(zone, zone, [&](const Collider& c) {
                if (k < end) zone_colliders_[k++].second = &c;
            });
        }
        i = end;
    }
    lines_.clear();
    for (const auto& [place, c] : zone_colliders_) {
        const Vec3 centre = c->object().transform_point(c->center);
        const float d = glm::length(centre - eye);
        const float bonus = c->hit_object().get_component<HeadShot>() ? head_bonus : 0.f;
        if (d >= 1e-3f) lines_.push_back(SightLine{centre, d, lines_.size(), d - bonus});
    }
}

// Every enemy zone collider is a line of sight. A ray is cast along one only while its
// sighting could still beat the best so far (a hit on an enemy lies inside that enemy's
// bounds), which finds the sighting that casting along all of them in turn would: the least
// score, the earliest line among equals.
std::optional<Fighter::Sighting> Fighter::nearest_visible(const Camera& camera) {
    const Vec3 eye = camera.object().position();
    // Heads kill at once, but the final shot goes for the body: the gun freezes the zone it
    // aims at, and a head frozen on its own moves on with its soldier.
    const float head_bonus = match::enemies_left() > 0 ? kHeadPreference : -kHeadPreference;
    auto score = [head_bonus](const Sighting& s) {
        return s.distance - (s.head ? head_bonus : 0.f);
    };
    gather_sight_lines(eye, head_bonus);
    if (lines_.empty()) return std::nullopt;

    std::optional<Sighting> best;
    size_t best_order = 0;
    auto look = [&](const SightLine& line) {
        const RayHit hit = physics::raycast(eye, line.centre - eye, line.distance + kSightSlack);
        if (!hit || !is_enemy_zone(*hit.hit_object())) return;
        const Sighting s{line.centre, hit.distance,
                         hit.hit_object()->get_component<HeadShot>() != nullptr};
        if (!best || score(s) < score(*best) ||
            (score(s) == score(*best) && line.order < best_order)) {
            best = s;
            best_order = line.order;
        }
    };
    // The likeliest line first. Its ray also brings the physics world's placements up to
    // date, as the first ray of a frame always did, so the bounds read below are where the
    // other rays find the colliders.
    const auto first = std::min_element(
        lines_.begin(), lines_.end(),
        [](const auto& a, const auto& b) { return a.least_score < b.least_score; });
    look(*first);
    std::swap(*first, lines_.back());
    lines_.pop_back();

    bounds_.clear();
    for (const Collider* c : enemy_colliders_) {
        EnemyBounds b;
        c->world_bounds(b.min, b.max);
        b.bonus = c->hit_object().get_component<HeadShot>() ? head_bonus : 0.f;
        bounds_.push_back(b);
    }
    // The least score along each line: where it enters the nearest enemy's bounds, less what
    // a hit there takes off, and a margin for rounding. A line through no enemy's bounds sees
    // none.
    size_t kept = 0;
    for (SightLine& line : lines_) {
        const Vec3 dir = (line.centre - eye) / line.distance;
        std::optional<float> least;
        for (const EnemyBounds& b : bounds_)
            if (const std::optional<float> at =
                    box_entry(eye, dir, line.distance + kSightSlack, b.min, b.max)) {
                const float s = *at - b.bonus - (0.01f + 1e-4f * *at);
                if (!least || s < *least) least = s;
            }
        if (!least) continue;
        line.least_score = *least;
        lines_[kept++] = line;
    }
    lines_.resize(kept);
    std::sort(lines_.begin(), lines_.end(),
              [](const SightLine& a, const SightLine& b) { return a.least_score < b.least_score; });
    for (const SightLine& line : lines_) {
        if (best && line.least_score > score(*best)) break;
        look(line);
    }
    return best;
}

std::optional<Vec3> Fighter::nearest_enemy(Vec3 from) const {
    std::optional<Vec3> best;
    float best_d = 0.f;
    for_each_enemy_zone(rt_, [&](const GameObject& zone) {
        const Vec3 p = zone.position();
        const float d = glm::length(p - from);
        if (!best || d < best_d) {
            best = p;
            best_d = d;
        }
    });
    return best;
}

// Look movement is in pixels: degrees / sensitivity, the inverse of what LookControl does.
void Fighter::turn(ScriptedInput& in, const GameObject& player, const Camera& camera,
                   Vec3 direction, bool level_pitch) {
    const auto* look = player.get_component_in_children<LookControl>();
    if (!look || !(look->sensitivity > 0.f) || direction == Vec3(0.f)) return;
    const Vec3 f = camera.object().forward();
    const float yaw = turn_between(f, direction).x;
    const float up = (level_pitch ? 0.f : elevation_degrees(direction)) - elevation_degrees(f);
    const float dt =
        std::max(rt_.time().unscaled_delta_time(), static_cast<float>(GameTime::kFrameTime));
    const float cap = kTurnRate * dt;
    auto ease = [cap](float a) {
        return std::abs(a) < kSnapAngle ? a : std::clamp(a * kTurnShare, -cap, cap);
    };
    // Recoil turns the camera in the game's fixed step, before the look movement of the same
    // frame lands: what moved the view besides the last look is taken off the next one, so
    // the aim is on the target when the gun looks.
    float drift_yaw = 0.f, drift_up = 0.f;
    const float heading = to_degrees(std::atan2(f.x, f.z)), pitch_now = elevation_degrees(f);
    if (!level_pitch && aiming_) {
        drift_yaw =
            std::clamp(wrap_degrees(heading - aimed_heading_ - aimed_yaw_), -kMaxDrift, kMaxDrift);
        drift_up = std::clamp(pitch_now - aimed_elevation_ - aimed_up_, -kMaxDrift, kMaxDrift);
    }
    const float turn_yaw = ease(yaw) - drift_yaw, turn_up = ease(up) - drift_up;
    aiming_ = !level_pitch;
    aimed_heading_ = heading;
    aimed_elevation_ = pitch_now;
    aimed_yaw_ = turn_yaw;
    aimed_up_ = turn_up;
    turned_ = std::abs(turn_yaw) + std::abs(turn_up);
    const float degrees_per_pixel = look->zoomed_sensitivity();
    const float pixels_up = turn_up / degrees_per_pixel;
    in.add_look(Vec2(turn_yaw / degrees_per_pixel, look->invertY ? -pixels_up : pixels_up));
}

std::optional<Fighter::Aim> Fighter::aimed_enemy() const {
    const uint64_t frame = rt_.time().frame_count();
    if (aim_frame_ == frame) return aim_;
    aim_frame_ = frame;
    aim_.reset();
    const Camera* camera = Camera::main();
    if (!camera) return aim_;
    const Ray aim = camera->viewport_point_to_ray(Vec2(0.5f, 0.5f));
    const RayHit hit = physics::raycast(aim.origin, aim.direction, Weapon::kAimDistance);
    if (hit && is_enemy_zone(*hit.hit_object())) aim_ = Aim{hit.hit_object(), hit.distance};
    return aim_;
}

bool Fighter::final_shot_ready() const {
    if (!(turned_ < kSteadyDegrees)) return false;
    const std::optional<Aim> aim = aimed_enemy();
    return aim && aim->distance <= kFinalShotRange;
}

void Fighter::fire(ScriptedInput& in, const GameObject& player) {
    const Weapon* gun = player.get_component_in_children<Weapon>();
    // The last enemy is left to the final shot, which its own button fires.
    const std::optional<Aim> aim = gun && match::enemies_left() > 0 ? aimed_enemy() : std::nullopt;
    if (!aim) {
        clicked_ = false;
    } else if (gun->automatic) {
        clicked_ = true;
    } else {
        clicked_ = !clicked_;  // a single-shot gun fires on each press: tap
    }
    in.set_mouse_button(0, clicked_);
    // The lock is taken by the first enemy the gun faces and kept until this button drops
    // it: held on another soldier, it would steer every missile away from this one.
    const GameObject* locked = gun && gun->lockTarget ? gun->target.get() : nullptr;
    unlocking_ = aim && locked && &soldier_of(*locked) != &soldier_of(*aim->zone) && !unlocking_;
    in.set_mouse_button(1, unlocking_);
}

void Fighter::walk(ScriptedInput& in, const GameObject& player, const Camera& camera) {
    const Vec3 at = player.position();
    const std::optional<Vec3> enemy = nearest_enemy(at);
    Vec3 next = enemy.value_or(at);
    if (enemy) {
        if (NavigationWorld* nav = NavigationWorld::of(rt_)) {
            // The world builds its mesh for the enemies' agents; a level without any has
            // none yet, and a person knows the way all the same.
            if (!nav->has_mesh() && !mesh_asked_) {
                mesh_asked_ = true;
                nav->rebuild(rt_);
            }
            for (Vec3 corner : nav->find_path(at, *enemy)) {
                if (glm::length(Vec3(corner.x - at.x, 0.f, corner.z - at.z)) > kCornerReach) {
                    next = corner;
                    break;
                }
            }
        }
    }
    const Vec3 dir = flat(next - at);
    if (dir == Vec3(0.f)) {
        in.set_axis("Horizontal", 0.f);
        in.set_axis("Vertical", 0.f);
        walk_check_at_ = -1;
        return;
    }
    turn(in, player, camera, dir, true);
    // The joystick is relative to the player's heading.
    float h = glm::dot(dir, flat(player.right()));
    float v = glm::dot(dir, flat(player.forward()));
    const float biggest = std::max(std::abs(h), std::abs(v));
    if (biggest > 0.f) {
        h /= biggest;
        v /= biggest;
    }
    in.set_axis("Horizontal", h);
    in.set_axis("Vertical", v);

    const double now = rt_.time().time_exact();
    if (walk_check_at_ < 0 || now - walk_check_at_ >= kStuckCheck) {
        const bool stuck =
            walk_check_at_ >= 0 && glm::length(Vec3(at.x - walk_check_from_.x, 0.f,
                                                    at.z - walk_check_from_.z)) < kStuckDistance;
        in.set_button("Jump", stuck);
        walk_check_from_ = at;
        walk_check_at_ = now;
    }
}

}  // namespace sp::app
