// The shared random generator: ranges, both ends, and replay from a seed.

#include <gtest/gtest.h>

#include <set>

#include "core/random.h"

namespace sp {
namespace {

// Checks the shared random generator through its static bit mapping and through draws from seeded
// instances. Float ranges can return both ends and accept reversed bounds, while integer ranges
// leave out the upper bound and give back the lower one when the span is empty or reversed. The
// draws come from generators with fixed seeds, so a failure repeats with the same numbers.
TEST(RandomTest, UnitMappingReachesBothEnds) {
    EXPECT_EQ(Random::unit_from_bits(0u), 0.f);
    EXPECT_EQ(Random::unit_from_bits(0xFFFFFFFFu), 1.f);
    EXPECT_GT(Random::unit_from_bits(0x80000000u), 0.49f);
    EXPECT_LT(Random::unit_from_bits(0x80000000u), 0.51f);
}

TEST(RandomTest, FloatRangeStaysInsideTheClosedRange) {
    Random r(7);
    struct Case {
        float lo, hi;
    };
    for (Case c : {Case{-0.5f, 0.5f}, Case{1.f, 3.f}, Case{5.f, 5.f}, Case{3.f, 1.f}}) {
        float mn = std::min(c.lo, c.hi), mx = std::max(c.lo, c.hi);
        float seen_min = mx, seen_max = mn;
        for (int i = 0; i < 20000; ++i) {
            float v = r.range(c.lo, c.hi);
            ASSERT_GE(v, mn);
            ASSERT_LE(v, mx);
            seen_min = std::min(seen_min, v);
            seen_max = std::max(seen_max, v);
        }
        // After 20000 draws the extremes should come within 1% of the span, which is 0.01 for
        // -0.5..0.5. The added 1e-6 leaves some tolerance for 5..5, whose span is zero.
        EXPECT_NEAR(seen_min, mn, (mx - mn) * 0.01f + 1e-6f);
        EXPECT_NEAR(seen_max, mx, (mx - mn) * 0.01f + 1e-6f);
    }
}

TEST(RandomTest, IntRangeExcludesTheUpperBound) {
    Random r(11);
    struct Case {
        int lo, hi;
        std::set<int> expected;
    };
    for (const Case& c : {Case{0, 3, {0, 1, 2}}, Case{-2, 2, {-2, -1, 0, 1}}, Case{1, 2, {1}},
                          Case{4, 4, {4}}, Case{5, 1, {5}}}) {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) seen.insert(r.range(c.lo, c.hi));
        EXPECT_EQ(seen, c.expected) << c.lo << ".." << c.hi;
    }
}

TEST(RandomTest, IntRangeIsFairAcrossTheWholeSpan) {
    Random r(3);
    int counts[13] = {};
    const int draws = 130000;
    for (int i = 0; i < draws; ++i) ++counts[r.range(0, 13)];
    // 130000 draws over 13 values give 10000 expected per value, with 1000 allowed either way.
    for (int c : counts) EXPECT_NEAR(c, draws / 13, draws / 13 / 10);
    // Extreme spans do not overflow.
    int v = r.range(INT32_MIN, INT32_MAX);
    EXPECT_LT(v, INT32_MAX);
}

TEST(RandomTest, SameSeedReplaysTheSameDraws) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        float x = a.range(0.f, 1.f);
        EXPECT_EQ(x, b.range(0.f, 1.f));
        differs |= x != c.range(0.f, 1.f);
    }
    EXPECT_TRUE(differs);
    a.reseed(42);
    b.reseed(42);
    EXPECT_EQ(a.range(0, 1000), b.range(0, 1000));
}

}  // namespace
}  // namespace sp
