// Numbers as their shortest text: the printf path must write what std::to_chars writes, so the
// browser build (which has only that path) gives the same messages as the desktop.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core/number_text.h"

namespace sp {
namespace {

template <typename T>
void expect_text(T v, const std::string& text) {
    EXPECT_EQ(shortest_text(v), text) << "shortest_text";
    EXPECT_EQ(shortest_text_by_printf(v), text) << "shortest_text_by_printf";
}

TEST(NumberTextTest, WritesTheShortestOfFixedAndScientific) {
    expect_text(0.1, "0.1");
    expect_text(0.1f, "0.1");
    expect_text(-2.5, "-2.5");
    expect_text(1.0 / 3, "0.3333333333333333");
    expect_text(1.f / 3, "0.33333334");
    expect_text(123456.75, "123456.75");
    expect_text(0.001, "0.001");
    expect_text(0.0001, "1e-04");  // one character shorter than 0.0001
    expect_text(1e-5, "1e-05");
    expect_text(1e15, "1e+15");
    expect_text(1e20, "1e+20");
    expect_text(123456.f, "123456");
    expect_text(1234567.f, "1234567");
    expect_text(5e-324, "5e-324");
    expect_text(std::numeric_limits<double>::max(), "1.7976931348623157e+308");
    expect_text(std::numeric_limits<float>::max(), "3.4028235e+38");
    expect_text(std::numeric_limits<float>::denorm_min(), "1e-45");
}

TEST(NumberTextTest, WritesZeroInfinityAndNaN) {
    expect_text(0.0, "0");
    expect_text(-0.0, "-0");
    expect_text(std::numeric_limits<double>::infinity(), "inf");
    expect_text(-std::numeric_limits<float>::infinity(), "-inf");
    expect_text(std::numeric_limits<double>::quiet_NaN(), "nan");
}

// Bit patterns spread over the whole range, and every power of two with its neighbours (where
// the rounding interval is narrower below than above).
template <typename T, typename Bits>
std::vector<T> sample_values(int random_count) {
    std::vector<T> values;
    std::mt19937_64 rng(20261224);
    while (static_cast<int>(values.size()) < random_count) {
        const auto bits = static_cast<Bits>(rng());
        T v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v)) values.push_back(v);
    }
    for (T p = std::numeric_limits<T>::denorm_min(); std::isfinite(p); p *= 2) {
        values.push_back(p);
        values.push_back(std::nextafter(p, T(0)));
        values.push_back(std::nextafter(p, std::numeric_limits<T>::infinity()));
    }
    return values;
}

TEST(NumberTextTest, PrintfPathWritesWhatToCharsWrites) {
#if defined(__cpp_lib_to_chars)
    for (double d : sample_values<double, uint64_t>(20000))
        ASSERT_EQ(shortest_text_by_printf(d), shortest_text(d)) << std::hexfloat << d;
    for (float f : sample_values<float, uint32_t>(20000))
        ASSERT_EQ(shortest_text_by_printf(f), shortest_text(f)) << std::hexfloat << f;
#else
    GTEST_SKIP() << "this standard library has no floating-point std::to_chars to compare with";
#endif
}

}  // namespace
}  // namespace sp
