#include "platform/audio/sdl_mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/asset_file.h"
#include "core/log.h"

namespace sp {

namespace {
constexpr int kChannels = 32;  // overlapping plays; one more steals nothing, it is dropped
constexpr float kFullVolumeDistance = 3.f;  // metres: nearer spatial voices are not attenuated
// Every voice is mixed below full scale, so one clip alone never reaches the limiter; only
// several at once do.
constexpr float kHeadroom = 0.7f;
}  // namespace

void SdlMixer::limit(void* self, uint8_t* stream, int bytes) {
    auto* mixer = static_cast<SdlMixer*>(self);
    mixer->limiter_->process(reinterpret_cast<float*>(stream),
                             static_cast<size_t>(bytes) / sizeof(float));
}

bool SdlMixer::has_driver(std::string_view name) {
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i)
        if (name == SDL_GetAudioDriver(i)) return true;
    return false;
}

SdlMixer::SdlMixer() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log::warn("no audio output (", SDL_GetError(), "); the game plays silently");
        return;
    }
    // Mixed in floats: the sum of loud voices goes past full scale without wrapping or
    // clipping, and the limiter brings it back before the output.
    if (Mix_OpenAudio(44100, AUDIO_F32SYS, 2, 1024) != 0) {
        log::warn("no audio output (", Mix_GetError(), "); the game plays silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    live_ = true;
    Mix_AllocateChannels(kChannels);
    channel_voice_.assign(kChannels, 0);
    int rate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&rate, &format, &channels);
    if (format == AUDIO_F32SYS) {
        limiter_ = std::make_unique<Limiter>(rate, channels);
        Mix_SetPostMix(&SdlMixer::limit, this);
    } else {
        log::warn("audio output opened without float samples; loud mixes may clip");
    }
}

SdlMixer::~SdlMixer() {
    if (!live_) return;
    Mix_HaltChannel(-1);  // chunks must not play while they are freed
    Mix_SetPostMix(nullptr, nullptr);
    for (auto& [name, c] : chunks_)
        if (c) Mix_FreeChunk(c);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlMixer::chunk(const AudioClip& clip) {
    if (auto it = chunks_.find(clip.name); it != chunks_.end()) return it->second;
    // Read through the assets' own reader, so a FIFO or a huge file in the clip's place is
    // refused instead of blocking or filling memory; SDL_mixer decodes from the bytes.
    std::string bytes, why;
    Mix_Chunk* c = nullptr;
    if (read_asset_file(clip.file, bytes, why) != AssetRead::read) {
        why = clip.file.string() + " " + why;
    } else if (SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()))) {
        c = Mix_LoadWAV_RW(rw, 1);
        if (!c) why = Mix_GetError();
    } else {
        why = SDL_GetError();
    }
    // Reported once: the clip is cached as unplayable.
    if (!c) log::warn("sound \"", clip.name, "\" could not be loaded (", why, ")");
    chunks_.emplace(clip.name, c);
    return c;
}

bool SdlMixer::owns(VoiceId id, int channel) const {
    return channel >= 0 && channel < static_cast<int>(channel_voice_.size()) &&
           channel_voice_[static_cast<size_t>(channel)] == id;
}

void SdlMixer::start(VoiceId id, const AudioClip& clip, const VoiceParams& p) {
    if (!live_ || !clip.has_file()) return;
    Mix_Chunk* c = chunk(clip);
    if (!c) return;
    const int channel = Mix_PlayChannel(-1, c, p.loop ? -1 : 0);
    if (channel < 0 || channel >= static_cast<int>(channel_voice_.size())) return;  // all busy
    // A channel whose clip ended on its own is reused; its old voice no longer owns it.
    if (VoiceId old = channel_voice_[static_cast<size_t>(channel)]) voices_.erase(old);
    channel_voice_[static_cast<size_t>(channel)] = id;
    Voice v{channel, p.group, std::clamp(p.volume, 0.f, 1.f), p.spatial, p.position};
    apply(v);
    voices_.emplace(id, v);
}

void SdlMixer::stop(VoiceId id) {
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    const int channel = it->second.channel;
    if (owns(id, channel)) {
        Mix_HaltChannel(channel);
        channel_voice_[static_cast<size_t>(channel)] = 0;
    }
    voices_.erase(it);
}

void SdlMixer::set_group_enabled(AudioGroup group, bool on) {
    (group == AudioGroup::music ? music_on_ : sound_on_) = on;
    // Muted, not halted: the voices keep their place and are heard again when switched on.
    for (const auto& [id, v] : voices_)
        if (v.group == group) apply(v);
}

void SdlMixer::set_group_gain(AudioGroup group, float gain) {
    (group == AudioGroup::music ? music_gain_ : sound_gain_) = std::clamp(gain, 0.f, 1.f);
    for (const auto& [id, v] : voices_)
        if (v.group == group) apply(v);
}

void SdlMixer::move(VoiceId id, Vec3 position) {
    auto it = voices_.find(id);
    if (it == voices_.end() || !it->second.spatial) return;
    it->second.position = position;
    apply(it->second);
}

void SdlMixer::set_listener(Vec3 position, Quat rotation) {
    listener_ = position;
    listener_rotation_ = rotation;
    for (const auto& [id, v] : voices_)
        if (v.spatial) apply(v);
}

void SdlMixer::apply(const Voice& v) {
    if (!live_) return;
    const bool music = v.group == AudioGroup::music;
    const bool on = music ? music_on_ : sound_on_;
    float gain = on ? v.volume * (music ? music_gain_ : sound_gain_) * kHeadroom : 0.f;
    uint8_t left = 255, right = 255;
    if (v.spatial) {
        const Vec3 to = v.position - listener_;
        const float d = glm::length(to);
        if (d > kFullVolumeDistance) gain *= kFullVolumeDistance / d;
        if (d > 1e-3f) {
            // -1: fully left of the listener, 1: fully right; the far side keeps some level.
            const float side = glm::dot(to / d, listener_rotation_ * Vec3(1.f, 0.f, 0.f));
            left = static_cast<uint8_t>(std::lround(255.f * std::min(1.f, 1.f - 0.6f * side)));
            right = static_cast<uint8_t>(std::lround(255.f * std::min(1.f, 1.f + 0.6f * side)));
        }
    }
    Mix_SetPanning(v.channel, left, right);
    Mix_Volume(v.channel, static_cast<int>(std::lround(gain * MIX_MAX_VOLUME)));
}

int SdlMixer::channel_volume(VoiceId id) const {
    auto it = voices_.find(id);
    if (!live_ || it == voices_.end() || !owns(id, it->second.channel)) return -1;
    return Mix_Volume(it->second.channel, -1);
}

size_t SdlMixer::playing_voices() const {
    if (!live_) return 0;
    size_t n = 0;
    for (const auto& [id, v] : voices_)
        if (owns(id, v.channel) && Mix_Playing(v.channel)) ++n;
    return n;
}

}  // namespace sp
