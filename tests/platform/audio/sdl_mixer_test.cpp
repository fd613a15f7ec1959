// The SDL mixer without a sound card: SDL's "dummy" driver opens an output that plays into
// nothing, so starting and stopping real channels runs headless, and its "disk" driver writes
// the finished mix to a file, so what a player would hear can be read back. A driver that
// cannot open must fall back to silence with one warning.

#include "platform/audio/sdl_mixer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"

namespace sp {
namespace {

AudioClip generated_clip(const std::string& name) {
    AudioClip c;
    c.name = name;
    std::string why;
    c.file = std::string(STRIKEPOINT_TEST_SOUNDS) + "/" + name + ".wav";
    EXPECT_TRUE(read_wav_header(c.file, c, why)) << name << ": " << why;
    return c;
}

long warnings(const LogCapture& log) {
    return std::count_if(log.lines().begin(), log.lines().end(),
                         [](const LogLine& l) { return l.level == LogLevel::warn; });
}

VoiceParams params(bool loop, AudioGroup group = AudioGroup::sound) {
    VoiceParams p;
    p.loop = loop;
    p.group = group;
    return p;
}

TEST(SdlMixer, PlaysAndStopsGeneratedClipsOnTheDummyDriver) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    LogCapture log;
    SdlMixer mixer;
    if (!SdlMixer::has_driver("dummy")) {
        // Without the dummy driver the fallback must hold: silent, one warning, no crash.
        EXPECT_FALSE(mixer.live());
        EXPECT_EQ(warnings(log), 1);
        mixer.start(1, generated_clip("click"), params(false));
        mixer.stop(1);
        EXPECT_EQ(mixer.playing_voices(), 0u);
        return;
    }
    ASSERT_TRUE(mixer.live()) << log.joined();
    EXPECT_EQ(warnings(log), 0);

    mixer.start(1, generated_clip("music_loop"), params(true, AudioGroup::music));
    mixer.start(2, generated_clip("rifle_shot"), params(false));
    EXPECT_EQ(mixer.playing_voices(), 2u);
    mixer.set_group_enabled(AudioGroup::music, false);
    EXPECT_EQ(mixer.playing_voices(), 2u) << "a switched-off group is muted, not stopped";
    mixer.set_listener(Vec3(0.f), Quat(1.f, 0.f, 0.f, 0.f));
    mixer.move(1, Vec3(5.f, 0.f, 0.f));
    mixer.stop(2);
    EXPECT_EQ(mixer.playing_voices(), 1u);
    mixer.stop(1);
    EXPECT_EQ(mixer.playing_voices(), 0u);
    mixer.stop(1);   // already stopped
    mixer.stop(99);  // never started
    EXPECT_EQ(warnings(log), 0);
}

// The player's volumes scale each group's playing voices at once, and the voices that start
// after; a switched-off group stays silent whatever its volume.
TEST(SdlMixer, GroupGainsScaleTheirOwnVoicesAtOnce) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!SdlMixer::has_driver("dummy")) GTEST_SKIP() << "SDL has no dummy audio driver";
    LogCapture log;
    SdlMixer mixer;
    ASSERT_TRUE(mixer.live()) << log.joined();
    mixer.start(1, generated_clip("music_loop"), params(true, AudioGroup::music));
    mixer.start(2, generated_clip("music_loop"), params(true));
    const int full = mixer.channel_volume(1);
    ASSERT_GT(full, 0);
    EXPECT_EQ(mixer.channel_volume(2), full);
    mixer.set_group_gain(AudioGroup::music, .5f);
    EXPECT_NEAR(mixer.channel_volume(1), full / 2, 1);
    EXPECT_EQ(mixer.channel_volume(2), full) << "the effects keep theirs";
    mixer.set_group_gain(AudioGroup::sound, 0.f);
    EXPECT_EQ(mixer.channel_volume(2), 0);
    mixer.start(3, generated_clip("music_loop"), params(true, AudioGroup::music));
    EXPECT_NEAR(mixer.channel_volume(3), full / 2, 1) << "a new voice starts at its group's";
    mixer.set_group_enabled(AudioGroup::music, false);
    mixer.set_group_gain(AudioGroup::music, 1.f);
    EXPECT_EQ(mixer.channel_volume(1), 0);
    mixer.set_group_enabled(AudioGroup::music, true);
    EXPECT_EQ(mixer.channel_volume(1), full);
    for (VoiceId v : {1u, 2u, 3u}) mixer.stop(v);
    EXPECT_EQ(mixer.channel_volume(1), -1);
}

