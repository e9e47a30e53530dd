// The registry's W functions: names in UTF-16; string values come back as
// UTF-16 text, their size in bytes as the A call counts them for 8-bit text.
#include "unicode.h"

#include <cstring>

using namespace umbra::win32;

LSTATUS WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result) {
    std::string name = AnsiFromWide(WideView(subKey));
    return RegOpenKeyExA(key, subKey ? name.c_str() : nullptr, options, access, result);
}

LSTATUS WINAPI RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                LPDWORD size) {
    std::string name = AnsiFromWide(WideView(valueName));
    LPCSTR aName = valueName ? name.c_str() : nullptr;
    DWORD kind = 0, needed = 0;
    // Asks for type and size only; a bad key, a missing value or a non-null `reserved` ends the
    // call here.
    LSTATUS status = RegQueryValueExA(key, aName, reserved, &kind, nullptr, &needed);
    if (status != ERROR_SUCCESS) return status;
    if (type) *type = kind;
    // Other kinds hold no text, so their bytes go to the caller unconverted; `type` is already
    // filled in.
    if (kind != REG_SZ && kind != REG_EXPAND_SZ && kind != REG_MULTI_SZ)
        return RegQueryValueExA(key, aName, reserved, nullptr, data, size);
    std::string value(needed, '\0');
    // `needed` goes in as the capacity and comes back as the count of bytes copied.
    status = RegQueryValueExA(key, aName, reserved, nullptr, reinterpret_cast<LPBYTE>(value.data()), &needed);
    if (status != ERROR_SUCCESS) return status;
    value.resize(needed);
    std::u16string wide = WideFromAnsi(value);
    const DWORD bytes = static_cast<DWORD>(wide.size() * sizeof(char16_t));
    // Must come before `*size` is read below; with neither buffer nor size the call only reports
    // the type.
    if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    // The caller's buffer stays untouched when too small; `size` then says how many bytes to
    // provide.
    if (data && *size < bytes) {
        *size = bytes;
        return ERROR_MORE_DATA;
    }
    if (data) std::memcpy(data, wide.data(), bytes);
    *size = bytes;
    return ERROR_SUCCESS;
}
