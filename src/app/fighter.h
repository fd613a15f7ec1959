#pragma once
// The autopilot's hands in a mission: through the scripted input source only, as a person
// with a joystick, a look pad and a fire button would, it turns toward the nearest enemy hit
// zone it can see, fires while the aim is on one, and walks along a navigation path toward
// the nearest enemy when it sees none, when its fight kills nobody for a while, or when the
// last enemy (left to the final shot) is out of that shot's reach. A gun's target lock held on
// another enemy than the one in the crosshair is dropped, so its missiles fly at that one.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/math.h"
#include "core/runtime.h"
#include "platform/input/input.h"

namespace sp {
class Camera;
class Collider;
class GameObject;
}  // namespace sp

namespace sp::app {

// The walking player: the object tagged "Player" that carries the movement controller, or
// nullptr outside a mission.
GameObject* find_player(const Runtime& rt);

class Fighter {
public:
    explicit Fighter(Runtime& rt) : rt_(rt) {}

    // Forgets what it learnt about the last mission.
    void reset();
    // Sets this frame's look, walk and fire controls.
    void act(ScriptedInput& in);
    // Lets go of every control (menus, result screens, a passive player).
    static void release(ScriptedInput& in);

    // Whether the final shot would go home now. It flies where the gun last saw the enemy,
    // and its button stays up when the aim leaves the enemy for the empty sky: so only with
    // an enemy within reach in a crosshair that did not move since the game's last step.
    bool final_shot_ready() const;

private:
    struct Sighting {
        Vec3 point{0.f};
        float distance = 0.f;
        bool head = false;
    };
    // A zone collider a sight ray may be cast at, and the least score its sighting can have.
    struct SightLine {
        Vec3 centre{0.f};
        float distance = 0.f;  // to the centre
        size_t order = 0;      // in the zones' own order, which settles a tie
        float least_score = 0.f;
    };
    // A collider whose hit counts as seeing an enemy: its bounds where the physics world has
    // it, and what a hit on it takes off the score.
    struct EnemyBounds {
        Vec3 min{0.f}, max{0.f};
        float bonus = 0.f;
    };
    void gather_sight_lines(Vec3 eye, float head_bonus);
    std::optional<Sighting> nearest_visible(const Camera& camera);
    std::optional<Vec3> nearest_enemy(Vec3 from) const;
    void turn(ScriptedInput& in, const GameObject& player, const Camera& camera, Vec3 direction,
              bool level_pitch);
    void fire(ScriptedInput& in, const GameObject& player);
    // The enemy hit zone under the screen centre, where the gun aims.
    struct Aim {
        GameObject* zone = nullptr;
        float distance = 0.f;
    };
    // The final shot's check and the trigger ask in the same frame, with nothing moved
    // between: one ray a frame serves both.
    std::optional<Aim> aimed_enemy() const;
    void walk(ScriptedInput& in, const GameObject& player, const Camera& camera);

    Runtime& rt_;
    bool clicked_ = false;     // the fire button went down last frame
    bool unlocking_ = false;   // the second button went down last frame, to drop a lock
    bool mesh_asked_ = false;  // a navigation mesh was built for lack of one
    float turned_ = 0.f;       // degrees the view was turned by the last act()
    // The last turn toward a target: the view before it and the turn (degrees), to tell
    // what else turned the view since.
    bool aiming_ = false;
    float aimed_heading_ = 0.f, aimed_elevation_ = 0.f, aimed_yaw_ = 0.f, aimed_up_ = 0.f;
    // The last kill seen, and when: a fight without one for long is taken closer.
    int32_t kills_seen_ = 0;
    double progress_at_ = -1;
    // Room kept between frames: the zones by address with their places in order, the
    // colliders that report an enemy, those of the zones (with their zone's place), the sight
    // lines and the enemies' bounds.
    std::vector<std::pair<const GameObject*, size_t>> zone_places_;
    std::vector<const Collider*> enemy_colliders_;
    std::vector<std::pair<size_t, const Collider*>> zone_colliders_;
    std::vector<SightLine> lines_;
    std::vector<EnemyBounds> bounds_;
    mutable std::optional<Aim> aim_;
    mutable uint64_t aim_frame_ = UINT64_MAX;  // the frame aim_ was cast in
    // Stuck while walking: where the player was when the last check began.
    Vec3 walk_check_from_{0.f};
    double walk_check_at_ = -1;
};

}  // namespace sp::app
