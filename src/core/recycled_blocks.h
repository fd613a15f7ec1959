#pragma once
// Storage of freed objects kept for the next object of about the same size. Objects and
// components are made and removed in a steady stream during play (bullets, their effects): with
// their storage taken back from here, that stream stays off the heap. Nothing about an object
// but its address depends on where it is stored, and nothing in the game orders by address.
// One set of blocks per thread, like the runtime that uses them.

#include <cstddef>

namespace sp::recycled {

// False where blocks go straight back to the heap: under the address sanitizer, which sees a
// use after free only in storage the heap got back.
bool keeps_blocks();

// At least `size` bytes, aligned as operator new aligns them.
void* take(std::size_t size);
// Gives back what take(size) returned.
void give(void* block, std::size_t size) noexcept;

}  // namespace sp::recycled
