#pragma once
// Sound for the game: clips by name, sources on objects, and the service that mixes them.
//
// Clips are WAV files under assets/sounds/NAME.wav; a clip the assets lack is looked for in
// the folder of generated clips (generated_sound_dir). Sounds are optional assets: a clip with no
// file is reported once and plays silently for 1 s, so a missing sound never stops the game.
// The service hands every play to a mixer. Headless runs use the recording mixer, which plays
// nothing and lists every play for tests; the windowed build plugs in a mixer with real output.
//
// Sounds run on the real clock (unscaled time): pausing the game through the time scale does
// not stretch a sound that is already playing, as on the device.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/component.h"
#include "core/fields.h"
#include "core/math.h"
#include "core/service.h"

namespace sp {

class AudioSource;

// A clip by name, as scene data and code refer to it.
struct ClipRef {
    std::string name;  // empty: no clip
    bool empty() const { return name.empty(); }
    friend bool operator==(const ClipRef&, const ClipRef&) = default;
};

// Scene data names a clip by text; null (or leaving the field out) is none. Lists of clips
// use the list codec with this one for each entry.
template <>
struct FieldCodec<ClipRef> {
    static std::string name() { return "a sound name (a text) or null"; }
    static bool load(ClipRef& v, const nlohmann::json& j, RefResolver& r, std::string& err);
    static bool missing(const ClipRef& v) { return v.empty(); }
};

// A clip the service knows: where its file is and how long it plays.
struct AudioClip {
    static constexpr float kDefaultLength = 1.f;  // seconds, when the file gives none

    std::string name;
    std::filesystem::path file;  // empty when there is no usable file
    float length = kDefaultLength;
    int sample_rate = 0;
    int channels = 0;
    bool has_file() const { return !file.empty(); }
};

// Reads the format and length of a WAV file from its header (no samples are decoded); false,
// with why, when the file is not a regular file or not a WAV file.
bool read_wav_header(const std::filesystem::path& file, AudioClip& clip, std::string& why);

// The second folder searched for NAME.wav: the STRIKEPOINT_SOUNDS variable when set, else the
// clips tools/make_sounds wrote at build time.
std::filesystem::path generated_sound_dir();

// Music and sound effects are switched on and off apart (the menu's two toggles).
enum class AudioGroup { sound, music };

using VoiceId = uint32_t;  // one play; never reused in a runtime

// A play as the service hands it to the mixer.
struct VoiceParams {
    double time = 0;     // game time of the play
    std::string object;  // the playing object's name
    float volume = 1.f;  // 0 to 1: the source's volume times the one-shot's
    bool loop = false;
    bool one_shot = false;
    bool spatial = false;
    Vec3 position{0.f};  // the object's world position
    AudioGroup group = AudioGroup::sound;
};

// Where plays go. The service does the bookkeeping (which voice plays, when it ends); a mixer
// only outputs.
class Mixer {
public:
    virtual ~Mixer() = default;
    virtual void start(VoiceId id, const AudioClip& clip, const VoiceParams& params) = 0;
    // The voice is over: stopped, or its clip has ended. Unknown ids are ignored.
    virtual void stop(VoiceId id) = 0;
    // Voices of a switched-off group keep their timing but are not heard.
    virtual void set_group_enabled(AudioGroup group, bool on) = 0;
    // The player's volume for a group, 0 to 1, on top of each voice's own; playing voices
    // follow at once.
    virtual void set_group_gain(AudioGroup group, float gain) = 0;
    // Spatial voices follow their objects, heard from the listener (the main camera).
    virtual void move(VoiceId, Vec3 /*position*/) {}
    virtual void set_listener(Vec3 /*position*/, Quat /*rotation*/) {}
};

// What the recording mixer keeps of one play.
struct PlayRecord {
    VoiceId voice = 0;
    double time = 0;
    std::string object;
    std::string clip;
    bool one_shot = false;
    float volume = 1.f;
    bool loop = false;
    bool spatial = false;
    AudioGroup group = AudioGroup::sound;
    bool muted = false;  // its group was switched off when it started
};

// The headless mixer: silent, lists the plays in order (the latest kMaxPlays at the most).
class RecordingMixer final : public Mixer {
public:
    static constexpr size_t kMaxPlays = 8192;

