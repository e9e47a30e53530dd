// 8-bit string functions and wsprintfA/W. wsprintf knows the Windows subset:
// %d %i %u %x %X %s %S %c %C %% with the '-', '0' and '#' flags, a width, a
// precision and the l/h size prefixes (a long is 32 bits on Windows); no
// floating point. Its output stops at 1024 characters, terminator included.
#include "unicode.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

// `max` counts the terminator, so "hello" with a `max` of 4 becomes "hel". Unlike lstrcpyA, a null
// source is copied as an empty string.
LPSTR WINAPI lstrcpynA(LPSTR dst, LPCSTR src, int max) {
    if (!dst || max <= 0) return dst;
    if (!src) src = "";
    int i = 0;
    for (; i < max - 1 && src[i]; ++i) dst[i] = src[i];
    dst[i] = '\0';
    return dst;
}

LPSTR WINAPI lstrcpyA(LPSTR dst, LPCSTR src) {
    if (!dst || !src) return nullptr;
    return std::strcpy(dst, src);
}

LPSTR WINAPI lstrcatA(LPSTR dst, LPCSTR src) {
    if (!dst || !src) return nullptr;
    return std::strcat(dst, src);
}

int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) {
    // A null string sorts before any other, and two nulls are equal.
    if (!a || !b) return a ? 1 : b ? -1 : 0;
    int r = std::strcmp(a, b);
    // strcmp promises only the sign of its result, so it is narrowed to -1, 0 or 1.
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) {
    if (!a || !b) return a ? 1 : b ? -1 : 0;
    for (;; ++a, ++b) {
        // The casts matter where char is signed: tolower is undefined for negative values other
        // than EOF, which bytes from 0x80 up would give.
        int ca = std::tolower(static_cast<unsigned char>(*a)), cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb) return ca < cb ? -1 : 1;
        // Both characters are equal at this point, so a zero means both strings ended together.
        if (!ca) return 0;
    }
}

