#pragma once
// Keyframe animation of object placements: a reload that drops the magazine, a recoil kick, a
// soldier's idle sway. A clip holds tracks; each track moves one object of the animated tree
// (named by its child path) through keys of position, rotation and scale over time.
//
// Clips live inline in the scene data, on the component that plays them:
//   {"name": "Reload", "length": 1.2, "wrap": "once",
//    "tracks": [{"path": "Magazine", "keys": [{"t": 0, "position": [0, 0, 0]},
//                                             {"t": 0.6, "position": [0, -0.2, 0]},
//                                             {"t": 1.2, "position": [0, 0, 0]}]}]}
// Rotations are Euler degrees in the data and turn along the shortest arc between keys;
// positions and scales move in straight lines. Every key sets any of the three; a channel a
// track never keys is left as it is. Playback runs in scaled game time, so time scale 0
// freezes it. A "once" clip ends on its last key and holds that pose; stopping a clip also
// leaves the pose where it is (nothing snaps back to a rest pose).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/component.h"
#include "core/fields.h"
#include "core/math.h"

namespace sp {

enum class WrapMode { once, loop };
template <>
struct EnumTraits<WrapMode> {
    static constexpr std::pair<const char*, WrapMode> entries[] = {{"once", WrapMode::once},
                                                                   {"loop", WrapMode::loop}};
};

struct Vec3Key {
    float t = 0.f;
    Vec3 value{0.f};
};
struct QuatKey {
    float t = 0.f;
    Quat value = identity_rotation();
};

// The turn from one rotation key to the next, worked out once as the clip is read: sampling
// a soldier's every bone every frame then costs two sines, not an arc cosine and three sines.
struct RotationArc {
    Quat to;              // the next key, on the near side of this one (the shortest arc)
    float angle = 0.f;    // between the two, radians
    float inv_sin = 0.f;  // 1 / sin(angle); 0 where the keys are so close a straight mix serves
};
RotationArc rotation_arc(Quat from, Quat to);

struct AnimationTrack {
    std::string path;  // child names from the animated object, "Arm/Hand"; "" for the object
    // Each channel's keys, in rising time.
    std::vector<Vec3Key> position;
    std::vector<QuatKey> rotation;
    std::vector<Vec3Key> scale;
    // rotation_arcs[i] turns rotation[i] into rotation[i + 1]; filled as the track is read.
    std::vector<RotationArc> rotation_arcs;
};

struct AnimationClipData {
    std::string name;
    float length = 0.f;  // seconds; every key lies within it
    WrapMode wrap = WrapMode::once;
    std::vector<AnimationTrack> tracks;
};

// A track's values at time `t` (before its first key: the first; after its last: the last),
// for the channels it keys.
struct TrackPose {
    std::optional<Vec3> position;
    std::optional<Quat> rotation;
    std::optional<Vec3> scale;
};
TrackPose sample(const AnimationTrack& track, float t);

// One clip; the data is checked as it is read: keys in rising time, all within the length,
// a loop longer than zero. "length" may be left out: the last key's time.
template <>
struct FieldCodec<AnimationClipData> {
    static std::string name() {
        return "a clip {\"name\", \"length\", \"wrap\": \"once\" or \"loop\", \"tracks\": "
               "[{\"path\", \"keys\": [{\"t\", \"position\", \"rotation\", \"scale\"}]}]}";
    }
    static bool load(AnimationClipData& v, const nlohmann::json& j, RefResolver& r,
                     std::string& err);
};

// A component's clips: as any list, and no two clips share a name.
template <>
struct FieldCodec<std::vector<AnimationClipData>> {
    static std::string name() { return "a list of " + FieldCodec<AnimationClipData>::name(); }
    static bool load(std::vector<AnimationClipData>& v, const nlohmann::json& j, RefResolver& r,
                     std::string& err);
};

// The object at `path` below `root` (names separated by '/'; "" is `root`), or nullptr.
GameObject* find_child_path(GameObject& root, std::string_view path);

// Gives each descendant of `to` the local placement of the descendant of `from` at the same
// child path, where there is one: a copy takes over the pose of the object it replaces.
void copy_pose(const GameObject& from, GameObject& to);

// Plays clips of one component onto its object's tree: the shared engine of Animation and
// Animator.
class ClipPlayer {
public:
    // Finds every track's object; a path that names none is reported and its track skipped.
    void bind(GameObject& owner, const std::vector<AnimationClipData>& clips,
              std::string_view component);
    bool bound() const { return clips_ != nullptr; }

