#pragma once
// What an enemy or ally soldier does: it sees, takes cover and shoots back.
//
// A soldier is an object whose position is its feet on the navigation mesh, with a NavAgent
// (the only thing that walks it), a SoldierBehaviour, a CoverFinder, a SoldierGun and a
// SoldierHealth, plus its own colliders (under the agent's object they are never level
// geometry; a kinematic Rigidbody on the soldier makes every hit on them report the soldier).

#include <cstdint>
#include <optional>
#include <vector>

#include "ai/cover_finder.h"
#include "ai/side.h"
#include "core/component.h"
#include "core/fields.h"
#include "core/math.h"

namespace sp {

class NavAgent;
class SoldierGun;

enum class SoldierState {
    idle,        // no target: stands, or keeps near its squad leader or the player it escorts
    alert,       // a target was noticed; reacting
    take_cover,  // walking to a cover spot
    in_cover,    // hiding, peeking and shooting bursts from cover
    open_fight,  // no cover: strafing and shooting in the open
    search,      // target lost: walking to where it was last seen
};
const char* to_string(SoldierState s);

// What a soldier in cover is doing.
enum class CoverPhase { hide, peek, shoot };

// What a soldier does, as a small state machine:
//   idle -> alert when an opponent is seen (or reported by the squad, or shoots it);
//   alert -> take_cover after reaction_time, or open_fight when no cover both hides it and
//            lets it shoot;
//   take_cover -> in_cover on arrival: hide for burst_pause, peek, shoot a burst of
//            burst_length shots fire_interval apart, hide again; flanked, peeking at nothing
//            or after a few bursts, it moves to another spot;
//   open_fight: strafes and shoots bursts, and looks for cover every few seconds;
//   search when the target has been out of sight a while: walks to where it was last seen,
//            looks around, then forgets it (idle).
// Grenades go to targets that hide behind cover; enemies aim at the player or the nearest
// visible ally soldier, allies at the nearest visible enemy soldier.
class SoldierBehaviour final : public Component {
public:
    Side side = Side::enemy;
    float sight_range = 40.f;
    float reaction_time = 0.6f;  // seconds from first sight to action
    float accuracy = 3.f;        // aiming error, degrees (half-angle)
    int32_t burst_length = 5;
    float burst_pause = 1.2f;       // seconds hidden between bursts
    float fire_interval = 0.12f;    // seconds between shots of a burst
    float grenade_interval = 14.f;  // fewest seconds between two grenades
    float eye_height = 1.6f;
    float move_speed = 3.5f;  // copied to the NavAgent
    // Reinforcements: an enemy that hunts is told where the player is when it arrives, so it
    // comes looking instead of waiting out of sight.
    bool hunt = false;

    SoldierState state() const { return state_; }
    CoverPhase cover_phase() const { return phase_; }
    // Crouched behind cover (for animation and for others' aim).
    bool crouched() const { return state_ == SoldierState::in_cover && phase_ == CoverPhase::hide; }
    GameObject* target() const { return target_.get(); }
    bool sees_target() const { return target_visible_; }
    Vec3 last_known_position() const { return last_known_; }
    const std::optional<CoverSpot>& cover() const { return cover_; }

    Vec3 eye() const;
    // Where others aim at this soldier: the chest, lower while crouched.
    Vec3 aim_point() const;

    // Makes the soldier notice `source` (a shot from it, a squad mate's call).
    void alert_to(const GameObject& source);
    // A hit landed: hide or look for the shooter.
    void flinch();

    static void describe(TypeBuilder<SoldierBehaviour>& t);

protected:
    void on_enable() override;
    void on_disable() override;
    void start() override;
    void fixed_update() override;
    void update() override;

private:
    void enter(SoldierState s);
    void perceive(double now);
    bool choose_target();
    void share_with_squad();
    // Where a soldier with no one to fight keeps: its post near its squad leader or near the
    // player it escorts, the position of that one, and how far it may fall behind.
    struct Keep {
        Vec3 post;
        Vec3 with;
        float distance;
        float make_way;  // nearer than this, back to the post
    };
    std::optional<Keep> keep_with() const;
    void tick_idle();
    void tick_alert(double now);
    void tick_take_cover(double now);
    void tick_in_cover(double now);
    void tick_open_fight(double now);
    void tick_search(double now);
    void seek_cover_or_fight(double now, std::optional<Vec3> avoid = std::nullopt,
                             float max_walk = 1e9f);
    bool shoot_once(bool moving);
    bool maybe_throw_grenade(double now);
    void face(Vec3 point, float step);
    void walk_to(Vec3 p);
    void hold();
    Vec3 threat_eye() const;
    void set_cover(const std::optional<CoverSpot>& spot);
    bool close_to(Vec3 p, float d) const;

    NavAgent* agent() const;
    CoverFinder* finder() const;
    SoldierGun* gun() const;

    SoldierState state_ = SoldierState::idle;
    CoverPhase phase_ = CoverPhase::hide;
    double state_since_ = 0, phase_since_ = 0, timer_ = 0;
    double next_perception_ = 0, last_seen_ = -1e9, next_grenade_ = 0, next_cover_try_ = 0,
           next_flank_check_ = 0, next_shot_ = 0;
    ObjRef target_;
    bool target_visible_ = false;
    // Who choose_target weighs, nearest first; kept so a look round allocates nothing.
    struct TargetOption {
        float distance;
        GameObject* object;
    };
    std::vector<TargetOption> target_options_;
    Vec3 last_known_{0.f};
    std::optional<CoverSpot> cover_;
    int shots_left_ = 0, bursts_here_ = 0, bursts_before_move_ = 3, blind_peeks_ = 0;
    Vec3 walk_target_{0.f};
    bool walking_ = false;
    Vec3 look_at_{0.f};
    bool looking_ = false;
    // The soldier's other parts, found once (components stay for the object's life).
    mutable bool parts_found_ = false;
    mutable NavAgent* agent_ = nullptr;
    mutable CoverFinder* finder_ = nullptr;
    mutable SoldierGun* gun_ = nullptr;
    void find_parts() const;
};

}  // namespace sp
