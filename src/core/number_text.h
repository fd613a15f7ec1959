#pragma once
// Numbers as the shortest text that reads back as the same value, the way
// std::to_chars(first, last, value) writes them: fixed or scientific, whichever is shorter
// (fixed on a tie), "inf", "-inf", "nan".

#include <string>

namespace sp {

std::string shortest_text(double d);
std::string shortest_text(float f);

// The same text made with printf and strtod alone, for standard libraries without a
// floating-point std::to_chars (the browser toolchain's); shortest_text uses it there.
std::string shortest_text_by_printf(double d);
std::string shortest_text_by_printf(float f);

}  // namespace sp
