#include "platform/audio/audio.h"

#include <cstdlib>
#include <limits>
#include <system_error>

#include "core/asset_name.h"
#include "core/game_object.h"
#include "core/log.h"
#include "core/runtime.h"
#include "platform/audio/volume_settings.h"
#include "platform/camera.h"

namespace sp {

// An empty variable counts as unset. An empty result means there is no second folder; whether a
// returned folder exists is left to the caller.
std::filesystem::path generated_sound_dir() {
    if (const char* env = std::getenv("STRIKEPOINT_SOUNDS"); env && *env) return env;
#ifdef STRIKEPOINT_GENERATED_SOUNDS
    return STRIKEPOINT_GENERATED_SOUNDS;
#else
    return {};
#endif
}

namespace {
// Plays checked for their end in the frame they end may be off by the clock's rounding.
constexpr double kTimeSlack = 1e-6;
}  // namespace

void RecordingMixer::start(VoiceId id, const AudioClip& clip, const VoiceParams& p) {
    PlayRecord r;
    r.voice = id;
    r.time = p.time;
    r.object = p.object;
    r.clip = clip.name;
    r.one_shot = p.one_shot;
    r.volume = p.volume;
    r.loop = p.loop;
    r.spatial = p.spatial;
    r.group = p.group;
    // Holds the switch as it was at the start; later switching does not change records already
    // made.
    r.muted = p.group == AudioGroup::music ? !music_on_ : !sound_on_;
    // A long headless run (the autopilot, a soak) must not grow without end: the oldest half
    // goes once the list is full.
    if (plays_.size() >= kMaxPlays)
        plays_.erase(plays_.begin(), plays_.begin() + static_cast<long>(kMaxPlays / 2));
    // Right after a trim the list holds 4097 plays: 8192 less the oldest 4096, plus this one.
    // Dropping half at once keeps the costly shift rare.
    plays_.push_back(std::move(r));
}

void RecordingMixer::set_group_enabled(AudioGroup group, bool on) {
    (group == AudioGroup::music ? music_on_ : sound_on_) = on;
}

void RecordingMixer::set_group_gain(AudioGroup group, float gain) {
    (group == AudioGroup::music ? music_gain_ : sound_gain_) = gain;
}

Audio::Audio(Runtime& rt, std::unique_ptr<Mixer> mixer) : rt_(rt), mixer_(std::move(mixer)) {
    if (!mixer_) mixer_ = std::make_unique<RecordingMixer>();
    // Null unless the mixer is a RecordingMixer; plays() relies on that.
    recording_ = dynamic_cast<RecordingMixer*>(mixer_.get());
}

void Audio::set_mixer(std::unique_ptr<Mixer> mixer) {
    if (!mixer) mixer = std::make_unique<RecordingMixer>();
    // The old mixer's voices go quiet; the service still times them, so they end as planned.
    for (const auto& [id, v] : voices_) mixer_->stop(id);
    mixer_ = std::move(mixer);
    recording_ = dynamic_cast<RecordingMixer*>(mixer_.get());
    mixer_->set_group_enabled(AudioGroup::sound, sound_on_);
    mixer_->set_group_enabled(AudioGroup::music, music_on_);
    mixer_->set_group_gain(AudioGroup::sound, sound_gain_);
    mixer_->set_group_gain(AudioGroup::music, music_gain_);
}

Audio* Audio::of(Runtime& rt) { return rt.service<Audio>(); }

double Audio::now() const { return static_cast<double>(rt_.time().unscaled_time()); }

// Failures are cached like successes, which is why each name warns once. Entries are never removed
// and unordered_map keeps its elements in place, so the returned reference lasts as long as the
// service.
const AudioClip& Audio::clip(std::string_view name) {
    std::string key(name);
    if (auto it = clips_.find(key); it != clips_.end()) return it->second;
    AudioClip c;
    c.name = key;
    const std::string shown = "sounds/" + key + ".wav";
    if (!valid_asset_name(key)) {
        log::warn("sound \"", key, "\" is not a valid sound name (", kAssetNameRule,
                  "); it plays silently");
    } else {
        std::filesystem::path file = rt_.asset_dir() / "sounds" / (key + ".wav");
        // With an error code, exists() returns false instead of throwing, so a path that can't be
        // examined counts as missing.
        std::error_code ec;
        std::string why;
        // The assets' own clip wins, even a broken one; the generated clips fill in the ones
        // they lack.
        if (!std::filesystem::exists(file, ec)) {
            const std::filesystem::path dir = generated_sound_dir();
            if (!dir.empty() && std::filesystem::exists(dir / (key + ".wav"), ec))
                file = dir / (key + ".wav");
        }
        if (!std::filesystem::exists(file, ec)) {
            log::warn("sound \"", key, "\": there is no file ", shown, "; it plays silently");
        } else if (!read_wav_header(file, c, why)) {
            c.length = AudioClip::kDefaultLength;
            log::warn("sound \"", key, "\": ", shown, " ", why, "; it plays silently");
        } else {
            // Set only after the header was read, so has_file() is false for every clip that plays
            // silently.
            c.file = std::move(file);
        }
    }
    return clips_.emplace(std::move(key), std::move(c)).first->second;
}

VoiceId Audio::play(const AudioSource* owner, const AudioClip& clip, const VoiceParams& params,
                    ObjRef follow) {
    const VoiceId id = next_voice_++;
    // A 0.5 s clip started at 10 ends at 10.5; an infinite end keeps a loop going until it is
    // stopped.
    const double end = params.loop ? std::numeric_limits<double>::infinity() : now() + clip.length;
    voices_.emplace(id, Voice{owner, follow, end, params.spatial});
    mixer_->start(id, clip, params);
    return id;
}

void Audio::stop(VoiceId id) {
    // erase returns 0 for an id that has ended or was never given out, so stopping twice is
    // harmless.
    if (voices_.erase(id)) mixer_->stop(id);
}

void Audio::stop_all_of(const AudioSource* owner) {
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (it->second.owner == owner) {
            mixer_->stop(it->first);
            it = voices_.erase(it);
        } else {
            ++it;
        }
    }
}

