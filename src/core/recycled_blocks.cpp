#include "core/recycled_blocks.h"

#include <new>

namespace sp::recycled {

namespace {

constexpr std::size_t kStep = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
constexpr std::size_t kLargest = 1024;     // bigger objects are rare: the heap takes them
constexpr std::size_t kKeptPerSize = 256;  // a scene's teardown keeps no more than this
constexpr std::size_t kSizes = kLargest / kStep;

struct Block {
    Block* next;
};

// Plain data, so it is there to the thread's very end: objects freed after the thread's
// blocks were handed back to the heap go straight to the heap too.
struct Shelves {
    Block* first[kSizes];
    std::size_t count[kSizes];
    bool closed;
};
thread_local Shelves t_shelves;

struct Closer {
    ~Closer() {
        for (Block*& b : t_shelves.first)
            while (b) {
                Block* next = b->next;
                ::operator delete(b);
                b = next;
            }
        t_shelves.closed = true;
    }
};
thread_local Closer t_closer;

// The shelf for blocks of `size` bytes, rounded up to the alignment; kSizes for none.
std::size_t shelf_of(std::size_t size) {
    if (!keeps_blocks() || size == 0 || size > kLargest) return kSizes;
    return (size - 1) / kStep;
}

}  // namespace

bool keeps_blocks() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
    return !__has_feature(address_sanitizer);
#else
    return true;
#endif
}

void* take(std::size_t size) {
    const std::size_t s = shelf_of(size);
    if (s == kSizes) return ::operator new(size);
    static_cast<void>(&t_closer);  // hands the blocks back when the thread ends
    Shelves& shelves = t_shelves;
    if (Block* b = shelves.first[s]) {
        shelves.first[s] = b->next;
        --shelves.count[s];
        return b;
    }
    return ::operator new((s + 1) * kStep);
}

void give(void* block, std::size_t size) noexcept {
    if (!block) return;
    const std::size_t s = shelf_of(size);
    Shelves& shelves = t_shelves;
    if (s == kSizes || shelves.closed || shelves.count[s] >= kKeptPerSize) {
        ::operator delete(block);
        return;
    }
    Block* b = ::new (block) Block{shelves.first[s]};
    shelves.first[s] = b;
    ++shelves.count[s];
}

}  // namespace sp::recycled
