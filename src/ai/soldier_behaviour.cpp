// The soldier's behaviour: what it sees, and a small state machine of what it does about it.

#include <algorithm>
#include <cmath>

#include "ai/ai_internal.h"
#include "ai/cover_finder.h"
#include "ai/soldier_behaviour.h"
#include "ai/soldier_gun.h"
#include "ai/soldier_roster.h"
#include "ai/squad.h"
#include "core/runtime.h"
#include "platform/nav/navigation.h"

namespace sp {

using ai::flat_distance;

namespace {

// Looking around costs rays, so it happens ten times a second, not every step.
constexpr double kPerceptionInterval = 0.1;
// At most this many rays per look when picking among several targets.
constexpr int kMaxSightRays = 4;
// A visible target nearer than this share of the current one's distance takes over.
constexpr float kSwitchShare = 0.6f;
// Degrees per second a soldier turns.
constexpr float kTurnSpeed = 420.f;
// Unseen this long: the target is looked for where it was last seen (in cover, in the open).
constexpr double kLoseInCover = 5.0;
constexpr double kLoseInOpen = 2.5;
// Looking around at the last known position before giving up.
constexpr double kLookAround = 4.0;
// A cover spot is left after this long, or earlier after a few bursts.
constexpr double kStayInCover = 25.0;
// A soldier that has shot from one spot for a while moves to another this close.
constexpr float kRepositionReach = 8.f;
// Peeks in a row that found nothing to shoot at before the soldier looks for a better spot.
constexpr int kBlindPeeks = 2;
// A peek that has not reached its spot by then shoots from where it is.
constexpr double kPeekTimeout = 1.5;
// Unseen this long during a burst: back into cover.
constexpr double kBurstLost = 0.8;
// The open fight looks for cover again this often.
constexpr double kCoverRetry = 3.0;
// Cover is checked for flanking this often while hiding.
constexpr double kFlankCheck = 0.3;
// Grenades go to targets hidden for a while but seen lately, within throwing range.
constexpr double kGrenadeHiddenFor = 2.0;
constexpr double kGrenadeSeenWithin = 12.0;
constexpr float kGrenadeMinRange = 5.f;
constexpr float kGrenadeMaxRange = 25.f;
// Strafing in the open: sideways by up to this, keeping between these distances.
constexpr float kStrafeWidth = 3.f;
constexpr float kTooClose = 8.f;
constexpr float kTooFar = 25.f;
// Aiming while walking is this much worse.
constexpr float kMovingAimPenalty = 1.6f;
// Arrived: within this of a walk's end.
constexpr float kArrived = 0.45f;
// Nearer than this to the player, an ally makes way: back to its post, which is farther (so it
// stops there), instead of standing where the player wants to walk.
constexpr float kMakeWay = 2.5f;

}  // namespace

// The switch has no default, so a compiler that checks enum switches can report a state added
// without a name. The "?" covers values outside the enum.
const char* to_string(SoldierState s) {
    switch (s) {
        case SoldierState::idle:
            return "idle";
        case SoldierState::alert:
            return "alert";
        case SoldierState::take_cover:
            return "take_cover";
        case SoldierState::in_cover:
            return "in_cover";
        case SoldierState::open_fight:
            return "open_fight";
        case SoldierState::search:
            return "search";
    }
    return "?";
}

namespace ai {

bool spot_taken(Vec3 spot, const SoldierBehaviour* self, float radius) {
    // Frozen soldiers still hold their spots: disabled ones count too.
    return SoldierRoster::of(*Runtime::current()).spot_taken(spot, self, radius);
}

}  // namespace ai

// ---- parts and points --------------------------------------------------------------------

void SoldierBehaviour::find_parts() const {
    // The lookup runs once, on first use, and the flag is set even if a part is missing. A missing
    // part therefore stays null, callers have to test for it, and a part added afterwards is not
    // picked up.
    if (parts_found_) return;
    parts_found_ = true;
    agent_ = object().get_component<NavAgent>();
    finder_ = object().get_component_in_children<CoverFinder>(true);
    gun_ = object().get_component_in_children<SoldierGun>(true);
}

NavAgent* SoldierBehaviour::agent() const {
    find_parts();
    return agent_;
}
CoverFinder* SoldierBehaviour::finder() const {
    find_parts();
    return finder_;
}
SoldierGun* SoldierBehaviour::gun() const {
    find_parts();
    return gun_;
}

// Crouching lowers the eye to 0.62 of its height: with eye_height 1.7 it sits about 1.05 above the
// feet. What the soldier can see thus depends on its stance.
Vec3 SoldierBehaviour::eye() const {
    const float h = crouched() ? eye_height * 0.62f : eye_height;
    return object().position() + kUp * h;
}

// Uses the same stance test as eye, with chest shares in place of eye shares, so the point drops
// when the soldier crouches.
Vec3 SoldierBehaviour::aim_point() const {
    return object().position() +
           kUp * (eye_height * (crouched() ? ai::kCrouchedChestShare : ai::kChestShare));
}

// With a target this is its eye where it stands now, even while unseen; last_known_ serves only
// when there is no target.
Vec3 SoldierBehaviour::threat_eye() const {
    GameObject* t = target_.get();
    if (!t) return last_known_ + kUp * eye_height;
    ai::TargetPoints p = ai::points_of(*t);
    return p.eye;
}

void SoldierBehaviour::set_cover(const std::optional<CoverSpot>& spot) {
    // The others' questions about taken spots are answered from where the spots were.
    if (spot.has_value() != cover_.has_value() || (spot && spot->position != cover_->position))
        ai::SoldierRoster::soldiers_changed(runtime());
    cover_ = spot;
}

// Distance is measured flat with a separate height limit of 1.5, so a point on the floor above
// does not count as reached by standing under it.
bool SoldierBehaviour::close_to(Vec3 p, float d) const {
    const Vec3 here = object().position();
    return flat_distance(here, p) <= d && std::abs(here.y - p.y) < 1.5f;
}

// ---- life cycle --------------------------------------------------------------------------

void SoldierBehaviour::on_enable() {
    ai::SoldierRoster::soldiers_changed(runtime());
    if (NavAgent* a = agent()) a->speed = move_speed;
}

void SoldierBehaviour::on_disable() {
    ai::SoldierRoster::soldiers_changed(runtime());
    // Switched off (frozen): the soldier stops where it stands.
    if (NavAgent* a = agent(); a && a->active_and_enabled()) a->stop();
    walking_ = false;
}

void SoldierBehaviour::start() {
    const double now = runtime().time().time_exact();
    Random& r = runtime().random();
    state_since_ = phase_since_ = now;
    // A random offset within one interval keeps soldiers that start together from casting their
    // rays on the same step.
    next_perception_ = now + r.range(0.f, static_cast<float>(kPerceptionInterval));
    // The first grenade may come early: with an interval of 20 the wait is 6 to 20 seconds.
    next_grenade_ = now + grenade_interval * r.range(0.3f, 1.f);
    if (NavAgent* a = agent()) a->speed = move_speed;
    // Has to come after the clocks above are set, since alert_to can enter the alert state. A
    // hunting enemy thus knows the player's position from the start without having seen the
    // player.
    if (hunt && side == Side::enemy)
        if (GameObject* player = runtime().find_with_tag("Player");
            player && player->active_in_hierarchy())
            alert_to(*player);
}

void SoldierBehaviour::enter(SoldierState s) {
    const double now = runtime().time().time_exact();
    Random& r = runtime().random();
    state_ = s;
    state_since_ = phase_since_ = now;
    phase_ = CoverPhase::hide;
    switch (s) {
        case SoldierState::idle:
            set_cover(std::nullopt);
            hold();
            break;
        case SoldierState::alert:
            hold();
            timer_ = now + reaction_time * r.range(0.8f, 1.25f);
            break;
        case SoldierState::take_cover:
            if (cover_) {
                walk_to(cover_->position);
                const float walk = flat_distance(object().position(), cover_->position);
                timer_ = now + 3.0 + 2.0 * walk / std::max(0.5f, move_speed);
            }
            break;
        case SoldierState::in_cover:
            // The first hide is short: the soldier has just arrived and wants to shoot.
            timer_ = now + burst_pause * r.range(0.3f, 0.7f);
            bursts_here_ = 0;
            bursts_before_move_ = r.range(4, 9);
            blind_peeks_ = 0;
            break;
        case SoldierState::open_fight:
            set_cover(std::nullopt);
            shots_left_ = burst_length;
            next_shot_ = now + 0.2;
            next_cover_try_ = now + kCoverRetry;
            timer_ = now;
            break;
        case SoldierState::search:
            set_cover(std::nullopt);
            walk_to(last_known_);
            timer_ = 0;
            break;
    }
}

void SoldierBehaviour::fixed_update() {
    const double now = runtime().time().time_exact();
    // Looking comes before the state tick, so the state acts on what was just seen. In the steps
    // between looks, target_visible_ and last_known_ keep their last values.
    if (now >= next_perception_) {
        perceive(now);
        next_perception_ = now + kPerceptionInterval;
    }
    switch (state_) {
        case SoldierState::idle:
            tick_idle();
            break;
        case SoldierState::alert:
            tick_alert(now);
            break;
        case SoldierState::take_cover:
            tick_take_cover(now);
            break;
        case SoldierState::in_cover:
            tick_in_cover(now);
            break;
        case SoldierState::open_fight:
            tick_open_fight(now);
            break;
        case SoldierState::search:
            tick_search(now);
            break;
    }

    // Where to turn; the turning itself is done once a frame, in update.
    looking_ = false;
    const bool engaged = state_ != SoldierState::idle && state_ != SoldierState::search;
    // Facing the target comes before facing the way of the walk, so an engaged soldier runs to
    // cover or strafes sideways with its front to the threat. Idle and searching soldiers look
    // where they walk.
    if (engaged && target_) {
        look_at_ = target_visible_ ? ai::points_of(*target_).chest : last_known_;
        looking_ = true;
    } else if (NavAgent* a = agent(); a && walking_) {
        const Vec3 v = a->velocity();
        // Squared speed: below 0.2 the direction is too unsteady to turn by.
        if (v.x * v.x + v.z * v.z > 0.04f) {
            look_at_ = object().position() + v;
            looking_ = true;
        }
    }
}

void SoldierBehaviour::update() {
    const float dt = runtime().time().delta_time();
    if (looking_) {
        face(look_at_, dt);
    } else if (state_ == SoldierState::search && timer_ != 0) {
        // Looking around where the target was last seen.
        object().rotate_world(angle_axis(kTurnSpeed * 0.25f * dt, kUp));
    }
}

// ---- seeing ------------------------------------------------------------------------------

void SoldierBehaviour::perceive(double now) {
    // A failed look can still leave a target, which is then remembered with its old position and
    // time. The squad is asked only when there is no target at all, so a mate's report doesn't
    // replace the soldier's own memory.
    if (choose_target()) {
        last_seen_ = now;
        last_known_ = target_->position();
    } else if (!target_) {
        share_with_squad();
    }
}

bool SoldierBehaviour::choose_target() {
    Runtime& rt = runtime();
    GameObject& me = object();
    const Vec3 here = me.position(), eye_at = eye();

    // A target is gone once removed, hidden from play or (a soldier) out of the fight.
    auto in_play = [](const GameObject* g) {
        if (!g || !g->active_in_hierarchy() || g->removal_pending()) return false;
        const auto* s = g->get_component<SoldierBehaviour>();
        return !s || s->active_and_enabled();
    };
    if (!in_play(target_.get())) target_ = nullptr;

    std::vector<TargetOption>& options = target_options_;
    options.clear();
    if (side == Side::enemy) {
        if (GameObject* player = rt.find_with_tag("Player"); in_play(player))
            options.push_back({glm::length(player->position() - here), player});
    }
    for (SoldierBehaviour* s : ai::SoldierRoster::of(rt).opponents_of(side)) {
        if (s == this || s->side == side) continue;
        GameObject& g = s->object();
        if (!in_play(&g)) continue;
        const float d = glm::length(g.position() - here);
        if (d <= sight_range) options.push_back({d, &g});
    }
    std::sort(options.begin(), options.end(),
              [](const TargetOption& a, const TargetOption& b) { return a.distance < b.distance; });

    GameObject* current = target_.get();
    auto visible = [&](GameObject& g) {
        return ai::can_see(eye_at, g, ai::points_of(g).chest, sight_range, &me);
    };
    const bool current_visible = current && visible(*current);
    const float current_distance = current ? glm::length(current->position() - here) : 0.f;

    GameObject* best = nullptr;
    int rays = 0;
    for (const TargetOption& o : options) {
        if (o.distance > sight_range || rays >= kMaxSightRays) break;
        if (current_visible && o.distance >= current_distance * kSwitchShare) break;
        if (o.object == current) continue;
        ++rays;
        if (visible(*o.object)) {
            best = o.object;
            break;
        }
    }
    if (best) {
        target_ = best;
    } else if (!current_visible) {
        target_visible_ = false;
        return false;
    }
    target_visible_ = true;
    return true;
}

void SoldierBehaviour::share_with_squad() {
    auto adopt = [&](const GameObject& mate) {
        const auto* b = mate.get_component<SoldierBehaviour>();
        if (!b || b == this || !b->active_and_enabled() || !b->target_ || b->side != side)
            return false;
        target_ = b->target_;
        last_known_ = b->last_known_;
        last_seen_ = b->last_seen_;
        target_visible_ = false;
        return true;
    };
    if (auto* f = get_component<SquadFollower>(); f && f->leader)
        if (adopt(f->leader->object())) return;
    if (auto* l = get_component<SquadLeader>())
        l->any_member([&](const SquadFollower* f) { return adopt(f->object()); });
}

// A target in sight is not given up for a noise or a hit from elsewhere. Otherwise the source
// becomes the target and counts as seen now, which restarts the limits on how long it may stay
// unseen. Idle and searching soldiers go to alert; the other states carry on with the new target.
void SoldierBehaviour::alert_to(const GameObject& source) {
    if (!active_and_enabled()) return;
    const GameObject& who = ai::soldier_of(source);
    if (target_ && target_visible_) return;
    target_ = who.ref();
    last_known_ = who.position();
    last_seen_ = runtime().time().time_exact();
    if (state_ == SoldierState::idle || state_ == SoldierState::search) enter(SoldierState::alert);
}

void SoldierBehaviour::flinch() {
    if (!active_and_enabled()) return;
    const double now = runtime().time().time_exact();
    switch (state_) {
        case SoldierState::in_cover:
            // Breaks off a peek or burst and runs back. It counts as a burst, so repeated hits
            // bring the change of spot nearer. A soldier already hiding keeps its timer, so being
            // hit doesn't prolong the hide.
            if (phase_ != CoverPhase::hide && cover_) {
                phase_ = CoverPhase::hide;
                phase_since_ = now;
                walk_to(cover_->position);
                timer_ = now + burst_pause;
                ++bursts_here_;
            }
            break;
        case SoldierState::open_fight:
            // Makes the next tick look for cover at once instead of waiting out kCoverRetry.
            next_cover_try_ = now;
            break;
        case SoldierState::idle:
        case SoldierState::search:
            next_perception_ = now;
            break;
        default:
            break;
    }
}

// ---- states ------------------------------------------------------------------------------

std::optional<SoldierBehaviour::Keep> SoldierBehaviour::keep_with() const {
    if (const auto* f = get_component<SquadFollower>()) {
        if (std::optional<Vec3> post = f->post())
            return Keep{*post, f->leader->object().position(), f->follow_distance, 0.f};
    }
    if (const auto* e = get_component<Escort>(); e && e->enabled()) {
        if (std::optional<Vec3> post = e->post())
            return Keep{*post, e->escorted()->position(), e->follow_distance, kMakeWay};
    }
    return std::nullopt;
}

void SoldierBehaviour::tick_idle() {
    if (target_) {
        enter(SoldierState::alert);
        return;
    }
    const std::optional<Keep> keep = keep_with();
    if (!keep) return;
    if (walking_) {
        // Re-aimed only once the one kept with has moved on a little.
        if (flat_distance(walk_target_, keep->post) > 1.5f)
            walk_to(keep->post);
        else if (close_to(walk_target_, kArrived))
            hold();
    } else if (const float apart = flat_distance(object().position(), keep->with);
               apart > keep->distance || apart < keep->make_way) {
        walk_to(keep->post);
    }
}

void SoldierBehaviour::tick_alert(double now) {
    if (!target_) {
        enter(SoldierState::idle);
        return;
    }
    if (now >= timer_) seek_cover_or_fight(now);
}

void SoldierBehaviour::seek_cover_or_fight(double now, std::optional<Vec3> avoid, float max_walk) {
    GameObject* t = target_.get();
    if (!t) {
        enter(SoldierState::idle);
        return;
    }
    std::optional<CoverSpot> spot;
    if (CoverFinder* cf = finder(); cf && cf->active_and_enabled()) {
        const ai::TargetPoints p = ai::points_of(*t);
        spot = cf->find(*t, threat_eye(), p.chest, avoid, max_walk);
    }
    if (spot) {
        set_cover(spot);
        enter(SoldierState::take_cover);
    } else if (state_ != SoldierState::open_fight) {
        enter(SoldierState::open_fight);
    } else {
        next_cover_try_ = now + kCoverRetry;
    }
}

void SoldierBehaviour::tick_take_cover(double now) {
    if (!cover_ || !target_) {
        enter(target_ ? SoldierState::open_fight : SoldierState::idle);
        return;
    }
    // A walk that has ended a little short still counts, up to 0.9 away; while still walking the
    // soldier must come within 0.45.
    if (close_to(cover_->position, kArrived) ||
        (!walking_ && close_to(cover_->position, 2.f * kArrived))) {
        enter(SoldierState::in_cover);
        return;
    }
    // Someone else got there first, or the way is blocked.
    if (now >= timer_ || !walking_ || ai::spot_taken(cover_->position, this, 0.5f))
        enter(SoldierState::open_fight);
}

void SoldierBehaviour::tick_in_cover(double now) {
    if (!cover_ || !target_) {
        enter(target_ ? SoldierState::open_fight : SoldierState::idle);
        return;
    }
    if (now - last_seen_ > kLoseInCover && phase_ == CoverPhase::hide) {
        if (maybe_throw_grenade(now)) return;
        enter(SoldierState::search);
        return;
    }
    switch (phase_) {
        case CoverPhase::hide: {
            if (now >= next_flank_check_) {
                next_flank_check_ = now + kFlankCheck;
                CoverFinder* cf = finder();
                if (cf && cf->active_and_enabled() && !cf->hides(cover_->position, threat_eye())) {
                    seek_cover_or_fight(now, cover_->position);  // flanked
                    return;
                }
            }
            if (now < timer_) return;
            if (bursts_here_ >= bursts_before_move_ || now - state_since_ > kStayInCover) {
                // A change of spot nearby; with none, this one will do a while longer.
                const std::optional<CoverSpot> kept = cover_;
                CoverFinder* cf = finder();
                const ai::TargetPoints p = ai::points_of(*target_);
                std::optional<CoverSpot> next;
                if (cf && cf->active_and_enabled())
                    next =
                        cf->find(*target_, threat_eye(), p.chest, kept->position, kRepositionReach);
                if (next) {
                    set_cover(next);
                    enter(SoldierState::take_cover);
                    return;
                }
                bursts_here_ = 0;
                state_since_ = now;
            }
            if (maybe_throw_grenade(now)) {
                timer_ = now + burst_pause;
                return;
            }
            phase_ = CoverPhase::peek;
            phase_since_ = now;
            walk_to(cover_->peek);
            break;
        }
        case CoverPhase::peek:
            if (close_to(cover_->peek, kArrived) || now - phase_since_ > kPeekTimeout) {
                phase_ = CoverPhase::shoot;
                phase_since_ = now;
                shots_left_ = burst_length;
                next_shot_ = now + fire_interval;  // a moment to aim
            }
            break;
        case CoverPhase::shoot: {
            if (target_visible_) {
                if (now >= next_shot_ && shoot_once(false)) {
                    --shots_left_;
                    blind_peeks_ = 0;
                    next_shot_ = now + fire_interval;
                }
            } else if (now - last_seen_ > kBurstLost && now - phase_since_ > kBurstLost) {
                shots_left_ = 0;
                if (++blind_peeks_ >= kBlindPeeks) {
                    // This spot no longer shows the target: another one nearby might.
                    const Vec3 here = cover_->position;
                    seek_cover_or_fight(now, here, kRepositionReach);
                    if (state_ != SoldierState::in_cover) return;
                }
            }
            if (shots_left_ <= 0) {
                phase_ = CoverPhase::hide;
                phase_since_ = now;
                walk_to(cover_->position);
                timer_ = now + burst_pause * runtime().random().range(0.75f, 1.25f);
                ++bursts_here_;
            }
            break;
        }
    }
}

void SoldierBehaviour::tick_open_fight(double now) {
    GameObject* t = target_.get();
    if (!t) {
        enter(SoldierState::idle);
        return;
    }
    if (now - last_seen_ > kLoseInOpen) {
        // A throw moves the grenade timer on, so the next step goes to search unless the target
        // has been seen again.
        if (!maybe_throw_grenade(now)) enter(SoldierState::search);
        return;
    }
    if (now >= next_cover_try_) {
        next_cover_try_ = now + kCoverRetry;
        seek_cover_or_fight(now);
        // Cover was found and the walk there has begun; strafing now would overwrite its
        // destination.
        if (state_ != SoldierState::open_fight) return;
    }
    // Strafe: a few steps sideways, closing in or backing off to keep a fighting distance.
    if (now >= timer_ && (!walking_ || close_to(walk_target_, kArrived))) {
        Random& r = runtime().random();
        const Vec3 here = object().position();
        Vec3 to = last_known_ - here;
        to.y = 0.f;
        const float dist = glm::length(to);
        // On top of the last known position there is no direction to divide out, so the soldier's
        // own front is used.
        const Vec3 ahead = dist > 1e-3f ? to / dist : object().forward();
        const Vec3 across(-ahead.z, 0.f, ahead.x);
        // At 30 the step also goes 2.5 forward, at 6 it goes 2 back, and from 8 to 25 it is purely
        // sideways.
        const float advance = dist > kTooFar ? 2.5f : dist < kTooClose ? -2.f : 0.f;
        walk_to(here + across * r.range(-kStrafeWidth, kStrafeWidth) + ahead * advance);
        timer_ = now + r.range(1.5f, 3.f);
    }
    if (target_visible_ && now >= next_shot_) {
        if (shoot_once(walking_)) {
            next_shot_ = now + fire_interval;
            if (--shots_left_ <= 0) {
                shots_left_ = burst_length;
                // Replaces the short fire_interval set above with the longer pause between bursts.
                next_shot_ = now + burst_pause;
            }
        }
    }
}

void SoldierBehaviour::tick_search(double now) {
    if (!target_) {
        enter(SoldierState::idle);
        return;
    }
    if (target_visible_) {
        enter(SoldierState::alert);
        // Must follow enter, which sets the full reaction time.
        timer_ = now + reaction_time * 0.5f;  // already on guard
        return;
    }
    if (maybe_throw_grenade(now)) return;
    if (timer_ == 0) {
        // Looking around also starts when the walk has ended or taken over 20 seconds, so a
        // position that can't be reached doesn't hold the soldier for good.
        if (close_to(last_known_, 1.5f) || !walking_ || now - state_since_ > 20.0) {
            hold();
            timer_ = now + kLookAround;
        }
        return;
    }
    if (now >= timer_) {
        // Forgotten before going idle, since tick_idle would otherwise raise the alarm again over
        // the same target.
        target_ = nullptr;
        enter(SoldierState::idle);
    }
}

// ---- acting ------------------------------------------------------------------------------

bool SoldierBehaviour::shoot_once(bool moving) {
    SoldierGun* g = gun();
    GameObject* t = target_.get();
    if (!g || !t || !g->ready()) return false;
    const Vec3 from = g->muzzle_position();
    const Vec3 aim = ai::points_of(*t).chest;
    const float error = accuracy * (moving ? kMovingAimPenalty : 1.f);
    const Vec3 dir = ai::scatter(aim - from, error, runtime().random());
    return g->fire_at(from + dir * glm::length(aim - from));
}

// The cheap tests of time and range come first and the ray last. The throw goes to the last known
// position, up to 1 off on each flat axis, and not to where the target is now.
bool SoldierBehaviour::maybe_throw_grenade(double now) {
    SoldierGun* g = gun();
    GameObject* t = target_.get();
    if (!g || !t || !g->grenade || !g->active_and_enabled() || now < next_grenade_) return false;
    const double unseen = now - last_seen_;
    if (unseen < kGrenadeHiddenFor || unseen > kGrenadeSeenWithin) return false;
    const float range = flat_distance(object().position(), last_known_);
    if (range < kGrenadeMinRange || range > kGrenadeMaxRange) return false;
    // Only at a target that really is out of sight from a standing soldier.
    const Vec3 standing = object().position() + kUp * eye_height;
    if (ai::can_see(standing, *t, ai::points_of(*t).chest, sight_range, &object())) return false;
    Random& r = runtime().random();
    // Set before the throw, so one that fails also has to wait: an interval of 20 gives 18 to 26
    // seconds.
    next_grenade_ = now + grenade_interval * r.range(0.9f, 1.3f);
    const Vec3 at = last_known_ + Vec3(r.range(-1.f, 1.f), 0.f, r.range(-1.f, 1.f));
    return g->throw_grenade(at);
}

// Turns about the vertical only, by at most kTurnSpeed times step. With 84 degrees to go and a
// step of 0.02, that is 8.4 degrees, a share of 0.1; near the end the share is capped at 1 so it
// doesn't overshoot.
void SoldierBehaviour::face(Vec3 point, float step) {
    GameObject& me = object();
    Vec3 d = point - me.position();
    d.y = 0.f;
    // A point right above or below gives no direction to turn to.
    if (d.x * d.x + d.z * d.z < 1e-6f) return;
    const Quat want = look_rotation(d);
    const Quat now = me.rotation();
    // A rotation and its negated quaternion are the same, so the absolute value gives the shorter
    // turn. The cap keeps rounding from pushing acos out of its range.
    const float cosine = std::min(1.f, std::abs(glm::dot(now, want)));
    const float angle = glm::degrees(2.f * std::acos(cosine));
    if (angle < 0.05f) return;
    me.set_rotation(slerp_clamped(now, want, std::min(1.f, kTurnSpeed * step / angle)));
}

// Sets walking_ to whether the agent accepted the destination, and the states read a false as a
// blocked way. The flag doesn't clear itself on arrival: the states compare positions and call
// hold or set a new walk.
void SoldierBehaviour::walk_to(Vec3 p) {
    NavAgent* a = agent();
    if (!a || !a->active_and_enabled()) {
        walking_ = false;
        return;
    }
    // States may ask for the same place on many steps; a walk already going there is left
    // undisturbed.
    if (walking_ && glm::length(walk_target_ - p) < 0.1f) return;
    walking_ = a->set_destination(p);
    walk_target_ = p;
}

// The flag is cleared even without a usable agent, so the states never wait for a walk that isn't
// happening.
void SoldierBehaviour::hold() {
    if (NavAgent* a = agent(); a && a->active_and_enabled() && walking_) a->stop();
    walking_ = false;
}

// Registers the settings under their names. Running state such as target_, cover_ and timer_ is
// left out.
void SoldierBehaviour::describe(TypeBuilder<SoldierBehaviour>& t) {
    t.field("side", &SoldierBehaviour::side);
    t.field("sight_range", &SoldierBehaviour::sight_range);
    t.field("reaction_time", &SoldierBehaviour::reaction_time);
    t.field("accuracy", &SoldierBehaviour::accuracy);
    t.field("burst_length", &SoldierBehaviour::burst_length);
    t.field("burst_pause", &SoldierBehaviour::burst_pause);
    t.field("fire_interval", &SoldierBehaviour::fire_interval);
    t.field("grenade_interval", &SoldierBehaviour::grenade_interval);
    t.field("eye_height", &SoldierBehaviour::eye_height);
    t.field("move_speed", &SoldierBehaviour::move_speed);
    t.field("hunt", &SoldierBehaviour::hunt);
}

}  // namespace sp
