// Audio: sources, one-shots, the recording mixer, clips and their WAV headers, scene data.

#include "platform/audio/audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/log.h"
#include "core/runtime.h"
#include "core/scene_loader.h"
#include "core/statics.h"
#include "platform/audio/volume_settings.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

namespace fs = std::filesystem;

// A list of clips, as a footstep player would hold.
struct AudioTestSteps : Component {
    // Filled in order from a JSON array of sound names.
    std::vector<ClipRef> steps;
    static void describe(TypeBuilder<AudioTestSteps>& t) {
        // Being required reaches into the list: a null entry is an error that gives the entry's
        // index.
        t.field("steps", &AudioTestSteps::steps).required();
    }
};

// Runs the Audio service on a headless runtime whose mixer records plays instead of sounding them.
// Tests start sounds through sources, move the clock with run, and read the outcome from plays and
// from the voices listed there.
class AudioTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 0.1;

    AudioTest() {
        // Statics are reset before the types are registered and the runtime is built, and once
        // more after the runtime is gone.
        reset_statics();
        register_audio_components();
        TypeRegistry::global().add<AudioTestSteps>("AudioTestSteps");
        RuntimeOptions o;
        // A fixed seed keeps anything drawn from the runtime's random numbers the same in each
        // run.
        o.seed = 7;
        o.save_dir = save_.path();
        o.asset_dir = assets_.path();
        runtime_ = test::make_headless_runtime(o);
        // The service is added by hand; audio() below dereferences it without a check.
        runtime_->add_service(std::make_unique<Audio>(*runtime_));
    }
    ~AudioTest() override {
        // Has to happen here, because the member would otherwise be destroyed only after the
        // statics were reset.
        runtime_.reset();
        reset_statics();
    }

    Runtime& rt() { return *runtime_; }
    Audio& audio() { return *Audio::of(rt()); }
    // Asks the service on each call, because the list belongs to the current mixer and a swapped
    // mixer brings its own.
    const std::vector<PlayRecord>& plays() { return audio().plays(); }
    // Steps in frames of 0.1 s, so sounds are seen to end on those steps: a 0.25 s clip is over by
    // 0.3 s.
    void run(double seconds) { rt().run_seconds(seconds, kFrame); }

    // Makes a new object for each source. The clip needs no file, since a sound without one still
    // plays, silently, for one second.
    AudioSource& source(const std::string& object, const std::string& clip) {
        auto& s = rt().create_object(object).add_component<AudioSource>();
        s.clip = ClipRef{clip};
        return s;
    }

    // A PCM file of `frames` sample frames; `info` puts an odd-sized chunk before the samples,
    // as editors do; `declared` overrides the data chunk's size field.
    fs::path write_wav(const std::string& name, uint32_t rate, uint16_t channels, uint16_t bits,
                       uint32_t frames, bool info = false, uint32_t declared = 0) {
        std::string out;
        // WAV fields are little-endian, so the lowest byte goes first whatever the machine's own
        // order.
        auto u16 = [&](uint32_t v) {
            for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        };
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
        };
        // Bytes in one sample frame across all channels. Mono at 16 bits gives 2, so 11025 frames
        // take 22050 bytes.
        const uint32_t block = channels * bits / 8u;
        const uint32_t bytes = frames * block;
        out += "RIFF";
        // Holds the place of the RIFF size, which is known only once everything else has been
        // written.
        u32(0);
        out += "WAVE";
        out += "fmt ";
        // The format fields that follow add up to 16 bytes: four of two bytes and two of four.
        u32(16);
        // Format tag 1 is uncompressed PCM.
        u16(1);
        u16(channels);
        u32(rate);
        u32(rate * block);
        u16(block);
        u16(bits);
        if (info) {
            out += "LIST";
            // The size field says 5 although 6 bytes follow, because RIFF leaves padding out of
            // the size. A parser that forgets the pad byte would look for the data chunk one byte
            // too early.
            u32(5);
            out += "INFOx";
            out.push_back('\0');  // padding to an even size
        }
        out += "data";
        // Zero means that the true size is written, so this helper cannot declare an empty data
        // chunk over real samples.
        u32(declared ? declared : bytes);
        out.append(bytes, '\0');
        // The RIFF size leaves out the tag and the size field themselves, 8 bytes in all. It is
        // patched into bytes 4 to 7.
        const uint32_t riff = static_cast<uint32_t>(out.size() - 8);
        for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<char>((riff >> (8 * i)) & 0xff);
        return write_file("sounds/" + name + ".wav", out);
    }

    // Returns the full path, so that a test can move the file elsewhere.
    fs::path write_file(const std::string& rel, const std::string& bytes) {
        fs::path p = assets_.path() / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

    // Declared ahead of the runtime so that the folders are removed after it is destroyed.
    test::TempDir save_{"strikepoint-save"};
    test::TempDir assets_{"strikepoint-assets"};
    std::unique_ptr<Runtime> runtime_;
};

