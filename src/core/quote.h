#pragma once
// Text from data files (names, keys, values) shown in log and error lines: control bytes and
// broken UTF-8 are escaped so a message stays one valid line whatever the file held, and long
// text is shortened so a megabyte-long name cannot flood the log.

#include <cstddef>
#include <string>
#include <string_view>

namespace sp {

namespace quote_detail {

// Length of the valid UTF-8 sequence starting at s[i], or 0.
inline size_t utf8_length(std::string_view s, size_t i) {
    auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = at(i);
    size_t n;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0) lo = 0xA0;  // overlong
        if (b == 0xED) hi = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0) lo = 0x90;  // overlong
        if (b == 0xF4) hi = 0x8F;  // beyond U+10FFFF
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    if (at(i + 1) < lo || at(i + 1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    return n;
}

// Appends `s` escaped; with a `quote` (not 0) that quote and backslashes are escaped too.
inline void append_escaped(std::string& out, std::string_view s, char quote, size_t max_bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    size_t i = 0;
    while (i < s.size()) {
        if (i >= max_bytes) {
            out += "...";
            return;
        }
        char ch = s[i];
        auto u = static_cast<unsigned char>(ch);
        size_t n = utf8_length(s, i);
        if (n > 1) {
            out.append(s.substr(i, n));
            i += n;
            continue;
        }
        if (quote != 0 && (ch == quote || ch == '\\')) {
            out += '\\';
            out += ch;
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\t') {
            out += "\\t";
        } else if (ch == '\r') {
            out += "\\r";
        } else if (n == 0 || u < 0x20 || u == 0x7f) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += ch;
        }
        ++i;
    }
}

}  // namespace quote_detail

// "text" with escapes, cut after about `max_bytes`.
inline std::string quote_text(std::string_view s, char quote = '"', size_t max_bytes = 80) {
    std::string out(1, quote);
    quote_detail::append_escaped(out, s, quote, max_bytes);
    out += quote;
    return out;
}

// The text made safe for one log line, without quotes.
inline std::string one_line(std::string_view s, size_t max_bytes = 1024) {
    std::string out;
    quote_detail::append_escaped(out, s, 0, max_bytes);
    return out;
}

}  // namespace sp
