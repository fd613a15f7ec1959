#include "ai/soldier_motion.h"

#include <algorithm>
#include <cmath>

#include "ai/soldier_gun.h"
#include "ai/soldier_health.h"
#include "core/game_object.h"
#include "core/log.h"
#include "core/quote.h"
#include "core/runtime.h"
#include "platform/camera.h"
#include "platform/nav/navigation.h"

namespace sp {

namespace {

// Beyond these distances from the camera (m) the pose is set every second or fourth frame;
// behind the camera, every fourth.
constexpr float kNear = 25.f, kFar = 50.f;
constexpr uint64_t kCameraSearchFrames = 30;
constexpr float kStill = 0.3f;          // m/s; slower than this the feet stand
constexpr double kFlinchSeconds = 0.4;  // a hit's flinch
constexpr double kKickSeconds = 0.2;    // a shot's kick, long enough to join a burst's shots
// A cycle played much faster or slower than it was made looks wrong whatever the feet do.
constexpr float kSlowest = 0.5f, kFastest = 1.8f;

constexpr const char* kNames[kMotionCount] = {
    "idle",      "walk",     "walk_back", "walk_right", "walk_left", "run", "run_back",
    "run_right", "run_left", "crouch",    "aim",        "fire",      "hit"};

// Headings, in the order of each gait's cycles.
enum Heading { ahead, back, right, left };
constexpr int kHeadings = 4;
constexpr float kHalfSector = 45.f;  // degrees each side of a heading
constexpr float kKeepMargin = 15.f;  // degrees past that the heading moving in is kept

Heading heading_of(float degrees) {
    const float a = std::abs(degrees);
    if (a <= kHalfSector) return ahead;
    if (a >= 180.f - kHalfSector) return back;
    return degrees > 0.f ? right : left;
}

// How far `degrees` lies outside the sector of `h` (0 inside).
float outside(Heading h, float degrees) {
    constexpr float kCentre[kHeadings] = {0.f, 180.f, 90.f, -90.f};
    const float off = std::abs(std::remainder(degrees - kCentre[h], 360.f));
    return std::max(0.f, off - kHalfSector);
}

Motion cycle(bool runs, Heading h) {
    return static_cast<Motion>(static_cast<int>(runs ? Motion::run : Motion::walk) + h);
}

}  // namespace

const char* to_string(Motion m) { return kNames[static_cast<int>(m)]; }

MotionChoice choose_motion(const MotionCues& c, const MotionPaces& paces, Motion now) {
    if (c.since_hit < kFlinchSeconds) return {Motion::hit, 1.f};
    if (c.speed > kStill) {
        const bool runs = c.speed >= 0.5f * (paces.walk + paces.run);
        const float pace = runs ? paces.run : paces.walk;
        Heading h = heading_of(c.heading);
        const int moving = static_cast<int>(now) - static_cast<int>(Motion::walk);
        if (moving >= 0 && moving < 2 * kHeadings) {
            const auto kept = static_cast<Heading>(moving % kHeadings);
            if (outside(kept, c.heading) < kKeepMargin) h = kept;
        }
        return {cycle(runs, h), pace > 0.f ? std::clamp(c.speed / pace, kSlowest, kFastest) : 1.f};
    }
    if (c.state == SoldierState::in_cover && c.phase == CoverPhase::hide)
        return {Motion::crouch, 1.f};
    if (c.since_shot < kKickSeconds) return {Motion::fire, 1.f};
    if (c.state == SoldierState::idle) return {Motion::idle, 1.f};
    return {Motion::aim, 1.f};
}

void SoldierMotion::start() {
    const GameObject* library = clips.get();
    const Animation* source = library ? library->get_component<Animation>() : nullptr;
    if (!source) {
        log::warn("SoldierMotion on ", quote_text(object().name()),
                  ": \"clips\" names no template with an Animation; the body stays still");
        return;
    }
    // The template outlives every soldier, so its clips are played from where they are.
    clips_ = &source->clip_list();
    for (int m = 0; m < kMotionCount; ++m) {
        const AnimationClipData* clip = source->find_clip(kNames[m]);
        clip_of_[static_cast<size_t>(m)] = clip ? static_cast<int>(clip - clips_->data()) : -1;
        if (!clip)
            log::warn("SoldierMotion on ", quote_text(object().name()), ": the clips of ",
                      quote_text(library->name()), " have no ", quote_text(kNames[m]),
                      "; that motion is not shown");
    }
    behaviour_ = get_component<SoldierBehaviour>();
    agent_ = get_component<NavAgent>();
    gun_ = get_component<SoldierGun>();
    health_ = get_component<SoldierHealth>();
    player_.bind(object(), *clips_, "SoldierMotion");
}

MotionCues SoldierMotion::cues() {
    MotionCues c;
    const double now = runtime().time().time_exact();
    if (behaviour_) {
        c.state = behaviour_->state();
        c.phase = behaviour_->cover_phase();
    }
    if (agent_) {
        const Vec3 v = glm::inverse(object().rotation()) * agent_->velocity();
        c.speed = glm::length(Vec3(v.x, 0.f, v.z));
        if (c.speed > 0.f) c.heading = glm::degrees(std::atan2(v.x, v.z));
    }
    if (gun_ && gun_->shots_fired() != shots_seen_) {
        shots_seen_ = gun_->shots_fired();
        last_shot_ = now;
    }
    if (health_ && health_->hits_taken() != hits_seen_) {
        hits_seen_ = health_->hits_taken();
        last_hit_ = now;
    }
    c.since_shot = now - last_shot_;
    c.since_hit = now - last_hit_;
    return c;
}

int SoldierMotion::frames_per_pose() {
    // Finding the camera searches the scene: a soldier without one looks again now and then.
    const uint64_t frame = runtime().frame_count();
    if (!camera_.get() && frame >= next_camera_search_) {
        next_camera_search_ = frame + kCameraSearchFrames;
        if (Camera* c = Camera::main()) camera_ = c->object().ref();
    }
    const GameObject* eye = camera_.get();
    if (!eye) return 1;
    const Vec3 to = object().position() - eye->position();
    if (glm::dot(to, eye->forward()) < 0.f) return 4;  // behind the camera: unseen
    const float d = glm::length(to);
    return d < kNear ? 1 : d < kFar ? 2 : 4;
}

void SoldierMotion::update() {
    if (!player_.bound()) return;
    // A frozen soldier's behaviour is switched off: its body holds still where it is.
    if (behaviour_ && !behaviour_->active_and_enabled()) return;
    const MotionChoice choice = choose_motion(cues(), {walk_pace, run_pace}, motion_);
    const int clip = clip_of_[static_cast<size_t>(choice.motion)];
    const uint64_t frame = runtime().frame_count();
    if (clip >= 0 && (!playing_ || choice.motion != motion_)) {
        const WrapMode wrap = (*clips_)[static_cast<size_t>(clip)].wrap;
        player_.cross_fade(clip, wrap, playing_ ? kFade : 0.f, frame);
        motion_ = choice.motion;
        playing_ = true;
        frames_waited_ = 0;
        time_waited_ = 0.f;
        return;
    }
    time_waited_ += runtime().time().delta_time() * choice.rate;
    if (++frames_waited_ < frames_per_pose()) return;
    player_.advance(time_waited_, frame);
    frames_waited_ = 0;
    time_waited_ = 0.f;
}

void SoldierMotion::describe(TypeBuilder<SoldierMotion>& t) {
    t.field("clips", &SoldierMotion::clips).required();
    t.field("walk_pace", &SoldierMotion::walk_pace).range(0.1, 20);
    t.field("run_pace", &SoldierMotion::run_pace).range(0.1, 20);
}

}  // namespace sp
