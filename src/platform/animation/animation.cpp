#include "platform/animation/animation.h"

#include <algorithm>
#include <cmath>

#include "core/game_object.h"
#include "core/log.h"
#include "core/quote.h"
#include "core/runtime.h"

namespace sp {

// ---- the player ------------------------------------------------------------------------

void ClipPlayer::bind(GameObject& owner, const std::vector<AnimationClipData>& clips,
                      std::string_view component) {
    // Keeps a pointer to the component's own list, not a copy, so the list must outlive the player
    // and stay unchanged while bound.
    clips_ = &clips;
    targets_.assign(clips.size(), {});
    for (size_t c = 0; c < clips.size(); ++c) {
        for (const AnimationTrack& track : clips[c].tracks) {
            GameObject* target = find_child_path(owner, track.path);
            if (!target)
                log::warn(component, " on ", quote_text(owner.name()), ": clip ",
                          quote_text(clips[c].name), " animates ", quote_text(track.path),
                          ", which is not a child path of the object; that track is skipped");
            // A missing target is stored as an empty reference, because apply pairs targets with
            // tracks by position; leaving it out would shift the later tracks onto the wrong
            // objects.
            targets_[c].push_back(ObjRef(target));
        }
    }
}

void ClipPlayer::play(int index, WrapMode wrap, uint64_t frame) {
    current_ = index;
    wrap_ = wrap;
    time_ = 0.f;
    playing_ = true;
    started_frame_ = frame;
    // Drops any blend still under way, so its old start pose is not mixed into the new clip.
    fade_ = faded_ = 0.f;
    from_.clear();
    apply();
}

void ClipPlayer::cross_fade(int index, WrapMode wrap, float fade, uint64_t frame) {
    // The negated test also catches NaN, which then starts the clip without a blend just as zero
    // or a negative fade does.
    if (!(fade > 0.f)) return play(index, wrap, frame);
    // The pose the objects have now, mid-blend or not, is where the blend starts.
    std::vector<Snapshot> from;
    // Snapshots follow the track order of the new clip, so from_[i] belongs to its track i. An
    // empty target gets a placeholder to keep the places aligned.
    for (const ObjRef& r : targets_[static_cast<size_t>(index)]) {
        const GameObject* g = r.get();
        from.push_back(g ? Snapshot{g->local_position(), g->local_rotation(), g->local_scale()}
                         : Snapshot{Vec3(0.f), identity_rotation(), Vec3(1.f)});
    }
    current_ = index;
    wrap_ = wrap;
    time_ = 0.f;
    playing_ = true;
    started_frame_ = frame;
    fade_ = fade;
    faded_ = 0.f;
    from_ = std::move(from);
    // With faded_ at 0 the weight is 0, so this writes back the snapshot pose and the switch shows
    // no jump.
    apply();
}

void ClipPlayer::advance(float dt, uint64_t frame) {
    // Skipping the starting frame keeps the first pose on show for that frame, even if update runs
    // after the call that started the clip.
    if (!playing_ || frame == started_frame_ || !(dt > 0.f)) return;
    if (static_cast<size_t>(current_) >= clips_->size()) return;
    const AnimationClipData& clip = (*clips_)[static_cast<size_t>(current_)];
    time_ += dt;
    if (fade_ > 0.f) faded_ = std::min(faded_ + dt, fade_);
    const bool fading = fade_ > 0.f && faded_ < fade_;
    bool ended = false;
    // The remainder carries over into the next round: 1.1 plus 0.3 in a clip of length 1.2
    // continues at 0.2. A loop of zero length takes the other branch and ends.
    if (wrap_ == WrapMode::loop && clip.length > 0.f) {
        time_ = std::fmod(time_, clip.length);
    } else if (time_ >= clip.length) {
        time_ = clip.length;  // holds the last key
        // A clip shorter than its blend must keep playing until the blend is done, or the pose
        // would freeze halfway. With length 0.125, fade 0.25 and steps of 0.125, the first step
        // reaches the last key at weight 0.5 and the second ends it.
        ended = !fading;
    }
    apply();
    if (ended) playing_ = false;
}

void ClipPlayer::apply() {
    // Clips are not meant to change once bound; if code changed them, apply what still fits.
    if (static_cast<size_t>(current_) >= std::min(clips_->size(), targets_.size())) return;
    const AnimationClipData& clip = (*clips_)[static_cast<size_t>(current_)];
    const std::vector<ObjRef>& targets = targets_[static_cast<size_t>(current_)];
    const bool blending = fade_ > 0.f && faded_ < fade_;
    const float w = blending ? faded_ / fade_ : 1.f;
    const size_t n = std::min(clip.tracks.size(), targets.size());
    for (size_t i = 0; i < n; ++i) {
        GameObject* g = targets[i].get();
        if (!g) continue;
        // Channels the track never keys come back empty and are neither blended nor written, so
        // other code can drive them.
        TrackPose p = sample(clip.tracks[i], time_);
        if (blending && i < from_.size()) {
            const Snapshot& s = from_[i];
            if (p.position) p.position = glm::mix(s.position, *p.position, w);
            if (p.rotation) p.rotation = slerp_clamped(s.rotation, *p.rotation, w);
            if (p.scale) p.scale = glm::mix(s.scale, *p.scale, w);
        }
        if (p.position) g->set_local_position(*p.position);
        if (p.rotation) g->set_local_rotation(*p.rotation);
        if (p.scale) g->set_local_scale(*p.scale);
    }
}

namespace {

int find_index(const std::vector<AnimationClipData>& clips, std::string_view name) {
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i].name == name) return static_cast<int>(i);
    return -1;
}

