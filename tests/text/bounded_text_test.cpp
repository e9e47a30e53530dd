// The bounded 8-bit copy and append: truncation, padding and refused arguments.
#include "text/bounded_text.h"

#include <gtest/gtest.h>

#include <cstring>

// The size counts the terminator, so size 4 keeps "012" and puts the terminator in dest[3].
TEST(CopyTextBounded, KeepsAtMostSizeMinusOneCharacters) {
    char dest[8];
    std::memset(dest, 'x', sizeof dest);
    ASSERT_EQ(CopyTextBounded(dest, "0123456789", 4), S_OK);
    EXPECT_STREQ(dest, "012");
    EXPECT_EQ(dest[4], 'x') << "nothing is written past the size";
}

// The 'x' fill is needed to show the padding: with "ab" and size 6, indexes 2 to 5 must all have
// been overwritten.
TEST(CopyTextBounded, PadsAShortSourceWithTerminators) {
    char dest[6];
    std::memset(dest, 'x', sizeof dest);
    ASSERT_EQ(CopyTextBounded(dest, "ab", 6), S_OK);
    for (int i = 2; i < 6; ++i) EXPECT_EQ(dest[i], '\0') << i;
}

TEST(CopyTextBounded, RefusesNullPointersAndSizesBelowOne) {
    char dest[4] = "abc";
    EXPECT_EQ(CopyTextBounded(nullptr, "a", 4), E_INVALIDARG);
    EXPECT_EQ(CopyTextBounded(dest, nullptr, 4), E_INVALIDARG);
    EXPECT_EQ(CopyTextBounded(dest, "a", 0), E_INVALIDARG);
    EXPECT_STREQ(dest, "abc");
    // One is the smallest size accepted. It has room for the terminator alone, so the call
    // succeeds and empties the text.
    ASSERT_EQ(CopyTextBounded(dest, "abc", 1), S_OK);
    EXPECT_STREQ(dest, "");
}

TEST(AppendTextBounded, AppendsWhatFitsAndNeverWritesPastTheBuffer) {
    struct Case {
        const char* start;
        const char* tail;
        int size;
        const char* expected;
    };
    // `size` is the whole buffer, not the room left: "ab" in 5 bytes has room for "cd" and the
    // terminator.
    const Case cases[] = {
        {"ab", "cd", 8, "abcd"},
        {"ab", "cdefgh", 5, "abcd"},
        {"abcd", "ef", 5, "abcd"},  // already full
        {"", "xyz", 1, ""},
    };
    for (const Case& c : cases) {
        char dest[16];
        std::memset(dest, '#', sizeof dest);
        std::strcpy(dest, c.start);
        AppendTextBounded(dest, c.tail, c.size);
        EXPECT_STREQ(dest, c.expected) << c.start << " + " << c.tail;
        // Sizes must stay below 16, or this index leaves dest.
        EXPECT_EQ(dest[c.size], '#') << "nothing written behind the buffer";
    }
}
