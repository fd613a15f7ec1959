#pragma once
// The last stage of the mix: a peak limiter that keeps the summed voices inside full scale.
//
// Several loud clips at once (a burst of shots over an explosion) add up past full scale; a
// plain mix would clip them to a harsh buzz. Below the threshold the signal passes untouched;
// above it, the gain falls at once (no sample ever leaves the ceiling) and recovers over the
// release time. All channels share one gain, so the stereo image does not wander.

#include <cstddef>

namespace sp {

struct LimiterSettings {
    float threshold = 0.7f;         // full scale 1: quieter peaks are left as they are
    float ceiling = 0.98f;          // no output sample goes past it
    float release_seconds = 0.15f;  // the time for the gain to recover by a factor e
};

class Limiter {
public:
    Limiter(int sample_rate, int channels, LimiterSettings settings = {});

    // Limits `count` interleaved samples in place. A sample that is not a number or infinite
    // (a broken clip) is silenced. The state carries over, so a stream may come in any pieces.
    void process(float* samples, size_t count);

    // The gain of the latest frame: 1 when the limiter is not acting.
    float gain() const { return gain_; }

private:
    float shaped(float envelope) const;  // the level a peak of `envelope` is brought to

    int channels_;
    LimiterSettings settings_;
    float release_;         // the envelope's fall per frame
    float envelope_ = 0.f;  // the peak level, held and let down slowly
    float gain_ = 1.f;
};

}  // namespace sp
