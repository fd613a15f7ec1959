// The limiter on the finished mix: loud sums of voices come out inside full scale with their
// shape kept (one gain for the frame, no flattened tops), quiet ones come out untouched, and
// the gain recovers once the loud part is over.

#include "platform/audio/limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace sp {
namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr double kPi = 3.14159265358979323846;

// Interleaved stereo: `left` and `right` give each channel's sample at time t (seconds).
using Wave = std::function<float(double t)>;
std::vector<float> stereo(double seconds, const Wave& left, const Wave& right) {
    const size_t frames = static_cast<size_t>(seconds * kRate);
    std::vector<float> s(frames * kChannels);
    for (size_t f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / kRate;
        s[f * 2] = left(t);
        s[f * 2 + 1] = right(t);
    }
    return s;
}

Wave sine(double amplitude, double hz) {
    return [=](double t) { return static_cast<float>(amplitude * std::sin(2 * kPi * hz * t)); };
}

Wave sum(std::vector<Wave> waves) {
    return [=](double t) {
        float v = 0.f;
        for (const Wave& w : waves) v += w(t);
        return v;
    };
}

float peak(const std::vector<float>& s, size_t from = 0) {
    float p = 0.f;
    for (size_t i = from; i < s.size(); ++i) p = std::max(p, std::abs(s[i]));
    return p;
}

struct LoudMix {
    const char* name;
    std::function<std::vector<float>()> make;
};
void PrintTo(const LoudMix& m, std::ostream* os) { *os << m.name; }

class LoudMixes : public ::testing::TestWithParam<LoudMix> {};

TEST_P(LoudMixes, StayWithinTheCeilingWithTheirShapeKept) {
    const LimiterSettings settings;
    const std::vector<float> in = GetParam().make();
    std::vector<float> out = in;
    Limiter limiter(kRate, kChannels, settings);
    limiter.process(out.data(), out.size());
    for (size_t f = 0; f < out.size(); f += 2) {
        for (size_t c = 0; c < 2; ++c) {
            const float x = in[f + c], y = out[f + c];
            ASSERT_TRUE(std::isfinite(y)) << "sample " << f + c;
            ASSERT_LE(std::abs(y), settings.ceiling + 1e-6f) << "sample " << f + c << " of " << x;
            if (!std::isfinite(x)) {
                EXPECT_EQ(y, 0.f) << "a broken sample is silenced";
                continue;
            }
            // Never louder, never turned over.
            ASSERT_LE(std::abs(y), std::abs(x) + 1e-6f) << "sample " << f + c;
            ASSERT_GE(x * y, 0.f) << "sample " << f + c;
        }
        // One gain for both channels: the louder one does not push the quieter aside.
        const float l = in[f], r = in[f + 1];
        if (std::isfinite(l) && std::isfinite(r) && std::abs(l) > 1e-3f && std::abs(r) > 1e-3f) {
            ASSERT_NEAR(out[f] / l, out[f + 1] / r, 1e-4f) << "frame " << f / 2;
        }
    }
    // Limited, not silenced: the loud part still comes out near the ceiling.
    EXPECT_GT(peak(out), settings.threshold);
}

