// Kernel and string functions: wsprintfA's Windows subset and bounds, MulDiv
// rounding, the bounded string copies.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Wsprintf, FormatsTheWindowsSubset) {
    char out[1100];
    // Formats into the shared buffer and checks that the returned count equals the length of the
    // text, so each case below also proves that the terminator is not counted.
    auto f = [&](auto... args) {
        int n = wsprintfA(out, args...);
        EXPECT_EQ(n, static_cast<int>(std::string(out).size()));
        return std::string(out);
    };
    EXPECT_EQ(f("%d by %d", 1600, 1200), "1600 by 1200");
    EXPECT_EQ(f("%d Hz", -5), "-5 Hz");
    EXPECT_EQ(f("%u", 4294967295u), "4294967295");
    EXPECT_EQ(f("%x %X %#x", 0xbeefu, 0xbeefu, 255u), "beef BEEF 0xff");
    // The sign counts towards the width, and zero padding goes between the sign and the digits:
    // -42 in five columns is -0042, not 00-42.
    EXPECT_EQ(f("[%5d][%-5d][%05d][%05d]", 42, 42, 42, -42), "[   42][42   ][00042][-0042]");
    EXPECT_EQ(f("%ld %lu %lx", 7, 8u, 9u), "7 8 9");
    EXPECT_EQ(f("%s|%-6s|%6s|%.2s", "abc", "ab", "ab", "abcdef"), "abc|ab    |    ab|ab");
    EXPECT_EQ(f("%c%c 100%%", 'o', 'k'), "ok 100%");
    EXPECT_EQ(f("%s", static_cast<const char*>(nullptr)), "(null)");
    EXPECT_EQ(f("%d", INT32_MIN), "-2147483648");
    EXPECT_EQ(f("%.3d", 5), "005");
    // An unknown conversion is copied through with its percent sign, and no argument is read for
    // it.
    EXPECT_EQ(f("%q"), "%q");
}

TEST(Wsprintf, StopsAt1024CharactersWithTheTerminator) {
    std::string big(2000, 'a');
    std::vector<char> out(4096, 'z');
    int n = wsprintfA(out.data(), "%s%s", big.c_str(), big.c_str());
    // The arguments ask for 4000 characters. The limit of 1024 includes the terminator, so 1023
    // are kept and the zero lands at index 1023.
    EXPECT_EQ(n, 1023);
    EXPECT_EQ(out[1023], '\0');
    EXPECT_EQ(out[1024], 'z');  // nothing written past the limit
}

TEST(MulDiv, RoundsToNearestAndRefusesZeroOrOverflow) {
    EXPECT_EQ(MulDiv(8, 96, 72), 11);  // 10.67
    EXPECT_EQ(MulDiv(3, 1, 2), 2);     // 1.5 rounds away from zero
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);
    EXPECT_EQ(MulDiv(3, 1, -2), -2);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    // Overflow gives the same -1 as a zero divisor, so a caller can't tell either from a true
    // quotient of -1.
    EXPECT_EQ(MulDiv(INT32_MAX, 4, 1), -1);
    EXPECT_EQ(MulDiv(INT32_MAX, INT32_MAX, INT32_MAX), INT32_MAX);  // 64-bit intermediate
}

TEST(Strings, BoundedCopyCompareAndLength) {
    char buf[4] = {'x', 'x', 'x', 'x'};
    // The bound counts the terminator: 4 leaves room for three characters and the zero.
    lstrcpynA(buf, "abcdef", 4);
    EXPECT_STREQ(buf, "abc");
    lstrcpynA(buf, "q", 0);  // a zero bound writes nothing
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(lstrcmpA("a", "b"), -1);
    EXPECT_EQ(lstrcmpA("b", "a"), 1);
    EXPECT_EQ(lstrcmpA("same", "same"), 0);
    EXPECT_EQ(lstrcmpiA("ABC", "abc"), 0);
    EXPECT_EQ(lstrlenA(nullptr), 0);
    EXPECT_EQ(lstrlenA("four"), 4);
    char cat[16] = "ab";
    lstrcatA(cat, "cd");
    EXPECT_STREQ(cat, "abcd");
}

TEST(Module, TheProgramIsTheNullModule) {
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
    EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);
}

}  // namespace
