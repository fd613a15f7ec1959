#include "platform/audio/limiter.h"

#include <algorithm>
#include <cmath>

namespace sp {

Limiter::Limiter(int sample_rate, int channels, LimiterSettings settings)
    : channels_(std::max(channels, 1)), settings_(settings) {
    settings_.ceiling = std::clamp(settings_.ceiling, 0.01f, 1.f);
    settings_.threshold = std::clamp(settings_.threshold, 0.f, settings_.ceiling * 0.99f);
    const float frames =
        std::max(settings_.release_seconds, 1e-3f) * static_cast<float>(std::max(sample_rate, 1));
    release_ = std::exp(-1.f / frames);
}

// Past the threshold the level bends smoothly toward the ceiling and never reaches it.
float Limiter::shaped(float envelope) const {
    const float t = settings_.threshold, room = settings_.ceiling - settings_.threshold;
    return t + room * std::tanh((envelope - t) / room);
}

void Limiter::process(float* samples, size_t count) {
    const size_t step = static_cast<size_t>(channels_);
    for (size_t frame = 0; frame + step <= count; frame += step) {
        float* s = samples + frame;
        float peak = 0.f;
        for (size_t c = 0; c < step; ++c) {
            if (!std::isfinite(s[c])) s[c] = 0.f;
            peak = std::max(peak, std::abs(s[c]));
        }
        // Instant attack: the frame's own peak is never above the envelope the gain is for.
        envelope_ = std::max(peak, envelope_ * release_);
        gain_ = envelope_ > settings_.threshold ? shaped(envelope_) / envelope_ : 1.f;
        for (size_t c = 0; c < step; ++c) s[c] *= gain_;
    }
}

}  // namespace sp
