#pragma once
// What the player feels of every hit given and taken. Combat reports hits here as they land;
// the HitFeedback component on the mission's HUD turns them into a red edge flash and an arrow
// toward whoever shot, a health bar whose colour follows the health, a darkened edge and a
// heartbeat when the health is low, and a hit marker (or, for a kill, a stronger kill marker)
// with a sound of its own around the crosshair.

#include <cstdint>

#include "core/component.h"
#include "core/fields.h"
#include "core/math.h"
#include "platform/audio/audio.h"

namespace sp {

namespace hit_feedback {

// Below this share of the power bar the player is low on health.
inline constexpr float kLowHealth = 0.3f;
// How long the arrow toward a shooter stays up after a hit, in seconds.
inline constexpr float kArrowSeconds = 1.5f;

// What one strike of the player's (a ray, a bullet, a blast) did to enemy zones, weakest first.
enum class Shot { none, hit, kill };
inline Shot stronger(Shot a, Shot b) { return a < b ? b : a; }

// What combat has reported since launch; HitFeedback answers what it has not yet seen.
struct Reports {
    uint32_t player_hits = 0, enemy_hits = 0, kills = 0;
    Vec3 last_shooter{0.f};
};
const Reports& reports();

// An enemy shot hit the player from `from`.
void player_hit_from(Vec3 from);
// The player's strike hit an enemy's zone (`kill` when it killed one); `none` is no hit.
void enemy_hit(Shot shot);

// Where a shot from `shooter` came from for a player at `at` looking along `forward`:
// degrees clockwise from straight ahead, seen from above, in (-180, 180]. 0 is ahead, 90 to
// the right, 180 behind. Heights are ignored; a shooter straight above or below is ahead.
float damage_direction(Vec3 shooter, Vec3 at, Vec3 forward);
// The health bar's colour for a bar filled to `fill` (0 to 1): green when full, yellow at
// half, red when low.
Vec4 health_colour(float fill);

}  // namespace hit_feedback

class AudioSource;
class Image;

class HitFeedback final : public Component {
public:
    ObjRef power_bar;        // the player's health bar (an Image filled horizontally)
    ObjRef damage_flash;     // an Image over the screen's edges, flashed on each hit taken
    ObjRef damage_arrow;     // an Image on a ring round the crosshair, turned toward the shooter
    ObjRef low_health_edge;  // an Image over the screen's edges, shown while the health is low
    ObjRef hit_marker;       // shown briefly on a hit that does not kill
    ObjRef kill_marker;      // shown instead on a kill
    ClipRef hit_sound, kill_sound;
    ClipRef heartbeat;           // looped on this object's AudioSource while the health is low
    float arrow_radius = 150.f;  // reference pixels from the screen's centre

    static void describe(TypeBuilder<HitFeedback>& t);

protected:
    void start() override;
    void update() override;

private:
    void answer_player_hits();
    void answer_enemy_hits();
    void show_damage(float dt);
    void show_health();
    void show_markers(float dt);

    AudioSource* audio_ = nullptr;
    uint32_t player_hits_seen_ = 0, enemy_hits_seen_ = 0, kills_seen_ = 0;
    Vec3 shooter_{0.f};
    float flash_left_ = 0.f, arrow_left_ = 0.f, marker_left_ = 0.f, beat_phase_ = 0.f;
};

}  // namespace sp
