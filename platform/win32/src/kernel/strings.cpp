// 8-bit string functions and wsprintfA. wsprintfA knows the Windows subset:
// %d %i %u %x %X %s %c %% with the '-', '0' and '#' flags, a width, a
// precision and the l/h size prefixes (a long is 32 bits on Windows); no
// floating point. Its output stops at 1024 characters, terminator included.
#include <windows.h>

#include <cctype>
#include <cstring>
#include <string>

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
    if (!a || !b) return a ? 1 : b ? -1 : 0;
    int r = std::strcmp(a, b);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) {
    if (!a || !b) return a ? 1 : b ? -1 : 0;
    for (;; ++a, ++b) {
        int ca = std::tolower(static_cast<unsigned char>(*a)), cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) return 0;
    }
}

int WINAPI lstrlenA(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

namespace {

constexpr size_t kWsprintfLimit = 1024;

struct Spec {
    bool left = false, zero = false, alternate = false;
    int width = 0;
    int precision = -1;
};

void Pad(std::string* out, const std::string& body, const Spec& spec, size_t signLength) {
    size_t width = spec.width > 0 ? static_cast<size_t>(spec.width) : 0;
    if (body.size() >= width) {
        out->append(body);
    } else if (spec.left) {
        out->append(body);
        out->append(width - body.size(), ' ');
    } else if (spec.zero) {
        out->append(body, 0, signLength);
        out->append(width - body.size(), '0');
        out->append(body, signLength, std::string::npos);
    } else {
        out->append(width - body.size(), ' ');
        out->append(body);
    }
}

void Integer(std::string* out, uint32_t magnitude, bool negative, unsigned base, bool upper, const Spec& spec) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string number;
    do {
        number.insert(number.begin(), digits[magnitude % base]);
        magnitude /= base;
    } while (magnitude);
    if (spec.precision >= 0 && number.size() < static_cast<size_t>(spec.precision))
        number.insert(0, static_cast<size_t>(spec.precision) - number.size(), '0');
    std::string prefix = negative ? "-" : "";
    if (spec.alternate && base == 16) prefix += upper ? "0X" : "0x";
    Spec s = spec;
    if (spec.precision >= 0) s.zero = false;
    Pad(out, prefix + number, s, prefix.size());
}

}  // namespace

int WINAPI wvsprintfA(LPSTR dst, LPCSTR format, va_list args) {
    if (!dst) return 0;
    std::string out;
    for (const char* p = format ? format : ""; *p && out.size() < kWsprintfLimit; ++p) {
        if (*p != '%') {
            out.push_back(*p);
            continue;
        }
        const char* start = p++;
        Spec spec;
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
        while (std::isdigit(static_cast<unsigned char>(*p))) spec.width = spec.width * 10 + (*p++ - '0');
        if (*p == '.') {
            spec.precision = 0;
            ++p;
            while (std::isdigit(static_cast<unsigned char>(*p))) spec.precision = spec.precision * 10 + (*p++ - '0');
        }
        if (*p == 'l' || *p == 'h') ++p;
        switch (*p) {
        case 'd':
        case 'i': {
            int v = va_arg(args, int);
            uint32_t magnitude = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
            Integer(&out, magnitude, v < 0, 10, false, spec);
            break;
        }
        case 'u': Integer(&out, va_arg(args, unsigned), false, 10, false, spec); break;
        case 'x': Integer(&out, va_arg(args, unsigned), false, 16, false, spec); break;
        case 'X': Integer(&out, va_arg(args, unsigned), false, 16, true, spec); break;
        case 'c': {
            Spec s = spec;
            s.zero = false;
            Pad(&out, std::string(1, static_cast<char>(va_arg(args, int))), s, 0);
            break;
        }
        case 's': {
            const char* s = va_arg(args, const char*);
            std::string text = s ? s : "(null)";
            if (spec.precision >= 0 && text.size() > static_cast<size_t>(spec.precision))
                text.resize(static_cast<size_t>(spec.precision));
            Spec sp = spec;
            sp.zero = false;
            Pad(&out, text, sp, 0);
            break;
        }
        case '%': out.push_back('%'); break;
        case '\0':
            --p;  // a lone '%' at the end is dropped
            break;
        default:
            // Not a known conversion: the text is copied as it stands.
            out.append(start, static_cast<size_t>(p - start + 1));
            break;
        }
    }
    if (out.size() > kWsprintfLimit - 1) out.resize(kWsprintfLimit - 1);
    std::memcpy(dst, out.c_str(), out.size() + 1);
    return static_cast<int>(out.size());
}

int WINAPIV wsprintfA(LPSTR dst, LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    int n = wvsprintfA(dst, format, args);
    va_end(args);
    return n;
}
