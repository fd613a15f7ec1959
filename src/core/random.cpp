#include "core/random.h"

namespace sp {

void Random::reseed(uint64_t seed) {
    seed_ = seed;
    std::seed_seq seq{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32)};
    engine_.seed(seq);
}

float Random::unit_from_bits(uint32_t bits) {
    // 24 bits fit a float exactly; dividing by 2^24 - 1 makes 1.0 reachable.
    return static_cast<float>(bits >> 8) / static_cast<float>((1u << 24) - 1u);
}

float Random::value() { return unit_from_bits(next()); }

float Random::range(float lo, float hi) {
    float u = value();
    float r = lo + (hi - lo) * u;
    // Rounding must never leave the closed range.
    float mn = lo < hi ? lo : hi, mx = lo < hi ? hi : lo;
    if (r < mn) r = mn;
    if (r > mx) r = mx;
    return r;
}

int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(hi) - lo);
    // Rejection sampling keeps every value equally likely.
    uint32_t limit = UINT32_MAX - (UINT32_MAX % span + 1) % span;
    uint32_t x;
    do {
        x = next();
    } while (x > limit);
    return static_cast<int>(static_cast<int64_t>(lo) + x % span);
}

}  // namespace sp
