// Recycled storage: a block given back serves the next object of its size, and only of its
// size; what is too big for the shelves goes to the heap and back.

#include <gtest/gtest.h>

#include <cstddef>

#include "core/recycled_blocks.h"
#include "runtime_fixture.h"

namespace sp {
namespace {

// Under the address sanitizer nothing is kept: a block goes back to the heap, whose quarantine
// does not hand it out again soon, so a use after free is still caught.
TEST(RecycledBlocks, AGivenBlockServesTheNextOfItsSizeOnly) {
    const bool keeps = recycled::keeps_blocks();
    struct Case {
        size_t given, asked;
        bool same_block;
    } cases[] = {
        {48, 48, true},
        {48, 47, true},  // the same rounded size
        {48, 64, false},
        {64, 48, false},
    };
    for (const Case& c : cases) {
        void* first = recycled::take(c.given);
        recycled::give(first, c.given);
        void* next = recycled::take(c.asked);
        EXPECT_EQ(next == first, keeps && c.same_block) << c.given << " then " << c.asked;
        recycled::give(next, c.asked);
    }
}

TEST(RecycledBlocks, LargeBlocksAreTheHeapsAndStillUsable) {
    auto* big = static_cast<unsigned char*>(recycled::take(4096));
    for (size_t i = 0; i < 4096; ++i) big[i] = static_cast<unsigned char>(i);
    EXPECT_EQ(big[4095], static_cast<unsigned char>(4095));
    recycled::give(big, 4096);
}

class RecycledObjects : public test::RuntimeTest {};

// A removed object's storage may carry the next one: its handles still know it is gone.
TEST_F(RecycledObjects, AnObjectInRecycledStorageIsNotTheRemovedOne) {
    GameObject& first = rt().create_object("first");
    const ObjRef gone = first.ref();
    rt().destroy(first);
    rt().step_frame(1.0 / 60);
    GameObject& next = rt().create_object("next");
    EXPECT_EQ(gone.get(), nullptr);
    EXPECT_NE(next.ref(), gone);
    EXPECT_EQ(next.name(), "next");
    EXPECT_TRUE(next.components().empty());
}

}  // namespace
}  // namespace sp
