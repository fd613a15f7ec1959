// The sound tool: every clip it writes is a 16-bit mono 22050 Hz WAV of the intended length,
// the same bytes on every run, and the music loops and stingers start and end in silence.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/audio/audio.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

namespace fs = std::filesystem;

struct Expected {
    const char* name;
    float length;  // seconds
};
const Expected kClips[] = {
    {"rifle_shot", 0.40f},
    {"pistol_shot", 0.30f},
    {"shotgun_shot", 0.60f},
    {"explosion", 2.00f},
    {"click", 0.04f},
    {"footstep", 0.18f},
    {"jump", 0.25f},
    {"enemy_shot", 0.35f},
    {"music_loop", 8.00f},
    {"coin", 0.30f},
    {"groan", 0.80f},
    {"mission_music", 8.00f},
    {"victory_stinger", 2.00f},
    {"defeat_stinger", 2.40f},
    {"hit_tick", 0.06f},
    {"kill_confirm", 0.40f},
    {"heartbeat", 0.90f},
};

// Both paths are quoted so that spaces survive the shell. The result is the raw status of
// std::system, so callers only compare it with 0.
int run_tool(const fs::path& out) {
    const std::string cmd = std::string("\"") + MAKE_SOUNDS_BINARY + "\" \"" + out.string() + "\"";
    return std::system(cmd.c_str());
}

// Binary mode keeps the bytes untranslated. A file that does not open gives an empty string, so
// callers that index into the result assert its size first.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(MakeSounds, WritesEveryClipAsMono16BitWavOfItsLength) {
    test::TempDir dir{"strikepoint-sounds"};
    ASSERT_EQ(run_tool(dir.path() / "out"), 0);
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path() / "out")) ++files;
    EXPECT_EQ(files, std::size(kClips)) << "no clip more or less than listed";
    for (const Expected& e : kClips) {
        SCOPED_TRACE(e.name);
        const fs::path file = dir.path() / "out" / (std::string(e.name) + ".wav");
        AudioClip clip;
        std::string why;
        ASSERT_TRUE(read_wav_header(file, clip, why)) << why;
        // The tolerance is one sample period, about 45 microseconds.
        EXPECT_NEAR(clip.length, e.length, 1.0f / 22050);
        EXPECT_EQ(clip.sample_rate, 22050);
        EXPECT_EQ(clip.channels, 1);
        // 44-byte header, then 2 bytes a sample: nothing else in the file.
        const auto samples = static_cast<uintmax_t>(std::lround(clip.length * 22050.0));
        // For "click", 0.04 s is 882 samples, so the file is 44 + 1764 = 1808 bytes.
        EXPECT_EQ(fs::file_size(file), 44u + 2u * samples);
        const std::string bytes = read_all(file);
        // Header plus one sample. It also keeps substr(34, 2) in range, which would throw on a
        // string shorter than 34 bytes.
        ASSERT_GE(bytes.size(), 46u);
        // The length 2 is passed explicitly because the little-endian value 16 contains a zero
        // byte, where a plain C string would end.
        EXPECT_EQ(bytes.substr(34, 2), std::string("\x10\0", 2)) << "16 bits a sample";
        bool sound = false;
        for (size_t i = 44; i < bytes.size() && !sound; ++i) sound = bytes[i] != 0;
        EXPECT_TRUE(sound) << "the clip is not silence";
    }
}

TEST(MakeSounds, SameBytesOnEveryRun) {
    test::TempDir dir{"strikepoint-sounds"};
    ASSERT_EQ(run_tool(dir.path() / "a"), 0);
    ASSERT_EQ(run_tool(dir.path() / "b"), 0);
    for (const Expected& e : kClips) {
        const std::string name = std::string(e.name) + ".wav";
        EXPECT_EQ(read_all(dir.path() / "a" / name), read_all(dir.path() / "b" / name)) << name;
    }
}

// The loops (the music, the heartbeat of low health) restart without a click; the stingers
// start and stop without one.
TEST(MakeSounds, MusicStartsAndEndsNearSilence) {
    test::TempDir dir{"strikepoint-sounds"};
    ASSERT_EQ(run_tool(dir.path()), 0);
    for (const char* name :
         {"music_loop", "mission_music", "victory_stinger", "defeat_stinger", "heartbeat"}) {
        SCOPED_TRACE(name);
        const std::string bytes = read_all(dir.path() / (std::string(name) + ".wav"));
        ASSERT_GT(bytes.size(), 48u);
        auto sample = [&](size_t i) {
            const auto lo = static_cast<unsigned char>(bytes[44 + 2 * i]);
            const auto hi = static_cast<unsigned char>(bytes[45 + 2 * i]);
            return static_cast<int16_t>(lo | hi << 8);
        };
        const size_t count = (bytes.size() - 44) / 2;
        EXPECT_LT(std::abs(sample(0)), 200);
        EXPECT_LT(std::abs(sample(count - 1)), 200);
        EXPECT_LT(std::abs(sample(count - 1) - sample(0)), 200) << "the wrap is smooth";
    }
}

TEST(MakeSounds, FailsWithoutAnOutputFolder) {
    // The error output is discarded, so the expected failure leaves no message in the test log.
    const std::string cmd = std::string("\"") + MAKE_SOUNDS_BINARY + "\" 2>/dev/null";
    EXPECT_NE(std::system(cmd.c_str()), 0);
}

}  // namespace
}  // namespace sp