    // Starts clip `index` from its beginning, showing its first pose now. A clip played during
    // a frame begins moving the next frame, whatever the order of the frame's updates.
    void play(int index, WrapMode wrap, uint64_t frame);
    // Like play, but blends from the pose the objects have now into the clip over `fade`
    // seconds.
    void cross_fade(int index, WrapMode wrap, float fade, uint64_t frame);
    void stop() { playing_ = false; }

    // Moves the clip on by `dt` seconds and applies its pose.
    void advance(float dt, uint64_t frame);

    bool playing() const { return playing_; }
    int current() const { return current_; }  // -1 before the first play
    float time() const { return time_; }

private:
    struct Snapshot {
        Vec3 position;
        Quat rotation;
        Vec3 scale;
    };
    void apply();

    const std::vector<AnimationClipData>* clips_ = nullptr;
    std::vector<std::vector<ObjRef>> targets_;  // by clip, then track
    int current_ = -1;
    WrapMode wrap_ = WrapMode::once;
    float time_ = 0.f;
    bool playing_ = false;
    uint64_t started_frame_ = 0;
    float fade_ = 0.f, faded_ = 0.f;  // blend length, and how much of it has passed
    std::vector<Snapshot> from_;      // pose at the blend's start, by track of the clip
};

// Plays named clips on demand: the weapon's reload, fire and draw motions.
class Animation final : public Component {
public:
    std::vector<AnimationClipData> clips;
    // Another object's Animation (a template's) whose clips this one plays on its own parts
    // instead of `clips`: clips a crowd shares are kept once.
    TemplateRef clips_of;
    std::string default_clip;  // played at start when play_automatically is set
    bool play_automatically = true;
    // Seconds over which the default clip blends in from the pose the parts have at start
    // (0: its first pose at once).
    float fade_in = 0.f;

    // Plays the clip from its start; false (and a warning) for an unknown name.
    bool play(std::string_view name);
    // Blends from the current pose into the clip over `fade_length` seconds of game time. The
    // clip that plays already just goes on.
    bool cross_fade(std::string_view name, float fade_length = 0.3f);
    bool is_playing(std::string_view name) const;
    bool is_playing() const { return player_.playing(); }
    // Leaves the pose as it is.
    void stop() { player_.stop(); }

    const AnimationClipData* find_clip(std::string_view name) const;
    // The clips it plays: clips_of's when set, else its own.
    const std::vector<AnimationClipData>& clip_list() const;

    static void describe(TypeBuilder<Animation>& t);

protected:
    void start() override;
    void update() override;

private:
    int index_of(std::string_view name) const;
    void bind_once();
    ClipPlayer player_;
};

// A minimal state machine: each state is a clip. While enabled (and its object active) it
// plays the default state's clip in a loop; a disabled Animator stops where it is and holds the
// pose (a frozen enemy stops moving), and goes on from there when enabled again. The default
// state always loops; other states follow their clip's wrap mode, so a death state can play
// once and hold.
class Animator final : public Component {
public:
    static constexpr float kStateFade = 0.2f;  // seconds of blending into a new state

    std::vector<AnimationClipData> clips;
    std::string default_state;
    float speed = 1.f;  // playback rate; 0 and below hold the pose

    // Switches to the state with a short blend; false (and a warning) for an unknown name.
    bool set_state(std::string_view name);
    // The current state's name, empty before the first.
    std::string state() const;
    bool is_playing() const { return player_.playing(); }

    static void describe(TypeBuilder<Animator>& t);

protected:
    void start() override;
    void update() override;

private:
    int index_of(std::string_view name) const;
    WrapMode wrap_of(int index) const;
    ClipPlayer player_;
};

void register_animation_components();

}  // namespace sp
