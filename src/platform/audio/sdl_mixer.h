#pragma once
// The windowed game's mixer: plays clips through SDL2_mixer.
//
// The voices are mixed with headroom and pass a limiter on the way out (see limiter.h).
// When no audio output can be opened (no sound card, no driver), it logs one warning and
// behaves as a silent mixer, so the game runs the same without sound.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/limiter.h"

struct Mix_Chunk;

namespace sp {

class SdlMixer final : public Mixer {
public:
    SdlMixer();
    ~SdlMixer() override;
    SdlMixer(const SdlMixer&) = delete;
    SdlMixer& operator=(const SdlMixer&) = delete;

    void start(VoiceId id, const AudioClip& clip, const VoiceParams& params) override;
    void stop(VoiceId id) override;
    void set_group_enabled(AudioGroup group, bool on) override;
    void set_group_gain(AudioGroup group, float gain) override;
    void move(VoiceId id, Vec3 position) override;
    void set_listener(Vec3 position, Quat rotation) override;

    // True when output is open; false in the silent fallback.
    bool live() const { return live_; }
    // Voices started and not stopped whose channel still plays them.
    size_t playing_voices() const;
    // The volume a voice's channel plays at now, 0 to 128 (SDL_mixer's full volume); -1 for a
    // voice that is not playing.
    int channel_volume(VoiceId id) const;
    // Whether SDL was built with the named audio driver (e.g. "dummy").
    static bool has_driver(std::string_view name);

private:
    struct Voice {
        int channel;
        AudioGroup group;
        float volume;
        bool spatial;
        Vec3 position;
    };
    Mix_Chunk* chunk(const AudioClip& clip);
    void apply(const Voice& v);  // volume and panning of the voice's channel
    bool owns(VoiceId id, int channel) const;
    // SDL_mixer's hook on the finished mix, run on the audio thread.
    static void limit(void* self, uint8_t* stream, int bytes);

    bool live_ = false;
    std::unique_ptr<Limiter> limiter_;  // only touched by the audio thread once output runs
    std::unordered_map<std::string, Mix_Chunk*> chunks_;  // nullptr: the file would not load
    std::unordered_map<VoiceId, Voice> voices_;
    std::vector<VoiceId> channel_voice_;  // which voice last took each channel
    bool sound_on_ = true, music_on_ = true;
    float sound_gain_ = 1.f, music_gain_ = 1.f;
    Vec3 listener_{0.f};
    Quat listener_rotation_{1.f, 0.f, 0.f, 0.f};
};

}  // namespace sp
