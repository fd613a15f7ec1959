#pragma once
// The game's static records live for the whole process and survive scene loads. Tests (and
// only tests) put them back to their launch values between cases.

namespace sp {

// Registers a function that puts some static state back to its launch value.
void on_statics_reset(void (*reset)());
void reset_statics();

}  // namespace sp