// Full scale is 1; the voices of a busy moment add up well past it.
INSTANTIATE_TEST_SUITE_P(
    Limiter, LoudMixes,
    ::testing::Values(
        LoudMix{"one full-scale tone", [] { return stereo(0.3, sine(1.0, 440), sine(1.0, 440)); }},
        LoudMix{"three loud tones summed",
                [] {
                    const Wave w = sum({sine(0.9, 220), sine(0.9, 331), sine(0.9, 497)});
                    return stereo(0.5, w, w);
                }},
        LoudMix{"a square wave four times full scale",
                [] {
                    const Wave w = [](double t) {
                        return std::sin(2 * kPi * 90 * t) > 0 ? 4.f : -4.f;
                    };
                    return stereo(0.3, w, w);
                }},
        LoudMix{"a lone spike of 100 in a quiet tone",
                [] {
                    std::vector<float> s = stereo(0.3, sine(0.3, 300), sine(0.3, 300));
                    s[kRate / 10 * 2] = 100.f;
                    s[kRate / 10 * 2 + 1] = -100.f;
                    return s;
                }},
        LoudMix{"a held level of 10",
                [] {
                    return stereo(
                        0.2, [](double) { return 10.f; }, [](double) { return -10.f; });
                }},
        LoudMix{"loud on the left, quiet on the right",
                [] { return stereo(0.3, sine(2.5, 150), sine(0.2, 600)); }},
        LoudMix{"broken samples among loud ones",
                [] {
                    std::vector<float> s = stereo(0.2, sine(3.0, 250), sine(3.0, 250));
                    s[100] = std::numeric_limits<float>::quiet_NaN();
                    s[201] = std::numeric_limits<float>::infinity();
                    s[302] = -std::numeric_limits<float>::infinity();
                    return s;
                }}),
    [](const ::testing::TestParamInfo<LoudMix>& i) {
        std::string name;
        for (const char ch : std::string(i.param.name))
            if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
        return name;
    });

TEST(Limiter, LeavesAMixBelowTheThresholdAsItIs) {
    const LimiterSettings settings;
    for (const double amplitude : {0.0, 0.05, 0.4, 0.69}) {
        SCOPED_TRACE(amplitude);
        const std::vector<float> in = stereo(0.3, sine(amplitude, 440), sine(amplitude * 0.5, 220));
        std::vector<float> out = in;
        Limiter limiter(kRate, kChannels, settings);
        limiter.process(out.data(), out.size());
        EXPECT_EQ(out, in);
        EXPECT_EQ(limiter.gain(), 1.f);
    }
}

TEST(Limiter, RecoversOverItsReleaseTimeAfterALoudPart) {
    const LimiterSettings settings;
    Limiter limiter(kRate, kChannels, settings);
    std::vector<float> loud = stereo(0.2, sine(3.0, 200), sine(3.0, 200));
    limiter.process(loud.data(), loud.size());
    EXPECT_LT(limiter.gain(), 0.5f);

    // Right after, a quiet tone is still turned down; ten release times later it is not.
    const std::vector<float> quiet =
        stereo(10 * settings.release_seconds + 0.2, sine(0.5, 440), sine(0.5, 440));
    std::vector<float> out = quiet;
    limiter.process(out.data(), out.size());
    const size_t just_after = static_cast<size_t>(0.01 * kRate) * kChannels;
    EXPECT_LT(peak({out.begin(), out.begin() + static_cast<long>(just_after)}), 0.45f);
    const size_t settled = static_cast<size_t>(10 * settings.release_seconds * kRate) * kChannels;
    for (size_t i = settled; i < out.size(); ++i) ASSERT_EQ(out[i], quiet[i]) << "sample " << i;
    EXPECT_EQ(limiter.gain(), 1.f);
}

// SDL hands the mix over in buffers of its own size; the result must not depend on them.
TEST(Limiter, GivesTheSameOutputWhateverPiecesTheStreamComesIn) {
    const Wave w = sum({sine(1.2, 180), sine(0.8, 710)});
    const std::vector<float> in = stereo(0.5, w, sine(0.6, 90));
    std::vector<float> whole = in;
    Limiter(kRate, kChannels).process(whole.data(), whole.size());
    for (const size_t piece : {size_t{2}, size_t{64}, size_t{2048}, size_t{4410}}) {
        SCOPED_TRACE(piece);
        std::vector<float> pieces = in;
        Limiter limiter(kRate, kChannels);
        for (size_t at = 0; at < pieces.size(); at += piece)
            limiter.process(pieces.data() + at, std::min(piece, pieces.size() - at));
        EXPECT_EQ(pieces, whole);
    }
}

}  // namespace
}  // namespace sp