TEST_F(AudioTest, SourceAddedAtRunTimePlaysFromTheStartAndRestartsWhenPlayedAgain) {
    write_wav("rifle_shot", 22050, 1, 16, 11025);  // 0.5 s
    AudioSource& s = source("Rifle", "rifle_shot");
    EXPECT_FALSE(s.is_playing());

    s.play();
    ASSERT_EQ(plays().size(), 1u);
    EXPECT_EQ(plays()[0].clip, "rifle_shot");
    EXPECT_FALSE(plays()[0].one_shot);
    EXPECT_FALSE(plays()[0].loop) << "a source added by code does not loop";
    EXPECT_FLOAT_EQ(plays()[0].volume, 1.f) << "and plays at full volume";
    run(0.3);
    EXPECT_TRUE(s.is_playing());

    // At this point 0.3 s of the first play have run. Each play gets a voice of its own, which is
    // how the old one can be asked about after the restart.
    s.play();  // restarts: a new play from the start, the old one ends now
    ASSERT_EQ(plays().size(), 2u);
    EXPECT_FALSE(audio().playing(plays()[0].voice));
    EXPECT_TRUE(audio().playing(plays()[1].voice));
    // 0.6 s after the first play, so a source that had ignored the second call would be silent by
    // now.
    run(0.3);
    EXPECT_TRUE(s.is_playing()) << "0.3 s into the restarted 0.5 s clip";
    run(0.3);
    EXPECT_FALSE(s.is_playing()) << "the clip has run its length";
}

TEST_F(AudioTest, OneShotsOverlapAndLeaveTheMainClipPlaying) {
    write_wav("reload", 8000, 1, 16, 2000);  // 0.25 s
    // This clip has no file and would last one second; looping keeps it going.
    AudioSource& s = source("Rifle", "engine_hum");
    s.loop = true;
    s.volume = 0.8f;
    s.play();
    // The recorded volume is 0.8 * 0.5 = 0.4. The later call gives no volume and gets the source's
    // 0.8 unchanged.
    s.play_one_shot(ClipRef{"reload"}, 0.5f);
    // Sets the two one-shots 0.1 s apart, so the first ends at 0.25 s and the second at 0.35 s.
    run(0.1);
    s.play_one_shot(ClipRef{"reload"});

    ASSERT_EQ(plays().size(), 3u);
    EXPECT_TRUE(plays()[0].loop);
    for (size_t i : {1u, 2u}) {
        EXPECT_TRUE(plays()[i].one_shot);
        EXPECT_FALSE(plays()[i].loop) << "one-shots never loop";
        EXPECT_TRUE(audio().playing(plays()[i].voice)) << "both one-shots sound together";
    }
    EXPECT_FLOAT_EQ(plays()[1].volume, 0.4f) << "the source's volume times the one-shot's";
    EXPECT_FLOAT_EQ(plays()[2].volume, 0.8f);
    EXPECT_TRUE(s.is_playing());

    // Now at 0.3 s, between the two ends.
    run(0.2);
    EXPECT_FALSE(audio().playing(plays()[1].voice));
    EXPECT_TRUE(audio().playing(plays()[2].voice));
    // At 0.4 s both one-shots are over.
    run(0.1);
    EXPECT_FALSE(audio().playing(plays()[2].voice));
    EXPECT_TRUE(s.is_playing()) << "the looping main clip goes on";
}

