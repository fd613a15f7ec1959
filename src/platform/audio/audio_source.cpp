/*
 * Lets an object play clips through the runtime's audio service. Starting a sound goes through
 * audio(), which refuses while the source is switched off, and params(), which copies the source's
 * settings into the play. Only the main voice's id is kept, in main_, where 0 means none;
 * one-shots can be reached only through their owner, which is how on_disable silences them.
 */
#include <algorithm>

#include "platform/audio/audio.h"
#include "core/game_object.h"
#include "core/log.h"
#include "core/runtime.h"

namespace sp {

namespace {
// v == v fails only for NaN, which std::clamp would pass through.
float clamp01(float v) { return v == v ? std::clamp(v, 0.f, 1.f) : 0.f; }  // NaN: silent
}  // namespace

// The two warning flags are never cleared, so a source that is enabled and disabled again stays
// quiet about it.
Audio* AudioSource::audio(const char* what) {
    // Reported once per source: game code may ask every frame.
    if (!active_and_enabled()) {
        // A switched-off source plays nothing, or its sound would outlive its on_disable.
        if (!warned_inactive_) {
            warned_inactive_ = true;
            log::warn("audio source on \"", object().name(), "\" cannot ", what,
                      " while it is disabled or its object inactive");
        }
        return nullptr;
    }
    Audio* a = Audio::of(runtime());
    if (!a && !warned_no_service_) {
        warned_no_service_ = true;
        log::warn("audio source on \"", object().name(), "\": the runtime has no audio service");
    }
    return a;
}

VoiceParams AudioSource::params(float volume_scale, bool one_shot) const {
    VoiceParams p;
    p.time = runtime().time().time_exact();
    p.object = object().name();
    // Each factor is clamped before multiplying: a volume of 2 with a scale of 0.5 gives 0.5, not
    // 1, and two negative values can't make a sound.
    p.volume = clamp01(clamp01(volume) * clamp01(volume_scale));
    // A one-shot never loops, as no id is kept to stop it by.
    p.loop = !one_shot && loop;
    p.one_shot = one_shot;
    p.spatial = spatial;
    p.position = object().position();
    p.group = music ? AudioGroup::music : AudioGroup::sound;
    return p;
}

void AudioSource::play() {
    if (clip.empty()) return;
    Audio* a = audio("play");
    if (!a) return;
    // Without this the old voice would play on under the new one, its id lost.
    if (main_) a->stop(main_);
    main_ = a->play(this, a->clip(clip.name), params(1.f, false), object().ref());
}

void AudioSource::stop() {
    if (!main_) return;
    // Asks for the service directly, because audio() would warn and refuse on a disabled source.
    if (Audio* a = Audio::of(runtime())) a->stop(main_);
    main_ = 0;
}

bool AudioSource::is_playing() const {
    if (!main_) return false;
    const Audio* a = Audio::of(runtime());
    // main_ keeps its id after the clip has run out, so only the service can tell.
    return a && a->playing(main_);
}

void AudioSource::play_one_shot(const ClipRef& one_shot, float volume_scale) {
    if (one_shot.empty()) return;
    Audio* a = audio("play a one-shot");
    if (!a) return;
    a->play(this, a->clip(one_shot.name), params(volume_scale, true), object().ref());
}

void AudioSource::on_enable() {
    if (play_on_enable) play();
}

void AudioSource::on_disable() {
    if (Audio* a = Audio::of(runtime())) a->stop_all_of(this);
    main_ = 0;
}

void AudioSource::describe(TypeBuilder<AudioSource>& t) {
    t.field("clip", &AudioSource::clip);
    t.field("volume", &AudioSource::volume);
    t.field("loop", &AudioSource::loop);
    t.field("play_on_enable", &AudioSource::play_on_enable);
    t.field("spatial", &AudioSource::spatial);
    t.field("music", &AudioSource::music);
}

void register_audio_components() { TypeRegistry::global().add<AudioSource>("AudioSource"); }

}  // namespace sp
