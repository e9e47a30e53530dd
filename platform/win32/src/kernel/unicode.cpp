// Code pages: Windows-1252 (the ANSI and OEM code page here) and UTF-8, to and
// from UTF-16, for MultiByteToWideChar and WideCharToMultiByte and for the
// layer's own W functions. UTF-8 is decoded strictly (no overlong forms, no
// encoded surrogates, nothing past U+10FFFF); each broken sequence becomes one
// U+FFFD unless the caller asks for an error instead.
#include "unicode.h"

#include <optional>

namespace umbra::win32 {
namespace {

// The Unicode characters of Windows-1252's bytes 0x80..0x9F.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
// One table entry for each byte from 0x80 to 0x9F, as WideOfAnsi indexes it with the byte less
// 0x80.
static_assert(sizeof(kCp1252High) / sizeof(kCp1252High[0]) == 0xA0 - 0x80);

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The next code point of UTF-8 text, advancing `at`; nullopt for a broken
// sequence, of which the longest valid-looking start has been skipped.
std::optional<char32_t> NextUtf8(std::string_view s, size_t* at) {
    // Bytes are read as unsigned, since the range tests below would fail on negative values where
    // char is signed.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    // The lead byte is consumed whatever follows, so every call advances and the callers' loops
    // end. `at` must be inside the text on entry.
    unsigned char lead = byte((*at)++);
    if (lead < 0x80) return lead;
    int extra = 0;
    char32_t c = 0, min = 0;
    // `min` is the smallest value that needs this many bytes. Continuation bytes, 0xC0 and 0xC1
    // (always overlong) and leads above 0xF4 (past U+10FFFF) fall through to the failure.
    if (lead >= 0xC2 && lead <= 0xDF)
        extra = 1, c = lead & 0x1F, min = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        extra = 2, c = lead & 0x0F, min = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        extra = 3, c = lead & 0x07, min = 0x10000;
    else
        return std::nullopt;
    for (int i = 0; i < extra; ++i) {
        // The byte that breaks the sequence is not consumed, so it can start the next character.
        if (*at >= s.size() || (byte(*at) & 0xC0) != 0x80) return std::nullopt;
        const char32_t next = (c << 6) | (byte(*at) & 0x3F);
        // The second byte shows an overlong form, a surrogate or a value past
        // U+10FFFF; it is left to be read afresh, as a maximal broken part ends.
        if (i == 0) {
            // The smallest value still reachable, with the remaining bits zero. ED A0 gives 0x360
            // << 6 = 0xD800, a surrogate, and is refused. Testing at the second byte is enough,
            // because every limit lies on a boundary that the later bytes cannot cross.
            const char32_t lowest = next << (6 * (extra - 1));
            if (lowest < min || (extra == 2 && lowest >= 0xD800 && lowest <= 0xDFFF) ||
                (extra == 3 && lowest > 0x10FFFF))
                return std::nullopt;
        }
        c = next;
        ++*at;
    }
    return c;
}

template <typename Sink>
void PutUtf16(char32_t c, Sink&& sink) {
    if (c < 0x10000) {
        sink(static_cast<char16_t>(c));
    } else {
        // Above 0xFFFF the value less 0x10000 is split into two halves of ten bits: U+1F600 leaves
        // 0xF600, which gives 0xD83D and 0xDE00.
        c -= 0x10000;
        sink(static_cast<char16_t>(0xD800 + (c >> 10)));
        sink(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

// Each byte after the first carries six bits under the mark 10: U+00E9 becomes C3 A9. The value
// must already be a valid code point, as nothing is checked here.
template <typename Sink>
void PutUtf8(char32_t c, Sink&& sink) {
    if (c < 0x80) {
        sink(static_cast<char>(c));
    } else if (c < 0x800) {
        sink(static_cast<char>(0xC0 | (c >> 6)));
        sink(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        sink(static_cast<char>(0xE0 | (c >> 12)));
        sink(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        sink(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        sink(static_cast<char>(0xF0 | (c >> 18)));
        sink(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        sink(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        sink(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The next code point of UTF-16 text, advancing `at`; nullopt for an unpaired
// surrogate.
std::optional<char32_t> NextUtf16(std::u16string_view s, size_t* at) {
    char32_t c = s[(*at)++];
    if (IsLowSurrogate(c)) return std::nullopt;
    if (!IsHighSurrogate(c)) return c;
    // Only the high surrogate has been consumed, so the unit after it is read on its own in the
    // next call.
    if (*at >= s.size() || !IsLowSurrogate(s[*at])) return std::nullopt;
    // The reverse of PutUtf16: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return 0x10000 + ((c - 0xD800) << 10) + (s[(*at)++] - 0xDC00);
}

enum class Page { Ansi, Utf8, Invalid };

Page PageOf(UINT codePage) {
    switch (codePage) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_THREAD_ACP:
    case 1252: return Page::Ansi;
    case CP_UTF8: return Page::Utf8;
    default: return Page::Invalid;
    }
}

// Delivers a conversion: with no room given (`capacity` 0) it counts, else
// it writes and fails once the output is full.
template <typename Unit>
class Output {
public:
    // A capacity of 0 selects counting, in which `out` is never touched and may be null.
    Output(Unit* out, int capacity) : out_(out), capacity_(capacity) {}
    void operator()(Unit u) {
        if (capacity_ > 0) {
            if (count_ >= capacity_) {
                // Later units are dropped, and the flag makes Finish report failure. What was
                // written before stays in the buffer: four units into room for three leave the
                // first three there.
                full_ = true;
                return;
            }
            out_[count_] = u;
        }
        ++count_;
    }
    int Finish() {
        if (full_) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        return count_;
    }

private:
    Unit* out_;
    int capacity_;
    int count_ = 0;
    bool full_ = false;
};

}  // namespace

// Outside 0x80..0x9F the byte and its Unicode value are the same.
char16_t WideOfAnsi(unsigned char c) { return c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c; }

int AnsiOfWide(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    // The unassigned bytes are found here too, because the table maps them to themselves: 0x0081
    // gives 0x81.
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c) return 0x80 + i;
    return -1;
}

std::u16string WideFromAnsi(std::string_view ansi) {
    std::u16string out;
    out.reserve(ansi.size());
    for (char c : ansi) out.push_back(WideOfAnsi(static_cast<unsigned char>(c)));
    return out;
}

std::string AnsiFromWide(std::u16string_view wide) {
    std::string out;
    for (size_t i = 0; i < wide.size();) {
        std::optional<char32_t> c = NextUtf16(wide, &i);
        // An unpaired surrogate and a character past U+FFFF both count as lacking. A surrogate
        // pair was read as one character and so gives one '?', not two.
        int a = c && *c < 0x10000 ? AnsiOfWide(static_cast<char16_t>(*c)) : -1;
        out.push_back(a < 0 ? '?' : static_cast<char>(a));
    }
    return out;
}

std::u16string WideFromUtf8(std::string_view utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();)
        PutUtf16(NextUtf8(utf8, &i).value_or(kReplacement), [&](char16_t u) { out.push_back(u); });
    return out;
}

std::string Utf8FromWide(std::u16string_view wide) {
    std::string out;
    for (size_t i = 0; i < wide.size();)
        PutUtf8(NextUtf16(wide, &i).value_or(kReplacement), [&](char u) { out.push_back(u); });
    return out;
}

// Goes through UTF-16, so both directions share the same tables and the same handling of broken
// input.
std::string Utf8FromAnsi(std::string_view ansi) { return Utf8FromWide(WideFromAnsi(ansi)); }

std::string AnsiFromUtf8(std::string_view utf8) { return AnsiFromWide(WideFromUtf8(utf8)); }

size_t WideLength(const char16_t* text) {
    size_t n = 0;
    while (text && text[n]) ++n;
    return n;
}

// Null is tested first because it also passes IS_INTRESOURCE; taken as an integer, it would make
// get() return the empty text instead of null.
AnsiName::AnsiName(LPCWSTR name) {
    if (!name)
        null_ = true;
    else if (IS_INTRESOURCE(name))
        integer_ = reinterpret_cast<LPCSTR>(name);
    else
        text_ = AnsiFromWide(WideView(name));
}

int CopyOut(std::u16string_view text, LPWSTR out, int capacity) {
    if (!out || capacity <= 0) return 0;
    // One unit is kept back for the terminator: "hello" with a capacity of 4 is cut to "hel", and
    // 3 is returned.
    size_t n = std::min(text.size(), static_cast<size_t>(capacity) - 1);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<WCHAR>(text[i]);
    out[n] = 0;
    return static_cast<int>(n);
}

int CopyOut(std::string_view text, LPSTR out, int capacity) {
    if (!out || capacity <= 0) return 0;
    size_t n = std::min(text.size(), static_cast<size_t>(capacity) - 1);
    text.copy(out, n);
    out[n] = '\0';
    return static_cast<int>(n);
}

}  // namespace umbra::win32

using namespace umbra::win32;

int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH source, int sourceLength, LPWSTR out, int capacity) {
    const Page page = PageOf(codePage);
    // -1, for zero-terminated text, is the only negative length accepted. Converting in place is
    // refused, since the output would overwrite source that is still to be read.
    if (!source || sourceLength == 0 || sourceLength < -1 || capacity < 0 || page == Page::Invalid ||
        (out && capacity > 0 && static_cast<const void*>(source) == static_cast<const void*>(out))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DWORD allowed = page == Page::Utf8 ? MB_ERR_INVALID_CHARS
                                             : MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
    // Flags are checked before any output is written; the two composition flags exclude each
    // other.
    if ((flags & ~allowed) || ((flags & MB_PRECOMPOSED) && (flags & MB_COMPOSITE))) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // With length -1 the terminator is converted and counted as well, so "abc" gives 4. With an
    // explicit length exactly that many bytes are converted and no terminator is added.
    std::string_view text(
        source, sourceLength < 0 ? std::char_traits<char>::length(source) + 1 : static_cast<size_t>(sourceLength));
    // Without a buffer the capacity is ignored and the call only returns the size needed.
    Output<WCHAR> sink(out, out ? capacity : 0);
    auto put = [&](char16_t u) { sink(static_cast<WCHAR>(u)); };
    if (page == Page::Ansi) {
        for (char c : text) put(WideOfAnsi(static_cast<unsigned char>(c)));
    } else {
        for (size_t i = 0; i < text.size();) {
            std::optional<char32_t> c = NextUtf8(text, &i);
            if (!c && (flags & MB_ERR_INVALID_CHARS)) {
                // Units converted before the broken sequence may already be in the buffer.
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            PutUtf16(c.value_or(kReplacement), put);
        }
    }
    return sink.Finish();
}

int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH source, int sourceLength, LPSTR out, int capacity,
                               LPCCH defaultChar, LPBOOL usedDefault) {
    const Page page = PageOf(codePage);
    // The default character and its flag are refused for UTF-8, which can encode every code point
    // and so never needs a substitute.
    if (!source || sourceLength == 0 || sourceLength < -1 || capacity < 0 || page == Page::Invalid ||
        (out && capacity > 0 && static_cast<const void*>(source) == static_cast<const void*>(out)) ||
        (page == Page::Utf8 && (defaultChar || usedDefault))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DWORD allowed = page == Page::Utf8 ? WC_ERR_INVALID_CHARS
                                             : WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR |
                                                   WC_NO_BEST_FIT_CHARS | WC_ERR_INVALID_CHARS;
    if (flags & ~allowed) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const char16_t* wide = Wide(source);
    // As in MultiByteToWideChar, -1 takes in the terminator.
    std::u16string_view text(wide, sourceLength < 0 ? WideLength(wide) + 1 : static_cast<size_t>(sourceLength));
    Output<char> sink(out, out ? capacity : 0);
    // Cleared before the loop, so it reports TRUE only when some character of this call was
    // replaced.
    if (usedDefault) *usedDefault = FALSE;
    for (size_t i = 0; i < text.size();) {
        std::optional<char32_t> c = NextUtf16(text, &i);
        if (page == Page::Utf8) {
            if (!c && (flags & WC_ERR_INVALID_CHARS)) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            // The sink is passed by reference, so its count carries on from one character to the
            // next.
            PutUtf8(c.value_or(kReplacement), sink);
            continue;
        }
        int a = c && *c < 0x10000 ? AnsiOfWide(static_cast<char16_t>(*c)) : -1;
        if (a < 0) {
            // Only the first byte of `defaultChar` is used, since a character of this page is one
            // byte long.
            a = defaultChar ? static_cast<unsigned char>(*defaultChar) : '?';
            if (usedDefault) *usedDefault = TRUE;
        }
        sink(static_cast<char>(a));
    }
    return sink.Finish();
}

UINT WINAPI GetACP(void) { return 1252; }

UINT WINAPI GetOEMCP(void) { return 1252; }

// Narrower than PageOf: the aliases such as CP_ACP are accepted by the conversions but are not
// reported as valid pages here.
BOOL WINAPI IsValidCodePage(UINT codePage) { return codePage == 1252 || codePage == CP_UTF8; }

// Windows-1252 is a single-byte code page: no byte leads a pair.
BOOL WINAPI IsDBCSLeadByte(BYTE) { return FALSE; }

BOOL WINAPI IsDBCSLeadByteEx(UINT, BYTE) { return FALSE; }
