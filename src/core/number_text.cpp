#include "core/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace sp {

namespace {

template <typename T>
T read_back(const char* text) {
    if constexpr (std::is_same_v<T, float>)
        return std::strtof(text, nullptr);
    else
        return std::strtod(text, nullptr);
}

// The shortest decimal digits that read back as `v` (finite, not zero), and the power of ten
// of the first one. Of the candidates with that many digits the nearest is taken; printf gives
// it, unless it falls outside the rounding interval on the narrow side below a power of two,
// where the next one up may still read back.
template <typename T>
void shortest_digits(T v, std::string& digits, int& exponent) {
    char buf[64];
    for (int count = 1;; ++count) {
        std::snprintf(buf, sizeof buf, "%.*e", count - 1, static_cast<double>(v));
        const char* e = std::strchr(buf, 'e');
        exponent = std::atoi(e + 1);
        digits.clear();
        for (const char* c = buf; c != e; ++c)
            if (*c >= '0' && *c <= '9') digits += *c;
        if (read_back<T>(buf) == v) return;
        // The next candidate up: one more in the last digit, carried.
        std::string up = digits;
        int i = count - 1;
        for (; i >= 0 && up[i] == '9'; --i) up[i] = '0';
        int up_exponent = exponent;
        if (i >= 0) {
            ++up[i];
        } else {
            up = "1" + up.substr(0, count - 1);
            ++up_exponent;
        }
        std::snprintf(buf, sizeof buf, "%s%c.%se%d", v < 0 ? "-" : "", up[0], up.c_str() + 1,
                      up_exponent);
        if (read_back<T>(buf) == v) {
            digits = up;
            exponent = up_exponent;
            return;
        }
    }
}

template <typename T>
std::string shortest_by_printf(T v) {
    if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    const std::string sign = std::signbit(v) ? "-" : "";
    if (v == 0) return sign + "0";

    std::string digits;
    int exponent = 0;
    shortest_digits(v, digits, exponent);
    const int count = static_cast<int>(digits.size());

    char exp_text[16];
    std::snprintf(exp_text, sizeof exp_text, "e%c%02d", exponent < 0 ? '-' : '+',
                  std::abs(exponent));
    const std::string scientific =
        digits.substr(0, 1) + (count > 1 ? "." + digits.substr(1) : "") + exp_text;

    std::string fixed;
    if (exponent >= count - 1) {
        // Whole: to_chars writes the value's exact digits, as printf does.
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.0f", std::abs(static_cast<double>(v)));
        fixed = buf;
    } else if (exponent >= 0) {
        fixed = digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
    } else {
        fixed = "0." + std::string(-exponent - 1, '0') + digits;
    }
    return sign + (fixed.size() <= scientific.size() ? fixed : scientific);
}

template <typename T>
std::string shortest(T v) {
#if defined(__cpp_lib_to_chars)
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
#else
    return shortest_by_printf(v);
#endif
}

}  // namespace

std::string shortest_text(double d) { return shortest(d); }
std::string shortest_text(float f) { return shortest(f); }
std::string shortest_text_by_printf(double d) { return shortest_by_printf(d); }
std::string shortest_text_by_printf(float f) { return shortest_by_printf(f); }

}  // namespace sp