void unknown_clip(const GameObject& g, const char* component, std::string_view name) {
    log::warn(component, " on ", quote_text(g.name()), " has no clip ", quote_text(name));
}

}  // namespace

// ---- Animation -------------------------------------------------------------------------

const std::vector<AnimationClipData>& Animation::clip_list() const {
    if (const GameObject* source = clips_of.get())
        if (const auto* a = source->get_component<Animation>(); a && a != this) return a->clips;
    return clips;
}

int Animation::index_of(std::string_view name) const { return find_index(clip_list(), name); }

const AnimationClipData* Animation::find_clip(std::string_view name) const {
    int i = index_of(name);
    return i < 0 ? nullptr : &clip_list()[static_cast<size_t>(i)];
}

void Animation::bind_once() {
    // Bound when first needed, so code that adds the component can fill its clips first.
    if (player_.bound()) return;
    const GameObject* source = clips_of.get();
    if (source && !source->get_component<Animation>())
        log::warn("Animation on ", quote_text(object().name()), ": \"clips_of\" names ",
                  quote_text(source->name()), ", which has no Animation; its own clips play");
    player_.bind(object(), clip_list(), "Animation");
}

bool Animation::play(std::string_view name) {
    int i = index_of(name);
    if (i < 0) return unknown_clip(object(), "Animation", name), false;
    bind_once();
    player_.play(i, clip_list()[static_cast<size_t>(i)].wrap, runtime().frame_count());
    return true;
}

bool Animation::cross_fade(std::string_view name, float fade_length) {
    int i = index_of(name);
    if (i < 0) return unknown_clip(object(), "Animation", name), false;
    bind_once();
    if (player_.playing() && player_.current() == i) return true;
    player_.cross_fade(i, clip_list()[static_cast<size_t>(i)].wrap, fade_length,
                       runtime().frame_count());
    return true;
}

bool Animation::is_playing(std::string_view name) const {
    const auto i = static_cast<size_t>(player_.current());
    const std::vector<AnimationClipData>& list = clip_list();
    return player_.playing() && i < list.size() && list[i].name == name;
}

void Animation::start() {
    bind_once();
    if (!play_automatically || default_clip.empty() || player_.playing()) return;
    if (fade_in > 0.f)
        cross_fade(default_clip, fade_in);
    else
        play(default_clip);
}

void Animation::update() {
    player_.advance(runtime().time().delta_time(), runtime().frame_count());
}

void Animation::describe(TypeBuilder<Animation>& t) {
    t.field("clips", &Animation::clips);
    t.field("clips_of", &Animation::clips_of);
    t.field("default_clip", &Animation::default_clip);
    t.field("play_automatically", &Animation::play_automatically);
    t.field("fade_in", &Animation::fade_in);
}

// ---- Animator --------------------------------------------------------------------------

int Animator::index_of(std::string_view name) const { return find_index(clips, name); }

std::string Animator::state() const {
    const auto i = static_cast<size_t>(player_.current());
    return player_.current() >= 0 && i < clips.size() ? clips[i].name : std::string();
}

bool Animator::set_state(std::string_view name) {
    int i = index_of(name);
    if (i < 0) return unknown_clip(object(), "Animator", name), false;
    if (!player_.bound()) player_.bind(object(), clips, "Animator");
    // Asking for the running state again is harmless, so callers may repeat it each frame. A
    // finished "once" state no longer counts as playing and would start over.
    if (player_.playing() && player_.current() == i) return true;
    player_.cross_fade(i, wrap_of(i), kStateFade, runtime().frame_count());
    return true;
}

WrapMode Animator::wrap_of(int index) const {
    // The default state is the resting cycle: it loops whatever its clip says.
    const AnimationClipData& clip = clips[static_cast<size_t>(index)];
    return clip.name == default_state ? WrapMode::loop : clip.wrap;
}

void Animator::start() {
    if (!player_.bound()) player_.bind(object(), clips, "Animator");
    if (player_.current() >= 0) return;  // a state was set before the first frame
    if (default_state.empty()) {
        if (!clips.empty())
            log::warn("Animator on ", quote_text(object().name()), " has no default_state");
        return;
    }
    int i = index_of(default_state);
    if (i < 0) return unknown_clip(object(), "Animator", default_state);
    player_.play(i, wrap_of(i), runtime().frame_count());
}

void Animator::update() {
    // A negative speed becomes a step of 0, which advance ignores, so clips cannot run backwards.
    player_.advance(runtime().time().delta_time() * std::max(speed, 0.f), runtime().frame_count());
}

void Animator::describe(TypeBuilder<Animator>& t) {
    t.field("clips", &Animator::clips);
    t.field("default_state", &Animator::default_state);
    t.field("speed", &Animator::speed);
}

void register_animation_components() {
    auto& r = TypeRegistry::global();
    r.add<Animation>("Animation");
    r.add<Animator>("Animator");
}

}  // namespace sp