bool Audio::playing(VoiceId id) const {
    auto it = voices_.find(id);
    // The exact opposite of begin_frame's test, with the same slack, so the two agree on when a
    // voice is over even if begin_frame has not run yet.
    return it != voices_.end() && now() + kTimeSlack < it->second.end;
}

void Audio::set_sound_enabled(bool on) {
    sound_on_ = on;
    mixer_->set_group_enabled(AudioGroup::sound, on);
}

void Audio::set_music_enabled(bool on) {
    music_on_ = on;
    mixer_->set_group_enabled(AudioGroup::music, on);
}

const std::vector<PlayRecord>& Audio::plays() const {
    static const std::vector<PlayRecord> kNone;
    return recording_ ? recording_->plays() : kNone;
}

void Audio::begin_frame(Runtime&) {
    const Store& store = rt_.store();
    if (volumes_read_ != store.generation()) {
        volumes_read_ = store.generation();
        sound_gain_ = volume_gain(store, kEffectsVolumeKey);
        music_gain_ = volume_gain(store, kMusicVolumeKey);
        mixer_->set_group_gain(AudioGroup::sound, sound_gain_);
        mixer_->set_group_gain(AudioGroup::music, music_gain_);
    }
    const double t = now() + kTimeSlack;
    for (auto it = voices_.begin(); it != voices_.end();) {
        if (it->second.end <= t) {
            mixer_->stop(it->first);
            it = voices_.erase(it);
        } else {
            ++it;
        }
    }
}

void Audio::draw(Runtime&) {
    if (const Camera* cam = Camera::main())
        mixer_->set_listener(cam->object().position(), cam->object().rotation());
    // A voice whose object is gone gets no more moves, but runs on to its end.
    for (const auto& [id, v] : voices_)
        if (v.spatial)
            if (const GameObject* g = v.object.get()) mixer_->move(id, g->position());
}

}  // namespace sp
