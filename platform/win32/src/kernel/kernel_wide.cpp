// The kernel's W functions: UTF-16 text in and out, the work done by the A
// functions. File names go to the file system as UTF-8, the names it holds.
#include "unicode.h"

#include <cstdio>

using namespace umbra::win32;

namespace {

std::string FileName(LPCWSTR name) { return Utf8FromWide(WideView(name)); }

// An A call's path result, handed on as UTF-16: the length copied, or the
// size needed (terminator included) when `out` is too small, as the A calls
// report.
DWORD PathOut(const std::string& native, LPWSTR out, DWORD size) {
    std::u16string wide = WideFromUtf8(native);
    if (!out || size <= wide.size()) return static_cast<DWORD>(wide.size() + 1);
    return static_cast<DWORD>(CopyOut(wide, out, static_cast<int>(size)));
}

}  // namespace

void WINAPI OutputDebugStringW(LPCWSTR text) {
    if (!text) return;
    std::fputs(Utf8FromWide(WideView(text)).c_str(), stderr);
    std::fflush(stderr);
}

int WINAPI lstrlenW(LPCWSTR text) { return text ? static_cast<int>(WideLength(Wide(text))) : 0; }

LPWSTR WINAPI lstrcpyW(LPWSTR dst, LPCWSTR src) {
    if (!dst || !src) return nullptr;
    size_t n = WideLength(Wide(src));
    for (size_t i = 0; i <= n; ++i) dst[i] = src[i];
    return dst;
}

LPWSTR WINAPI lstrcpynW(LPWSTR dst, LPCWSTR src, int max) {
    if (!dst || max <= 0) return dst;
    CopyOut(WideView(src), dst, max);
    return dst;
}

LPWSTR WINAPI lstrcatW(LPWSTR dst, LPCWSTR src) {
    if (!dst || !src) return nullptr;
    lstrcpyW(dst + WideLength(Wide(dst)), src);
    return dst;
}

int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b) {
    if (!a || !b) return a ? 1 : b ? -1 : 0;
    int r = WideView(a).compare(WideView(b));
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) {
    if (!a || !b) return a ? 1 : b ? -1 : 0;
    // Case is folded for ASCII and Latin-1 letters, which covers the names
    // that programs compare.
    auto fold = [](char16_t c) -> char16_t {
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
        return c;
    };
    for (;; ++a, ++b) {
        char16_t ca = fold(static_cast<char16_t>(*a)), cb = fold(static_cast<char16_t>(*b));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) return 0;
    }
}

HANDLE WINAPI CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                          DWORD flags, HANDLE templateFile) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileA(FileName(name).c_str(), access, share, security, disposition, flags, templateFile);
}

DWORD WINAPI GetFileAttributesW(LPCWSTR name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    return GetFileAttributesA(FileName(name).c_str());
}

DWORD WINAPI GetCurrentDirectoryW(DWORD size, LPWSTR out) {
    DWORD needed = GetCurrentDirectoryA(0, nullptr);
    if (needed == 0) return 0;
    std::string native(needed, '\0');
    DWORD n = GetCurrentDirectoryA(needed, native.data());
    native.resize(n);
    return PathOut(native, out, size);
}

DWORD WINAPI GetFullPathNameW(LPCWSTR name, DWORD size, LPWSTR out, LPWSTR* filePart) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    std::string native = FileName(name);
    DWORD needed = GetFullPathNameA(native.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return 0;
    std::string full(needed, '\0');
    DWORD n = GetFullPathNameA(native.c_str(), needed, full.data(), nullptr);
    full.resize(n);
    DWORD result = PathOut(full, out, size);
    if (filePart && out && result < size) {
        LPWSTR slash = nullptr;
        for (LPWSTR p = out; *p; ++p)
            if (*p == u'/') slash = p;
        *filePart = slash && slash[1] ? slash + 1 : nullptr;
    }
    return result;
}

HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    AnsiName n(name), t(type);
    return FindResourceA(module, n.get(), t.get());
}