TEST_F(AudioTest, PlayOnEnablePlaysEachTimeTheSourceIsEnabled) {
    GameObject& radio = rt().create_object("Radio");
    // The object is switched off before the source is added, so the source can be given its clip
    // and its flag before it is first enabled.
    radio.set_active(false);
    auto& s = radio.add_component<AudioSource>();
    s.clip = ClipRef{"static"};
    s.play_on_enable = true;
    EXPECT_TRUE(plays().empty());

    radio.set_active(true);
    ASSERT_EQ(plays().size(), 1u);
    EXPECT_EQ(plays()[0].object, "Radio");
    EXPECT_TRUE(s.is_playing());
    // Disabling ends the running play, and enabling starts a new one from the beginning instead of
    // resuming the old one.
    s.set_enabled(false);
    s.set_enabled(true);
    EXPECT_EQ(plays().size(), 2u);
    EXPECT_TRUE(s.is_playing());
}

TEST_F(AudioTest, LoopingSourceStopsWhenSwitchedOffAnyWay) {
    struct Case {
        const char* what;
        // Gets the runtime and the parent as well as the source, as each case switches off at a
        // different level.
        void (*off)(Runtime&, GameObject& parent, AudioSource&);
    };
    const Case cases[] = {
        {"source disabled", [](Runtime&, GameObject&, AudioSource& s) { s.set_enabled(false); }},
        {"object deactivated",
         [](Runtime&, GameObject&, AudioSource& s) { s.object().set_active(false); }},
        {"parent deactivated",
         [](Runtime&, GameObject& parent, AudioSource&) { parent.set_active(false); }},
        {"object removed",
         [](Runtime& rt, GameObject&, AudioSource& s) {
             rt.destroy(s.object());
             // destroy only marks the object; the frame carries the removal out, and the voice
             // must stop with it.
             rt.run_frames(1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject& truck = rt().create_object("Truck");
        GameObject& engine = rt().create_object("Engine", &truck);
        auto& s = engine.add_component<AudioSource>();
        s.clip = ClipRef{"engine_loop"};
        s.loop = true;
        s.play();
        // The record grows from case to case, so the play of this case is the last entry and not
        // the first.
        const size_t first = plays().size() - 1;
        // The clip has no file and so counts as one second. Five seconds are several loops.
        run(5.0);
        ASSERT_TRUE(s.is_playing()) << "a loop outlasts its clip";

        // One case removes the object, after which s must not be touched. The reference taken
        // beforehand tells whether it still exists.
        const ObjRef engine_ref = engine.ref();
        c.off(rt(), truck, s);
        EXPECT_FALSE(audio().playing(plays()[first].voice));
        if (engine_ref.get()) {
            EXPECT_FALSE(s.is_playing());
        }
        // Removes the child along with the truck, so the next case starts without this loop.
        rt().destroy(truck);
        rt().run_frames(1);
    }
}

TEST_F(AudioTest, SwitchedOffSourceIgnoresPlaysAndSaysSoOnce) {
    LogCapture log;
    AudioSource& s = source("Door", "creak");
    // Two calls are refused below, yet only one warning may name this source.
    s.set_enabled(false);
    s.play();
    s.play_one_shot(ClipRef{"slam"});
    EXPECT_TRUE(plays().empty());
    EXPECT_FALSE(s.is_playing());
    long warnings = std::count_if(log.lines().begin(), log.lines().end(), [](const LogLine& l) {
        return l.level == LogLevel::warn && l.text.find("Door") != std::string::npos;
    });
    EXPECT_EQ(warnings, 1);
}

TEST_F(AudioTest, ClipWithoutFileIsReportedOnceAndPlaysSilentlyForOneSecond) {
    LogCapture log;
    AudioSource& s = source("Grenade", "explosion_far");
    // Each play looks the missing clip up again, and so does the one-shot, but the report is made
    // only the first time.
    for (int i = 0; i < 3; ++i) s.play();
    s.play_one_shot(ClipRef{"explosion_far"});
    EXPECT_EQ(plays().size(), 4u) << "plays of a missing clip still count";
    long reports = std::count_if(log.lines().begin(), log.lines().end(), [](const LogLine& l) {
        return l.level == LogLevel::warn && l.text.find("explosion_far") != std::string::npos;
    });
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(log.contains("sounds/explosion_far.wav"));
    EXPECT_FALSE(audio().clip("explosion_far").has_file());

    // The clock has not moved since the last play, so this is 0.9 s into the one second that a
    // missing clip lasts.
    run(0.9);
    EXPECT_TRUE(s.is_playing());
    // 1.1 s, past the assumed length.
    run(0.2);
    EXPECT_FALSE(s.is_playing());
}

TEST_F(AudioTest, RecordListsEveryPlayInOrderWithTimeObjectAndKind) {
    AudioSource& rifle = source("Rifle", "shot");
    AudioSource& soldier = source("Soldier", "shout");
    rifle.play();
    run(0.5);
    soldier.play_one_shot(ClipRef{"hurt"}, 0.25f);
    run(0.5);
    rifle.play_one_shot(ClipRef{"shell"});
    soldier.play();

    struct Want {
        const char* object;
        const char* clip;
        bool one_shot;
        double time;
        float volume;
    };
    // The order is that of the calls: the last two share a time of 1.0, and only their position
    // tells which came first. The one-shot at 0.25 comes from a source at full volume.
    const Want want[] = {{"Rifle", "shot", false, 0.0, 1.f},
                         {"Soldier", "hurt", true, 0.5, 0.25f},
                         {"Rifle", "shell", true, 1.0, 1.f},
                         {"Soldier", "shout", false, 1.0, 1.f}};
    // An ASSERT, because the loop indexes the record by the size of the table.
    ASSERT_EQ(plays().size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plays()[i].object, want[i].object);
        EXPECT_EQ(plays()[i].clip, want[i].clip);
        EXPECT_EQ(plays()[i].one_shot, want[i].one_shot);
        EXPECT_NEAR(plays()[i].time, want[i].time, 1e-6);
        EXPECT_FLOAT_EQ(plays()[i].volume, want[i].volume);
    }
}

TEST_F(AudioTest, ClipLengthComesFromTheWavHeader) {
    struct Case {
        const char* name;
        uint32_t rate;
        uint16_t channels, bits;
        uint32_t frames;
        bool info;
        uint32_t declared;
        float length;
    };
    // The length is sample frames divided by rate: 11025 / 44100 is 0.25 s, and 44100 / 22050 is 2
    // s even with two channels. The tagged file has a chunk to skip before its samples. The
    // streamed one declares more bytes than the file holds, so its length must come from the 16000
    // bytes present: 8000 frames, 1 s.
    const Case cases[] = {
        {"mono16", 44100, 1, 16, 11025, false, 0, 0.25f},
        {"stereo8", 22050, 2, 8, 44100, false, 0, 2.f},
        {"tagged", 8000, 1, 16, 4000, true, 0, 0.5f},
        {"streamed", 8000, 1, 16, 8000, false, 0xffffffffu, 1.f},  // size unknown when written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_wav(c.name, c.rate, c.channels, c.bits, c.frames, c.info, c.declared);
        const AudioClip& clip = audio().clip(c.name);
        EXPECT_TRUE(clip.has_file());
        EXPECT_NEAR(clip.length, c.length, 1e-6f);
        EXPECT_EQ(clip.sample_rate, static_cast<int>(c.rate));
        EXPECT_EQ(clip.channels, c.channels);
    }

    write_wav("short", 8000, 1, 16, 800);  // 0.1 s: the play ends that much later
    AudioSource& s = source("Pistol", "short");
    s.play();
    // The play ends on the frame that reaches its length exactly, not one frame later.
    run(0.1);
    EXPECT_FALSE(s.is_playing());
}

TEST_F(AudioTest, BrokenWavFileIsReportedAndCountsAsOneSecond) {
    LogCapture log;
    // The length is passed because the text contains zero bytes, at which a plain C string would
    // end. The header is well formed, but its size of 4 covers only the WAVE tag, so no chunk
    // follows.
    write_file("sounds/broken.wav", std::string("RIFF\x04\0\0\0WAVE", 12));
    write_file("sounds/text.wav", "this is not a sound");
    for (const char* name : {"broken", "text"}) {
        const AudioClip& clip = audio().clip(name);
        EXPECT_FALSE(clip.has_file()) << name;
        EXPECT_FLOAT_EQ(clip.length, 1.f) << name;
    }
    EXPECT_TRUE(log.contains("sounds/broken.wav has no format chunk", LogLevel::warn));
    EXPECT_TRUE(log.contains("sounds/text.wav is not a WAV file", LogLevel::warn));
}

TEST_F(AudioTest, SoundsRunOnTheRealClockWhenTheGameIsPaused) {
    AudioSource& s = source("Menu", "click");
    s.play();
    // Game time stands still from here on, while run still moves the real clock. After 1.2 s the
    // one second of a clip without a file is over.
    rt().time().set_time_scale(0.f);
    run(1.2);
    EXPECT_FALSE(s.is_playing());
}

TEST_F(AudioTest, SoundAndMusicSwitchesMuteTheirOwnGroup) {
    AudioSource& shot = source("Rifle", "shot");
    AudioSource& theme = source("Jukebox", "theme");
    theme.music = true;
    theme.loop = true;

    // The switches are set opposite ways for the two rounds of plays, so a mute that reached the
    // wrong group would show in either round.
    audio().set_sound_enabled(false);
    shot.play();
    theme.play();
    audio().set_sound_enabled(true);
    audio().set_music_enabled(false);
    shot.play();
    theme.play();

    ASSERT_EQ(plays().size(), 4u);
    // The flag is kept with each play as it started, so flipping the switches later does not
    // change the earlier entries.
    EXPECT_TRUE(plays()[0].muted);
    EXPECT_FALSE(plays()[1].muted);
    EXPECT_EQ(plays()[1].group, AudioGroup::music);
    EXPECT_FALSE(plays()[2].muted);
    EXPECT_TRUE(plays()[3].muted);
    EXPECT_FALSE(audio().music_enabled());
    EXPECT_TRUE(theme.is_playing()) << "a muted play keeps its timing";
}

// The player's volumes reach the mixer's group gains the frame after the store changes,
// clamped to 0 to 100 percent, full when absent; a replaced mixer is given them too.
TEST_F(AudioTest, StoredVolumesReachTheMixersGainsAtOnce) {
    auto* mixer = dynamic_cast<RecordingMixer*>(&audio().mixer());
    ASSERT_NE(mixer, nullptr);
    Store& store = rt().store();
    struct Case {
        std::optional<int32_t> effects, music;
        float effects_gain, music_gain;
    };
    for (Case c : {Case{80, std::nullopt, .8f, 1.f}, Case{0, 35, 0.f, .35f},
                   Case{140, -20, 1.f, 0.f}, Case{std::nullopt, 100, 1.f, 1.f}}) {
        SCOPED_TRACE(c.effects.value_or(-1000));
        for (auto [key, value] : {std::pair{kEffectsVolumeKey, c.effects},
                                  std::pair{kMusicVolumeKey, c.music}}) {
            if (value)
                store.write(key, *value);
            else
                store.erase(key);
        }
        run(kFrame);
        EXPECT_FLOAT_EQ(mixer->group_gain(AudioGroup::sound), c.effects_gain);
        EXPECT_FLOAT_EQ(mixer->group_gain(AudioGroup::music), c.music_gain);
        EXPECT_FLOAT_EQ(audio().group_gain(AudioGroup::music), c.music_gain);
    }
    store.write(kMusicVolumeKey, 40);
    run(kFrame);
    auto fresh = std::make_unique<RecordingMixer>();
    RecordingMixer* replaced = fresh.get();
    audio().set_mixer(std::move(fresh));
    EXPECT_FLOAT_EQ(replaced->group_gain(AudioGroup::music), .4f);
    EXPECT_FLOAT_EQ(replaced->group_gain(AudioGroup::sound), 1.f);
}

// ---- scene data ------------------------------------------------------------------------

class AudioSceneTest : public AudioTest {
protected:
    // Takes the text of one or more component objects, separated by commas, and places it in the
    // component list of a single object.
    SceneLoadResult load(const std::string& components) {
        write_file("scenes/range.json",
                   R"({"objects": [{"name": "Range", "components": [)" + components + "]}]}");
        return load_scene_file(rt(), "scenes/range.json");
    }
};

TEST_F(AudioSceneTest, SourceFromSceneDataPlaysOnEnable) {
    // The second source asks to play on enable but has no clip, so only the first may appear in
    // the record.
    write_file("scenes/range.json", R"({"objects": [{"name": "Range", "components": [
        {"type": "AudioSource", "clip": "ambience/wind", "volume": 0.5, "loop": true,
         "play_on_enable": true, "spatial": true},
        {"type": "AudioSource", "clip": null, "play_on_enable": true},
        {"type": "AudioTestSteps", "steps": ["steps/left", "steps/right"]}]}]})");
    rt().register_scene(0, fs::path("scenes/range.json"));
    // No frame is run afterwards: loading the scene enables the source, and that alone starts the
    // sound.
    ASSERT_TRUE(rt().load_scene_now(0)) << rt().failure();

    ASSERT_EQ(plays().size(), 1u) << "a source with no clip plays nothing";
    EXPECT_EQ(plays()[0].clip, "ambience/wind");
    EXPECT_EQ(plays()[0].object, "Range");
    EXPECT_FLOAT_EQ(plays()[0].volume, 0.5f);
    EXPECT_TRUE(plays()[0].loop);
    EXPECT_TRUE(plays()[0].spatial);
    auto* steps = rt().find_by_name("Range")->get_component<AudioTestSteps>();
    ASSERT_EQ(steps->steps.size(), 2u);
    EXPECT_EQ(steps->steps[1], ClipRef{"steps/right"});
}

