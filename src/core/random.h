#pragma once
// The random generator. The game draws from the runtime's one shared generator, so a run
// started with the same seed replays exactly; effects that are only seen draw from the
// runtime's effects generator instead.

#include <cstdint>
#include <random>

namespace sp {

class Random {
public:
    explicit Random(uint64_t seed = 0) { reseed(seed); }

    void reseed(uint64_t seed);
    uint64_t seed() const { return seed_; }

    // Uniform float in [lo, hi], both ends included. Arguments in either order.
    float range(float lo, float hi);
    // Uniform integer in [lo, hi), the upper bound excluded; lo when hi <= lo.
    int range(int lo, int hi);
    // Uniform float in [0, 1].
    float value();

    // Maps 32 random bits to [0, 1] with both ends reachable (exposed for tests).
    static float unit_from_bits(uint32_t bits);

private:
    uint32_t next() { return static_cast<uint32_t>(engine_()); }

    std::mt19937 engine_;
    uint64_t seed_ = 0;
};

}  // namespace sp