TEST(SdlMixer, ClipWithoutFileIsSilentAndUnloadableFileWarnsOnce) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    LogCapture log;
    SdlMixer mixer;
    if (!mixer.live()) {
        EXPECT_FALSE(SdlMixer::has_driver("dummy")) << log.joined();
        return;  // the fallback itself is checked by the other tests
    }
    AudioClip none;
    none.name = "missing";
    mixer.start(1, none, params(false));
    EXPECT_EQ(mixer.playing_voices(), 0u);

    AudioClip bad;
    bad.name = "bad";
    bad.file = std::string(STRIKEPOINT_TEST_SOUNDS) + "/does_not_exist.wav";
    mixer.start(2, bad, params(false));
    mixer.start(3, bad, params(false));
    EXPECT_EQ(mixer.playing_voices(), 0u);
    EXPECT_EQ(warnings(log), 1);
}

// A burst of loud clips at once (shots over two explosions) adds up to several times full
// scale; the output must still stay within it, and be loud, not silenced.
TEST(SdlMixer, ManyLoudVoicesAtOnceComeOutWithinFullScale) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("strikepoint-mix-" + std::to_string(getpid()) + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    LogCapture log;
    {
        SdlMixer mixer;
        if (!SdlMixer::has_driver("disk")) {
            EXPECT_FALSE(mixer.live());
            EXPECT_EQ(warnings(log), 1);
        } else {
            ASSERT_TRUE(mixer.live()) << log.joined();
            VoiceId id = 1;
            for (const char* clip : {"explosion", "explosion", "shotgun_shot", "rifle_shot",
                                     "rifle_shot", "enemy_shot", "enemy_shot", "pistol_shot"})
                mixer.start(id++, generated_clip(clip), params(false));
            std::this_thread::sleep_for(std::chrono::milliseconds(
                600));  // the driver writes in real time; the clips' loud starts are out
        }
    }
    unsetenv("SDL_DISKAUDIOFILE");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!SdlMixer::has_driver("disk")) return;
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove(file);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::copy(bytes.begin(), bytes.begin() + static_cast<long>(samples.size() * sizeof(float)),
              reinterpret_cast<char*>(samples.data()));
    ASSERT_GT(samples.size(), 44100u / 4) << "a quarter of a second of stereo at the least";
    float peak = 0.f;
    size_t clipped = 0;
    for (const float v : samples) {
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, std::abs(v));
        if (std::abs(v) >= 1.f) ++clipped;
    }
    EXPECT_EQ(clipped, 0u) << "peak " << peak;
    EXPECT_GT(peak, 0.7f) << "the burst is heard";
    EXPECT_EQ(warnings(log), 0) << log.joined();
}

TEST(SdlMixer, UnopenableDriverFallsBackToSilenceWithOneWarning) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    LogCapture log;
    {
        SdlMixer mixer;
        EXPECT_FALSE(mixer.live());
        mixer.start(1, generated_clip("explosion"), params(true));
        mixer.set_group_enabled(AudioGroup::sound, false);
        mixer.move(1, Vec3(1.f));
        mixer.set_listener(Vec3(0.f), Quat(1.f, 0.f, 0.f, 0.f));
        EXPECT_EQ(mixer.playing_voices(), 0u);
        mixer.stop(1);
    }
    EXPECT_EQ(warnings(log), 1);
    EXPECT_TRUE(log.contains("plays silently", LogLevel::warn));
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace sp
