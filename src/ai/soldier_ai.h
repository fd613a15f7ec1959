#pragma once
// Enemy and ally soldiers: a behaviour that sees, takes cover and shoots back, the cover
// finder it asks for hiding places, its gun with bullets and grenades, its health, and squads.
//
// A soldier is an object whose position is its feet on the navigation mesh, with a NavAgent
// (the only thing that walks it), a SoldierBehaviour, a CoverFinder, a SoldierGun and a
// SoldierHealth, plus its own colliders (under the agent's object they are never level
// geometry; a kinematic Rigidbody on the soldier makes every hit on them report the soldier).
//
// Freezing: the game's weapon switches off SoldierBehaviour, CoverFinder, SoldierGun and
// NavAgent on an aimed soldier. Nothing in this package moves, aims, shoots or switches any
// of them back on while they are off; bullets and grenades already flying finish their flight.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/math.h"

namespace sp {

class NavAgent;
struct RayHit;
class CoverFinder;
class SoldierGun;
class SquadLeader;
class SquadFollower;

enum class Side { enemy, ally };
template <>
struct EnumTraits<Side> {
    static constexpr std::pair<const char*, Side> entries[] = {{"enemy", Side::enemy},
                                                               {"ally", Side::ally}};
};

enum class SoldierState {
    idle,        // no target: stands, or keeps near its squad leader
    alert,       // a target was noticed; reacting
    take_cover,  // walking to a cover spot
    in_cover,    // hiding, peeking and shooting bursts from cover
    open_fight,  // no cover: strafing and shooting in the open
    search,      // target lost: walking to where it was last seen
};
const char* to_string(SoldierState s);

// What a soldier in cover is doing.
enum class CoverPhase { hide, peek, shoot };

// ---- health ------------------------------------------------------------------------------

// Only keeps count: a soldier is killed by the game's hit zones, never by this component.
class SoldierHealth final : public Component {
public:
    float health = 100.f;

    // Lowers `health` (never below 0) and makes the soldier flinch back into cover. Does not
    // remove or switch off anything.
    void damage(float amount);
    int hits_taken() const { return hits_; }

    static void describe(TypeBuilder<SoldierHealth>& t);

private:
    int hits_ = 0;
};

// ---- the gun -----------------------------------------------------------------------------

class SoldierGun final : public Component {
public:
    TemplateRef projectile;            // an object with an EnemyBullet
    TemplateRef grenade;               // an object with a Rigidbody and an EnemyGrenade
    ObjRef muzzle;                     // where shots leave; unset: the soldier's eye
    float fire_rate = 0.1f;            // fewest seconds between two shots
    float spread = 1.f;                // degrees, the half-angle of the gun's own cone
    float grenade_flight_time = 1.2f;  // seconds a throw takes to land at 12 m; scales with range

    // Fires one projectile toward `point` (with spread). False when switched off, not ready
    // (fire_rate) or without a projectile template.
    bool fire_at(Vec3 point);
    // Throws a grenade on an arc that lands at `point`. False when switched off or without
    // a grenade template.
    bool throw_grenade(Vec3 point);
    bool ready() const;
    Vec3 muzzle_position() const;
    int shots_fired() const { return shots_; }
    int grenades_thrown() const { return grenades_; }

    static void describe(TypeBuilder<SoldierGun>& t);

private:
    double last_shot_ = -1e9;
    int shots_ = 0;
    int grenades_ = 0;
};

// ---- projectiles -------------------------------------------------------------------------

// A bullet: flies along its forward axis, cast ahead by exactly one fixed step so it cannot
// pass through anything, and is removed at its first hit or after `max_life`.
class EnemyBullet final : public Component {
public:
    float speed = 45.f;    // metres per second
    float max_life = 2.f;  // seconds
    float damage = 20.f;
    ObjRef shooter;           // set by the gun; its colliders are never hit
    Side side = Side::enemy;  // set by the gun: whose bullet this is
    TemplateRef impact_effect;

    bool has_hit() const { return done_; }
    // Where the flight has got to; the object is moved there in each frame's update.
    Vec3 flight_position() const { return at_; }

    static void describe(TypeBuilder<EnemyBullet>& t);

protected:
    void start() override;
    void fixed_update() override;
    void update() override;

private:
    void apply_hit(const RayHit& hit);
    Vec3 at_{0.f};
    double born_ = 0;
    bool done_ = false;
};

// A thrown grenade: goes off `fuse` seconds after it is thrown.
class EnemyGrenade final : public Component {
public:
    float fuse = 2.5f;
    TemplateRef explosion_effect;
    Side side = Side::enemy;  // set by the gun: an ally's grenade never counts as a hit

    bool detonated() const { return detonated_; }