int WINAPI lstrlenA(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

namespace {

constexpr size_t kWsprintfLimit = 1024;

// A precision of -1 means none was given. That differs from 0, which makes %s print nothing.
struct Spec {
    bool left = false, zero = false, alternate = false;
    int width = 0;
    int precision = -1;
};

// Fills `body` up to the width and never cuts it. `signLength` is the number of leading
// characters, a sign or "0x", that zeros must follow: -42 under "%06d" has a `signLength` of 1 and
// becomes "-00042". The '-' flag is tested first and so overrides '0'.
template <typename Text>
void Pad(Text* out, const Text& body, const Spec& spec, size_t signLength) {
    size_t width = spec.width > 0 ? static_cast<size_t>(spec.width) : 0;
    if (body.size() >= width) {
        out->append(body);
    } else if (spec.left) {
        out->append(body);
        out->append(width - body.size(), ' ');
    } else if (spec.zero) {
        out->append(body, 0, signLength);
        out->append(width - body.size(), '0');
        out->append(body, signLength, Text::npos);
    } else {
        out->append(width - body.size(), ' ');
        out->append(body);
    }
}

// Builds the digits from the lowest up, putting each in front of the last. The do-while runs at
// least once, so 0 still gives "0".
template <typename Text>
void Integer(Text* out, uint32_t magnitude, bool negative, unsigned base, bool upper, const Spec& spec) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    Text number;
    do {
        number.insert(number.begin(), static_cast<typename Text::value_type>(digits[magnitude % base]));
        magnitude /= base;
    } while (magnitude);
    // For a number the precision is a minimum count of digits: 5 under "%.3d" becomes "005".
    if (spec.precision >= 0 && number.size() < static_cast<size_t>(spec.precision))
        number.insert(0, static_cast<size_t>(spec.precision) - number.size(), '0');
    Text prefix;
    if (negative) prefix.push_back('-');
    if (spec.alternate && base == 16) prefix.push_back('0'), prefix.push_back(upper ? 'X' : 'x');
    Spec s = spec;
    // A precision switches the '0' flag off, so 5 under "%6.3d" and "%06.3d" alike is padded with
    // spaces to "   005".
    if (spec.precision >= 0) s.zero = false;
    Pad(out, prefix + number, s, prefix.size());
}

// Text of the other width in the output's width.
std::string Convert(std::string_view s, std::string*) { return std::string(s); }
// The unnamed pointer only selects the overload by the output's type, since functions cannot be
// overloaded on their return type alone. It is never read.
std::string Convert(std::u16string_view s, std::string*) { return umbra::win32::AnsiFromWide(s); }
std::u16string Convert(std::string_view s, std::u16string*) { return umbra::win32::WideFromAnsi(s); }
std::u16string Convert(std::u16string_view s, std::u16string*) { return std::u16string(s); }

// wvsprintf for either width: %s and %c take the output's width, with 'h' an
// 8-bit one and 'l' a UTF-16 one (and %S the width that is not the output's).
template <typename Char>
int Format(Char* dst, const Char* format, va_list args) {
    using Text = std::basic_string<Char>;
    constexpr bool kWide = sizeof(Char) == 2;
    if (!dst) return 0;
    Text out;
    const Char empty[1] = {0};
    // The limit is tested only between pieces, so one long %s can overshoot it; the excess is cut
    // after the loop.
    for (const Char* p = format ? format : empty; *p && out.size() < kWsprintfLimit; ++p) {
        if (*p != '%') {
            out.push_back(*p);
            continue;
        }
        // `start` keeps the position of the '%' so that an unknown conversion can be copied whole.
        const Char* start = p++;
        Spec spec;
        // Flags may come in any order. A leading 0 is taken here, so "%08d" reads as the zero flag
        // and a width of 8.
        for (;; ++p) {
            if (*p == '-')
                spec.left = true;
            else if (*p == '0')
                spec.zero = true;
            else if (*p == '#')
                spec.alternate = true;
            else
                break;
        }
        while (*p >= '0' && *p <= '9') spec.width = spec.width * 10 + (*p++ - '0');
        if (*p == '.') {
            // A '.' with no digits after it counts as precision 0.
            spec.precision = 0;
            ++p;
            while (*p >= '0' && *p <= '9') spec.precision = spec.precision * 10 + (*p++ - '0');
        }
        int size = 0;  // -1 'h', 1 'l'
        if (*p == 'l' || *p == 'h') size = *p++ == 'l' ? 1 : -1;
        Char conversion = *p;
        bool wideArgument = size == 1 || (size == 0 && kWide);
        if (conversion == 'S' || conversion == 'C') {
            // Without a prefix, S and C take the width that is not the output's. An explicit 'h'
            // or 'l' wins over the capital letter.
            wideArgument = size == 0 ? !kWide : wideArgument;
            conversion = conversion == 'S' ? 's' : 'c';
        }
        switch (conversion) {
        case 'd':
        case 'i': {
            int v = va_arg(args, int);
            // Subtracting in unsigned arithmetic also handles the lowest int, whose negation would
            // overflow: -2147483648 gives the magnitude 2147483648.
            uint32_t magnitude = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
            Integer(&out, magnitude, v < 0, 10, false, spec);
            break;
        }
        // 'l' and 'h' do not change how an integer is read: a long has 32 bits here, and a short
        // arrives promoted to int.
        case 'u': Integer(&out, va_arg(args, unsigned), false, 10, false, spec); break;
        case 'x': Integer(&out, va_arg(args, unsigned), false, 16, false, spec); break;
        case 'X': Integer(&out, va_arg(args, unsigned), false, 16, true, spec); break;
        case 'c': {
            Spec s = spec;
            s.zero = false;
            int c = va_arg(args, int);
            Text one = wideArgument ? Convert(std::u16string(1, static_cast<char16_t>(c)), &out)
                                    : Convert(std::string(1, static_cast<char>(c)), &out);
            Pad(&out, one, s, 0);
            break;
        }
        case 's': {
            Text text;
            if (wideArgument) {
                const auto* w = va_arg(args, const char16_t*);
                text = w ? Convert(std::u16string_view(w), &out) : Convert(std::string_view("(null)"), &out);
            } else {
                const char* a = va_arg(args, const char*);
                text = Convert(std::string_view(a ? a : "(null)"), &out);
            }
            // The cut comes after conversion and counts output characters: "hello" under "%.3s"
            // gives "hel". The whole source is read first, so it needs a terminator even when a
            // precision is given.
            if (spec.precision >= 0 && text.size() > static_cast<size_t>(spec.precision))
                text.resize(static_cast<size_t>(spec.precision));
            Spec sp = spec;
            sp.zero = false;
            Pad(&out, text, sp, 0);
            break;
        }
        case '%': out.push_back('%'); break;
        case '\0':
            // Stepping back lets the loop's own ++p land on the terminator and stop there, not
            // pass it.
            --p;  // a lone '%' at the end is dropped
            break;
        // No argument is consumed, so the conversions after it still read their own.
        default:
            // Not a known conversion: the text is copied as it stands.
            out.append(start, static_cast<size_t>(p - start + 1));
            break;
        }
    }
    if (out.size() > kWsprintfLimit - 1) out.resize(kWsprintfLimit - 1);
    // The size of `dst` is not known here. The caller must provide room for the result and its
    // terminator, at most 1024 characters together.
    std::copy(out.begin(), out.end(), dst);
    dst[out.size()] = 0;
    return static_cast<int>(out.size());
}

}  // namespace

int WINAPI wvsprintfA(LPSTR dst, LPCSTR format, va_list args) { return Format(dst, format, args); }

int WINAPI wvsprintfW(LPWSTR dst, LPCWSTR format, va_list args) {
    return Format(reinterpret_cast<char16_t*>(dst), reinterpret_cast<const char16_t*>(format), args);
}

int WINAPIV wsprintfA(LPSTR dst, LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    int n = wvsprintfA(dst, format, args);
    va_end(args);
    return n;
}

int WINAPIV wsprintfW(LPWSTR dst, LPCWSTR format, ...) {
    va_list args;
    va_start(args, format);
    int n = wvsprintfW(dst, format, args);
    va_end(args);
    return n;
}