TEST_F(AudioSceneTest, BadClipReferencesAreLoaderErrors) {
    struct Case {
        const char* component;
        const char* error;
    };
    // A null clip is allowed on a source, as the test above shows, but an empty name is not. Names
    // that climb out of the sound folder are refused as well.
    const Case cases[] = {
        {R"({"type": "AudioSource", "clip": 3})", "expected a sound name"},
        {R"({"type": "AudioSource", "clip": "../secrets"})", "is not allowed"},
        {R"({"type": "AudioSource", "clip": ""})", "is not allowed"},
        {R"({"type": "AudioTestSteps", "steps": "steps/left"})", "expected a list of a sound"},
        {R"({"type": "AudioTestSteps", "steps": ["steps/left", null]})",
         "entry 1 is required but not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        SceneLoadResult r = load(c.component);
        // An ASSERT, since the single error is read right below.
        ASSERT_FALSE(r.ok());
        ASSERT_EQ(r.errors.size(), 1u);
        EXPECT_NE(r.errors[0].find(c.error), std::string::npos) << r.errors[0];
    }
    EXPECT_TRUE(plays().empty());
}

// Sets an environment variable for one test and puts back what was there.
class ScopedEnv {
public:
    // Keeps the name as a bare pointer, so the caller's text must outlive this object, as a string
    // literal does.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // The old value is copied before setenv runs, because the pointer from getenv may stop
        // being valid once the variable changes.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // Restores the old value, or removes the variable if there was none.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    // Tells a variable that was not set from one set to an empty string.
    std::optional<std::string> old_;
};

TEST_F(AudioTest, GeneratedFolderFillsInClipsTheAssetsLackAndTheAssetsWin) {
    test::TempDir generated{"strikepoint-generated"};
    // Set before the first clip is looked up. It is declared after the folder, so the variable is
    // restored before the folder is removed.
    ScopedEnv env("STRIKEPOINT_SOUNDS", generated.path().string());
    // Written into the assets, then moved, so both folders hold files of known lengths.
    fs::rename(write_wav("only_made", 8000, 1, 16, 4000), generated.path() / "only_made.wav");
    // This copy lasts 2 s, while the one written into the assets next lasts 0.25 s, so the length
    // also shows which file was used.
    fs::rename(write_wav("both", 8000, 1, 16, 16000), generated.path() / "both.wav");
    write_wav("both", 8000, 1, 16, 2000);
    EXPECT_EQ(generated_sound_dir(), generated.path());

    const AudioClip& made = audio().clip("only_made");
    ASSERT_TRUE(made.has_file());
    // Files lie directly in the generated folder, without the sounds subfolder that the assets
    // have.
    EXPECT_EQ(made.file, generated.path() / "only_made.wav");
    EXPECT_NEAR(made.length, 0.5f, 1e-6f);

    const AudioClip& both = audio().clip("both");
    ASSERT_TRUE(both.has_file());
    EXPECT_EQ(both.file, assets_.path() / "sounds" / "both.wav");
    EXPECT_NEAR(both.length, 0.25f, 1e-6f);

    LogCapture log;
    // The warning names only the path under the assets, even though both folders were searched.
    EXPECT_FALSE(audio().clip("in_neither").has_file());
    EXPECT_TRUE(log.contains("there is no file sounds/in_neither.wav", LogLevel::warn));
}

TEST_F(AudioTest, ReplacedMixerIsToldWhichGroupsAreOffAndGetsTheNextPlays) {
    write_wav("tune", 8000, 1, 16, 8000);
    audio().set_music_enabled(false);
    auto owned = std::make_unique<RecordingMixer>();
    // Ownership moves to the service on the next line. This pointer is for looking only and must
    // not be used after the mixer is swapped again.
    RecordingMixer* mixer = owned.get();
    audio().set_mixer(std::move(owned));
    EXPECT_EQ(&audio().mixer(), mixer);

    AudioSource& s = source("Radio", "tune");
    s.music = true;
    s.play();
    ASSERT_EQ(mixer->plays().size(), 1u);
    EXPECT_TRUE(mixer->plays()[0].muted) << "music was off before the swap";
    // The service keeps no list of its own; it hands out the one held by the current mixer.
    EXPECT_EQ(&plays(), &mixer->plays());

    audio().set_mixer(nullptr);  // back to a fresh recording mixer
    EXPECT_TRUE(plays().empty());
    // The switch belongs to the service and not to the mixer, so it outlasts both swaps.
    EXPECT_FALSE(audio().music_enabled());
}

// The headless record keeps the latest plays only, so hours of autopilot stay in bounded
// memory; the newest play is always the last entry.
TEST(RecordingMixerTest, KeepsTheLatestPlaysWithinItsBound) {
    RecordingMixer mixer;
    AudioClip clip;
    clip.name = "shot";
    VoiceParams params;
    // Goes past the bound more than once, so old entries must be dropped repeatedly.
    const size_t total = RecordingMixer::kMaxPlays * 2 + 5;
    for (size_t i = 0; i < total; ++i) {
        // Times are the whole numbers 0, 1, 2 and so on, which doubles hold exactly. A missing or
        // misplaced entry then shows as a step other than 1.
        params.time = static_cast<double>(i);
        mixer.start(static_cast<VoiceId>(i + 1), clip, params);
        // Checked after every start, so the bound may not be exceeded even for a moment between
        // clean-ups.
        ASSERT_LE(mixer.plays().size(), RecordingMixer::kMaxPlays);
    }
    EXPECT_EQ(mixer.plays().back().time, static_cast<double>(total - 1));
    for (size_t k = 1; k < mixer.plays().size(); ++k)
        ASSERT_EQ(mixer.plays()[k].time, mixer.plays()[k - 1].time + 1) << "in order, no gaps";
}

}  // namespace
}  // namespace sp
