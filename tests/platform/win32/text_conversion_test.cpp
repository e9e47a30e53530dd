// MultiByteToWideChar and WideCharToMultiByte between UTF-8, Windows-1252 and
// UTF-16 (broken input, sizes, the documented errors), and wsprintfW.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

const WCHAR* W(const char16_t* s) { return reinterpret_cast<const WCHAR*>(s); }

// Converts to UTF-16 with the size query first, as programs do; the error code
// when either call fails.
std::u16string ToWide(UINT codePage, DWORD flags, const std::string& in, DWORD* error = nullptr) {
    // Cleared first, so that GetLastError below can report nothing older than these two calls.
    SetLastError(0);
    // The length is passed explicitly, so no terminator is counted or written. An empty `in`
    // passes length 0, which the call refuses with ERROR_INVALID_PARAMETER.
    int n = MultiByteToWideChar(codePage, flags, in.data(), static_cast<int>(in.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(n), u'\0');
    if (n > 0)
        n = MultiByteToWideChar(codePage, flags, in.data(), static_cast<int>(in.size()),
                                reinterpret_cast<LPWSTR>(out.data()), n);
    if (error) *error = n > 0 ? 0 : GetLastError();
    // Trims to what the second call wrote, and to nothing when a call returned 0.
    out.resize(static_cast<size_t>(std::max(n, 0)));
    return out;
}

// The counterpart of ToWide: a size query, then the conversion. `usedDefault` goes to both calls,
// so it must stay null for CP_UTF8, which refuses it as the failure table further down shows.
std::string ToBytes(UINT codePage, DWORD flags, const std::u16string& in, BOOL* usedDefault = nullptr,
                    DWORD* error = nullptr) {
    SetLastError(0);
    int n = WideCharToMultiByte(codePage, flags, W(in.data()), static_cast<int>(in.size()), nullptr, 0, nullptr,
                                usedDefault);
    std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
    if (n > 0)
        n = WideCharToMultiByte(codePage, flags, W(in.data()), static_cast<int>(in.size()), out.data(), n, nullptr,
                                usedDefault);
    if (error) *error = n > 0 ? 0 : GetLastError();
    out.resize(static_cast<size_t>(std::max(n, 0)));
    return out;
}

TEST(TextConversion, Utf8DecodesEveryLengthAndReplacesBrokenSequences) {
    struct Case {
        std::string utf8;
        std::u16string wide;
    };
    // A byte that cannot belong to a valid sequence gets a U+FFFD of its own, while a valid
    // beginning that breaks off gets one for the whole of it. So E0 80 AF gives three, since 80
    // may not follow E0, but E2 82 followed by 'x' gives one, and the 'x' survives. The literal
    // with FF is split in two because 'b' is a hex digit and would be read as part of the escape.
    const Case cases[] = {
        {"abc", u"abc"},
        {"\xC3\xA9", u"\u00E9"},              // two bytes
        {"\xE2\x82\xAC", u"\u20AC"},          // three bytes
        {"\xF0\x9F\x98\x80", u"\U0001F600"},  // four bytes: a surrogate pair
        {"a\xFF"
         "b",
         u"a\uFFFDb"},                                      // a byte that starts nothing
        {"\xC3", u"\uFFFD"},                                // cut short
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // an overlong '/'
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},            // overlong in three bytes
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\xE2\x82x", u"\uFFFDx"},                          // a broken sequence ends at the byte that breaks it
    };
    for (const Case& c : cases) EXPECT_EQ(ToWide(CP_UTF8, 0, c.utf8), c.wide) << c.utf8;
    DWORD error = 0;
    // With this flag one bad byte fails the whole text: the size query already returns 0, so not
    // even the valid "a" comes back.
    EXPECT_EQ(ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", &error), u"");
    EXPECT_EQ(error, DWORD(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(TextConversion, AnsiIsWindows1252BothWays) {
    // 80 and 93 lie in the range where Windows-1252 differs from Latin-1 and become the euro sign
    // and a curly quote. 81 has no character there and maps to the control code of the same value.
    // MB_PRECOMPOSED is accepted here, though not with UTF-8.
    EXPECT_EQ(ToWide(CP_ACP, MB_PRECOMPOSED, "\x80\x93\xE9\x81"), u"\u20AC\u201C\u00E9\u0081");
    EXPECT_EQ(ToBytes(CP_ACP, 0, u"\u20AC\u00E9"), "\x80\xE9");
    BOOL used = FALSE;
    EXPECT_EQ(ToBytes(1252, 0, u"a\u03A9b\U0001F600", &used), "a?b?") << "one '?' a character, pairs included";
    EXPECT_TRUE(used);
    EXPECT_EQ(GetACP(), 1252u);
    char out[4] = {};
    // The input length of 1 leaves the terminator out, so the result is one byte.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, W(u"\u03A9"), 1, out, 4, "#", &used), 1);
    EXPECT_EQ(out[0], '#') << "the caller's default character";
}

TEST(TextConversion, Utf16ToUtf8ReplacesUnpairedSurrogatesOrFails) {
    EXPECT_EQ(ToBytes(CP_UTF8, 0, u"\U0001F600\u00E9"), "\xF0\x9F\x98\x80\xC3\xA9");
    EXPECT_EQ(ToBytes(CP_UTF8, 0, std::u16string(u"a") + char16_t(0xD800) + u"b"),
              "a\xEF\xBF\xBD"
              "b");
    DWORD error = 0;
    EXPECT_EQ(ToBytes(CP_UTF8, WC_ERR_INVALID_CHARS, std::u16string(1, char16_t(0xDC00)), nullptr, &error), "");
    EXPECT_EQ(error, DWORD(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(TextConversion, SizesTerminatorsAndErrorsAreTheDocumentedOnes) {
    // -1 counts the terminator in, on the way in and out.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "h\xC3\xA9", -1, nullptr, 0), 3);
    WCHAR wide[8];
    // Three units: 'h', the accented letter made from two bytes, and the terminator.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "h\xC3\xA9", -1, wide, 8), 3);
    EXPECT_EQ(wide[2], 0);
    // Four bytes: one for 'h', two for the accented letter and one for the terminator.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, W(u"h\u00E9"), -1, nullptr, 0, nullptr, nullptr), 4);
    char small[2];
    BOOL used;
    // The lambdas capture nothing, so that they convert to a plain function pointer; the buffers
    // reach them as arguments instead.
    struct Failure {
        const char* what;
        int (*call)(WCHAR* wide, char* small, BOOL* used);
        DWORD error;
    };
    // Each row is meant to break one rule and leave the other arguments valid, so that the error
    // code can be tied to that rule. Keep it so when adding rows.
    const Failure failures[] = {
        {"too small", [](WCHAR* w, char*, BOOL*) { return MultiByteToWideChar(CP_UTF8, 0, "abc", 3, w, 2); },
         ERROR_INSUFFICIENT_BUFFER},
        {"no input", [](WCHAR* w, char*, BOOL*) { return MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, w, 8); },
         ERROR_INVALID_PARAMETER},
        {"zero length", [](WCHAR* w, char*, BOOL*) { return MultiByteToWideChar(CP_UTF8, 0, "abc", 0, w, 8); },
         ERROR_INVALID_PARAMETER},
        {"unknown code page", [](WCHAR* w, char*, BOOL*) { return MultiByteToWideChar(737, 0, "abc", 3, w, 8); },
         ERROR_INVALID_PARAMETER},
        {"MB_PRECOMPOSED with UTF-8",
         [](WCHAR* w, char*, BOOL*) { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, w, 8); },
         ERROR_INVALID_FLAGS},
        {"out too small",
         [](WCHAR*, char* s, BOOL*) {
             // The letter needs two bytes and the call is told of one, although `small` has room
             // for both.
             return WideCharToMultiByte(CP_UTF8, 0, W(u"\u00E9"), 1, s, 1, nullptr, nullptr);
         },
         ERROR_INSUFFICIENT_BUFFER},
        {"a default character with UTF-8",
         [](WCHAR*, char* s, BOOL*) { return WideCharToMultiByte(CP_UTF8, 0, W(u"a"), 1, s, 2, "?", nullptr); },
         ERROR_INVALID_PARAMETER},
        {"used-default with UTF-8",
         [](WCHAR*, char* s, BOOL* u) { return WideCharToMultiByte(CP_UTF8, 0, W(u"a"), 1, s, 2, nullptr, u); },
         ERROR_INVALID_PARAMETER},
    };
    for (const Failure& f : failures) {
        SetLastError(0);
        // 0 is the failure result of both functions; the reason is found through GetLastError
        // alone.
        EXPECT_EQ(f.call(wide, small, &used), 0) << f.what;
        EXPECT_EQ(GetLastError(), f.error) << f.what;
    }
}

TEST(TextConversion, WsprintfWTakesWideAndNarrowStrings) {
    WCHAR out[64];
    // In the W call %s takes a wide string and %S the opposite, a narrow one, while %hs is narrow
    // in either call. %5d pads 42 with three spaces, and 255 prints as ff.
    int n = wsprintfW(out, W(u"%s|%hs|%S|%c|%5d|%x"), W(u"\u03A9mega"), "narrow", "also narrow", u'\u00E9', 42, 255u);
    const std::u16string expected = u"\u03A9mega|narrow|also narrow|\u00E9|   42|ff";
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out)), expected);
    // The result counts UTF-16 units without the terminator.
    EXPECT_EQ(n, static_cast<int>(expected.size()));
    char a[32];
    // In the A call %S flips to mean a wide string, the same as %ls.
    wsprintfA(a, "%S and %ls", W(u"caf\u00E9"), W(u"\u03A9"));
    EXPECT_STREQ(a, "caf\xE9 and ?") << "wide strings in the 8-bit call come out in Windows-1252";
}

TEST(TextConversion, WideStringCallsCountCopyAndCompare) {
    WCHAR buffer[8];
    EXPECT_EQ(lstrlenW(W(u"abc")), 3);
    // The count includes the terminator, so 4 copies three characters and ends the string.
    lstrcpynW(buffer, W(u"abcdefghij"), 4);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer)), u"abc");
    // The comparison ignores case outside ASCII too: U+00C9 and U+00E9 are the same letter.
    EXPECT_EQ(lstrcmpiW(W(u"\u00C9COLE"), W(u"\u00E9cole")), 0);
    EXPECT_LT(lstrcmpW(W(u"abc"), W(u"abd")), 0);
}

}  // namespace
