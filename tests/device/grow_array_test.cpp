// Growable array: slot width, refused zero-width values, doubling growth with
// order kept, reuse after RemoveAll, bytewise and pointer equality.
#include "device/grow_array.h"

#include <gtest/gtest.h>

#include <cstdint>

// Exercises CGrowArray in its two modes: by value, where Append copies the element's bytes into a
// slot, and by pointer, where the slot holds the address itself. Several tests read `stride`,
// `reserved` and `buffer` directly, because growth and reuse of the buffer don't show through
// Length and ElementAt alone.
TEST(GrowArray, PointerArrayIgnoresElementSizeAndStoresPointersThemselves) {
    CGrowArray list(GROW_BY_POINTER, 0);
    EXPECT_EQ(list.stride, sizeof(void*));
    int a = 1, b = 2;
    ASSERT_EQ(list.Append(&a), S_OK);
    ASSERT_EQ(list.Append(&b), S_OK);
    EXPECT_EQ(list.ElementAt(0), &a);
    EXPECT_EQ(list.ElementAt(1), &b);
    EXPECT_TRUE(list.Includes(&b));
    int c = 2;  // equal value, other object
    EXPECT_FALSE(list.Includes(&c));
}

TEST(GrowArray, ZeroWidthValueArrayRefusesEveryAppend) {
    CGrowArray list(GROW_BY_VALUE, 0);
    int value = 7;
    EXPECT_EQ(list.Append(&value), E_FAIL);
    // The second append shows that a refusal leaves nothing behind that would let a later one
    // through.
    EXPECT_EQ(list.Append(&value), E_FAIL);
    EXPECT_EQ(list.Length(), 0u);
    EXPECT_EQ(list.reserved, 0u);
    EXPECT_EQ(list.buffer, nullptr);
}

TEST(GrowArray, GrowsFrom16ByDoublingAndKeepsOrder) {
    CGrowArray list(GROW_BY_VALUE, sizeof(uint32_t));
    EXPECT_EQ(list.buffer, nullptr);
    for (uint32_t i = 0; i < 33; ++i) {
        ASSERT_EQ(list.Append(&i), S_OK);
        // Growth comes when an append finds the array full: the 17th (i = 16) goes from 16 to 32
        // slots, the 33rd from 32 to 64.
        const UINT expected = i < 16 ? 16 : i < 32 ? 32 : 64;
        EXPECT_EQ(list.reserved, expected) << "after append " << i + 1;
    }
    ASSERT_EQ(list.Length(), 33u);
    for (uint32_t i = 0; i < 33; ++i) EXPECT_EQ(*static_cast<uint32_t*>(list.ElementAt(i)), i);
}

TEST(GrowArray, ValueAddressesMoveOnGrowthButStoredPointersDoNot) {
    CGrowArray values(GROW_BY_VALUE, sizeof(int));
    CGrowArray pointers(GROW_BY_POINTER, sizeof(int));
    // One item more than the first capacity of 16, so the last append forces a reallocation.
    int items[17] = {};
    for (int i = 0; i < 16; ++i) {
        values.Append(&items[i]);
        pointers.Append(&items[i]);
    }
    void* valueBefore = values.ElementAt(0);
    values.Append(&items[16]);
    pointers.Append(&items[16]);
    EXPECT_NE(values.ElementAt(0), valueBefore);
    EXPECT_EQ(pointers.ElementAt(0), &items[0]);
}

TEST(GrowArray, RemoveAllEmptiesButKeepsTheBufferForRefilling) {
    CGrowArray list(GROW_BY_VALUE, sizeof(int));
    // Twenty appends raise the capacity to 32, which is why exactly 32 can be refilled below
    // without growing.
    for (int i = 0; i < 20; ++i) list.Append(&i);
    BYTE* buffer = list.buffer;
    list.RemoveAll();
    EXPECT_EQ(list.Length(), 0u);
    int five = 5;
    // A 5 was stored before RemoveAll, so the search must stop at the length, not at the capacity.
    EXPECT_FALSE(list.Includes(&five));
    for (int i = 0; i < 32; ++i) list.Append(&i);
    EXPECT_EQ(list.buffer, buffer) << "refilling up to the capacity must not reallocate";
    EXPECT_EQ(list.reserved, 32u);
}

TEST(GrowArray, IncludesComparesWholeValuesBytewise) {
    struct Pair {
        uint32_t first, second;
    };
    CGrowArray list(GROW_BY_VALUE, sizeof(Pair));
    Pair stored{75, 0};
    list.Append(&stored);
    // {75, 1} agrees with the stored pair in its first four bytes and {0, 0} in its last four, so
    // comparing only half a slot would give a false match.
    const Pair cases[] = {{75, 0}, {75, 1}, {0, 0}};
    const bool expected[] = {true, false, false};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list.Includes(&cases[i]), expected[i]) << "case " << i;
}
