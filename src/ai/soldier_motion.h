#pragma once
// How a soldier's body moves: from what its behaviour, agent, gun and health show, it picks one
// of the shared motion clips and plays it on the drawn parts, blending from one into the next.
//
// It only reads the soldier and moves drawn parts: the head zone, the colliders and the muzzle
// the gun fires from are kept apart from them by the content, so nothing it does changes how
// the game plays. A soldier far from the camera or behind it is posed every few frames only:
// a few pixels tall or unseen, it looks the same, and a crowd stays cheap.

#include <array>
#include <cstdint>
#include <vector>

#include "ai/soldier_behaviour.h"
#include "core/component.h"
#include "core/fields.h"
#include "platform/animation/animation.h"

namespace sp {

class NavAgent;
class SoldierGun;
class SoldierHealth;

// The walk and the run come in four headings, relative to where the soldier faces: it faces
// its target while it runs to cover, so it often goes sideways or back.
enum class Motion {
    idle,
    walk,
    walk_back,
    walk_right,
    walk_left,
    run,
    run_back,
    run_right,
    run_left,
    crouch,
    aim,
    fire,
    hit
};
constexpr int kMotionCount = 13;
const char* to_string(Motion m);  // the clip's name

// What the soldier shows at one moment.
struct MotionCues {
    SoldierState state = SoldierState::idle;
    CoverPhase phase = CoverPhase::hide;
    float speed = 0.f;        // metres per second over the ground
    float heading = 0.f;      // degrees from where it faces to where it goes, + toward its +x
    double since_shot = 1e9;  // seconds since its gun last fired
    double since_hit = 1e9;   // seconds since it was last hit
};

struct MotionChoice {
    Motion motion = Motion::idle;
    float rate = 1.f;  // playback rate: a cycle's feet keep up with the ground
};

// The paces of the walk and run cycles: at these speeds (m/s) their feet move with the ground.
struct MotionPaces {
    float walk = 1.f;
    float run = 3.f;
};

// The motion for `cues`: a fresh hit flinches; moving walks or runs by speed, the cycle of
// the heading nearest the way it goes (crouched or not, a soldier on the move moves its legs);
// hiding in cover crouches; a recent shot kicks; a soldier that fights aims; otherwise it
// stands at ease. `now` is the motion playing: a heading it moves in is kept until the way it
// goes is clearly another, so a soldier going diagonally does not flicker between two.
MotionChoice choose_motion(const MotionCues& cues, const MotionPaces& paces,
                           Motion now = Motion::idle);

class SoldierMotion final : public Component {
public:
    static constexpr float kFade = 0.2f;  // seconds of blending into a new motion

    TemplateRef clips;      // an object whose Animation holds a clip for every Motion, by name
    float walk_pace = 1.f;  // m/s at which the walk cycles' feet keep up with the ground
    float run_pace = 3.f;   // the same for the run cycles

    Motion motion() const { return motion_; }

    static void describe(TypeBuilder<SoldierMotion>& t);

protected:
    void start() override;
    void update() override;

private:
    MotionCues cues();
    int frames_per_pose();

    const std::vector<AnimationClipData>* clips_ = nullptr;  // the template's
    ClipPlayer player_;
    std::array<int, kMotionCount> clip_of_{};  // index in the clips, -1 when missing
    bool playing_ = false;
    Motion motion_ = Motion::idle;
    int shots_seen_ = 0, hits_seen_ = 0;
    double last_shot_ = -1e9, last_hit_ = -1e9;
    // The soldier's other parts, found once (components stay for the object's life).
    const SoldierBehaviour* behaviour_ = nullptr;
    const NavAgent* agent_ = nullptr;
    const SoldierGun* gun_ = nullptr;
    const SoldierHealth* health_ = nullptr;
    ObjRef camera_;  // the main camera's object, for the distance
    uint64_t next_camera_search_ = 0;
    int frames_waited_ = 0;    // since the pose was last set
    float time_waited_ = 0.f;  // clip time owed to the pose since then
};

}  // namespace sp