    static void describe(TypeBuilder<EnemyGrenade>& t);

protected:
    void start() override;
    void fixed_update() override;

private:
    void detonate();
    double born_ = 0;
    bool detonated_ = false;
};

// ---- cover -------------------------------------------------------------------------------

// A place to hide, just outside a face of a placed box, on the navigation mesh.
struct CoverSpot {
    Vec3 position{0.f};  // where to crouch
    Vec3 peek{0.f};      // where to stand to shoot (a side-step, or the spot over low cover)
    Vec3 normal{0.f};    // out of the box face
    float score = 0.f;   // lower is better
    bool can_peek = false;
};

// Finds cover points around the soldier: candidates beside the faces of placed solid boxes.
// A spot qualifies when the box hides a crouching head from the threat and a peek (standing
// up over low cover, or a side-step past an edge) sees it; the nearest walk wins, with a
// little weight on a good fighting distance.
class CoverFinder final : public Component {
public:
    float search_radius = 22.f;       // boxes this close to the soldier are considered
    float offset = 0.6f;              // spots stand this far out from a face
    float spacing = 1.5f;             // between spots along a face
    float cover_height = 1.0f;        // the head of a crouching soldier
    float peek_step = 0.9f;           // side-step to shoot past an edge
    float min_threat_distance = 6.f;  // no cover this close to the threat
    float refresh_interval = 0.3f;    // seconds a search result is reused

    // The best spot against `threat`, whose eye is at `threat_eye` and whose chest (the point
    // a peek must see) is at `threat_chest`. `avoid` leaves out spots near a place (the cover
    // being left); `max_walk` leaves out spots farther than that from the soldier. Searches
    // at most once per refresh_interval; nullopt when switched off or nothing hides.
    std::optional<CoverSpot> find(const GameObject& threat, Vec3 threat_eye, Vec3 threat_chest,
                                  std::optional<Vec3> avoid = std::nullopt, float max_walk = 1e9f);
    // Whether placed geometry hides a crouching head at `spot` from an eye at `threat_eye`.
    bool hides(Vec3 spot, Vec3 threat_eye) const;
    // The candidate spots around the soldier (built on first use, rebuilt when the soldier has
    // moved far or the navigation mesh changed); peeks not yet chosen.
    std::vector<CoverSpot> candidate_spots();
    int searches() const { return searches_; }

    static void describe(TypeBuilder<CoverFinder>& t);

private:
    struct Candidate {
        CoverSpot spot;
        Vec3 steps[3];  // where to stand to peek, best first
        int step_count = 0;
    };
    void refresh_candidates();
    void rebuild(Vec3 around);
    std::vector<Candidate> candidates_;
    Vec3 built_at_{0.f};
    int built_for_mesh_ = -1;
    bool built_ = false;
    double last_search_ = -1e9;
    Vec3 last_threat_{0.f};
    std::optional<Vec3> last_avoid_;
    float last_max_walk_ = 0.f;
    std::optional<CoverSpot> last_result_;
    int searches_ = 0;
};

// ---- the behaviour -----------------------------------------------------------------------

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

    ~SoldierBehaviour() override;

protected:
    void on_create() override;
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
    Vec3 last_known_{0.f};
    std::optional<CoverSpot> cover_;
    int shots_left_ = 0, bursts_here_ = 0, bursts_before_move_ = 3, blind_peeks_ = 0;
    Vec3 walk_target_{0.f};
    bool walking_ = false;
    Vec3 look_at_{0.f};
    bool looking_ = false;
    bool registered_ = false;
    // The soldier's other parts, found once (components stay for the object's life).
    mutable bool parts_found_ = false;
    mutable NavAgent* agent_ = nullptr;
    mutable CoverFinder* finder_ = nullptr;
    mutable SoldierGun* gun_ = nullptr;
    void find_parts() const;
};

// ---- squads ------------------------------------------------------------------------------

// Leads a squad: its followers keep near it and take its target. The list is shared: a scene
// component hands over its own array, and changes to it show here.
class SquadLeader final : public Component {
public:
    std::shared_ptr<std::vector<Ref<SquadFollower>>> squad_members;

    // The followers that still exist.
    std::vector<SquadFollower*> members() const;

    static void describe(TypeBuilder<SquadLeader>& t);

protected:
    void fixed_update() override;
};

class SquadFollower final : public Component {
public:
    Ref<SquadLeader> leader;      // set by the leader from its list, or by the scene
    float follow_distance = 4.f;  // keeps within this of the leader while idle

    // Where to stand near the leader, or nullopt without a leader.
    std::optional<Vec3> post() const;

    static void describe(TypeBuilder<SquadFollower>& t);
};

// Registers every component of this package for the scene data.
void register_ai_components();

}  // namespace sp
