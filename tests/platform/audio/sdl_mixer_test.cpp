// The SDL mixer without a sound card: SDL's "dummy" driver opens an output that plays into
// nothing, so starting and stopping real channels runs headless. A driver that cannot open
// must fall back to silence with one warning.

#include "platform/audio/sdl_mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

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