    void start(VoiceId id, const AudioClip& clip, const VoiceParams& params) override;
    void stop(VoiceId) override {}
    void set_group_enabled(AudioGroup group, bool on) override;
    void set_group_gain(AudioGroup group, float gain) override;
    float group_gain(AudioGroup group) const {
        return group == AudioGroup::music ? music_gain_ : sound_gain_;
    }

    const std::vector<PlayRecord>& plays() const { return plays_; }
    void clear() { plays_.clear(); }

private:
    std::vector<PlayRecord> plays_;
    bool sound_on_ = true, music_on_ = true;
    float sound_gain_ = 1.f, music_gain_ = 1.f;
};

class Audio final : public Service {
public:
    // Without a mixer, the recording mixer.
    explicit Audio(Runtime& rt, std::unique_ptr<Mixer> mixer = nullptr);
    // The runtime's audio, or nullptr when it has none.
    static Audio* of(Runtime& rt);

    // The clip of this name, found (and its header read) on first use; a name with no file is
    // reported once.
    const AudioClip& clip(std::string_view name);

    // Starts a play for `owner` (a source; it only identifies the owner's plays).
    VoiceId play(const AudioSource* owner, const AudioClip& clip, const VoiceParams& params,
                 ObjRef follow);
    void stop(VoiceId id);
    void stop_all_of(const AudioSource* owner);
    // True from the play until it is stopped or its clip's length has passed.
    bool playing(VoiceId id) const;

    void set_sound_enabled(bool on);
    void set_music_enabled(bool on);
    bool sound_enabled() const { return sound_on_; }
    bool music_enabled() const { return music_on_; }
    bool group_enabled(AudioGroup g) const {
        return g == AudioGroup::music ? music_on_ : sound_on_;
    }
    // The player's effects and music volumes (volume_settings.h), 0 to 1; the service reads
    // them from the store each time it changes.
    float group_gain(AudioGroup g) const { return g == AudioGroup::music ? music_gain_ : sound_gain_; }

    Mixer& mixer() { return *mixer_; }
    // Replaces the mixer (nullptr: the recording one), e.g. with real output once a window is
    // open; the new mixer is told which groups are switched off.
    void set_mixer(std::unique_ptr<Mixer> mixer);
    // The latest plays (at most RecordingMixer::kMaxPlays) with the recording mixer; empty
    // with any other.
    const std::vector<PlayRecord>& plays() const;

    // Ends the plays whose clip is over, and applies the volumes when the store changed.
    void begin_frame(Runtime&) override;
    void draw(Runtime&) override;         // moves spatial voices and the listener

private:
    struct Voice {
        const AudioSource* owner;
        ObjRef object;
        double end;  // unscaled time; infinity for a loop
        bool spatial;
    };
    double now() const;

    Runtime& rt_;
    std::unique_ptr<Mixer> mixer_;
    RecordingMixer* recording_ = nullptr;
    std::unordered_map<std::string, AudioClip> clips_;
    std::unordered_map<VoiceId, Voice> voices_;
    VoiceId next_voice_ = 1;
    bool sound_on_ = true, music_on_ = true;
    float sound_gain_ = 1.f, music_gain_ = 1.f;
    std::optional<uint32_t> volumes_read_;  // the store generation the volumes are from
};

// Plays clips from an object: one main clip (restarted by play, stopped by stop) and any
// number of overlapping one-shots. A source plays only while it is enabled and its object
// active: disabling or deactivating it stops everything it plays.
class AudioSource final : public Component {
public:
    ClipRef clip;
    float volume = 1.f;  // 0 to 1
    bool loop = false;
    bool play_on_enable = false;
    bool spatial = false;  // heard from where its object is, else everywhere alike
    bool music = false;    // follows the music switch instead of the sound switch

    // Plays the main clip from the start, restarting it if it plays.
    void play();
    void stop();
    bool is_playing() const;
    // Plays `clip` on top of whatever the source plays; the main clip goes on.
    void play_one_shot(const ClipRef& clip, float volume = 1.f);

    static void describe(TypeBuilder<AudioSource>& t);

protected:
    void on_enable() override;
    void on_disable() override;

private:
    Audio* audio(const char* what);
    VoiceParams params(float volume_scale, bool one_shot) const;

    VoiceId main_ = 0;
    bool warned_inactive_ = false, warned_no_service_ = false;
};

void register_audio_components();

}  // namespace sp
