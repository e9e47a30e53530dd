// The locale: English (United States) with Windows-1252 text, whatever the
// host's locale is, so that a program formats and converts text the same way
// on every machine.
#include "unicode.h"

#include <cstring>
#include <string>

using namespace umbra::win32;

namespace {

constexpr LCID kEnglishUs = 0x0409;

// A locale field as text, false when it is not offered; numbers for
// LOCALE_RETURN_NUMBER come back in `number`.
bool Field(LCTYPE type, std::string* text, DWORD* number) {
    switch (type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_RETURN_NUMBER)) {
    case LOCALE_ILANGUAGE: *text = "0409", *number = kEnglishUs; return true;
    case LOCALE_SLANGUAGE:
    case LOCALE_SENGLANGUAGE: *text = "English", *number = 0; return true;
    case LOCALE_SCOUNTRY:
    case LOCALE_SENGCOUNTRY: *text = "United States", *number = 0; return true;
    case LOCALE_IDEFAULTCODEPAGE: *text = "1252", *number = 1252; return true;
    case LOCALE_IDEFAULTANSICODEPAGE: *text = "1252", *number = 1252; return true;
    case LOCALE_SDECIMAL: *text = ".", *number = 0; return true;
    case LOCALE_STHOUSAND: *text = ",", *number = 0; return true;
    case LOCALE_SISO639LANGNAME: *text = "en", *number = 0; return true;
    case LOCALE_SISO3166CTRYNAME: *text = "US", *number = 0; return true;
    case LOCALE_SNAME: *text = "en-US", *number = 0; return true;
    default: return false;
    }
}

bool KnownLocale(LCID locale) {
    return locale == kEnglishUs || locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT ||
           locale == LOCALE_INVARIANT || locale == MAKELCID(LANG_NEUTRAL, SORT_DEFAULT);
}

// GetLocaleInfo for either width of character.
template <typename Unit, typename Text>
int LocaleInfo(LCID locale, LCTYPE type, Unit* out, int capacity, Text&& convert) {
    std::string text;
    DWORD number = 0;
    if (!KnownLocale(locale) || !Field(type, &text, &number) || capacity < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (type & LOCALE_RETURN_NUMBER) {
        // The number fills a DWORD of the buffer, whose size is in characters.
        const int units = static_cast<int>(sizeof(DWORD) / sizeof(Unit));
        if (number == 0 && text != "0") {
            SetLastError(ERROR_INVALID_FLAGS);
            return 0;
        }
        if (capacity == 0) return units;
        if (capacity < units || !out) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(out, &number, sizeof number);
        return units;
    }
    auto converted = convert(text);
    const int needed = static_cast<int>(converted.size()) + 1;
    if (capacity == 0) return needed;
    if (capacity < needed || !out) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (size_t i = 0; i < converted.size(); ++i) out[i] = static_cast<Unit>(converted[i]);
    out[converted.size()] = 0;
    return needed;
}

}  // namespace

LCID WINAPI GetUserDefaultLCID(void) { return kEnglishUs; }
LCID WINAPI GetSystemDefaultLCID(void) { return kEnglishUs; }
LANGID WINAPI GetUserDefaultLangID(void) { return kEnglishUs; }
LANGID WINAPI GetSystemDefaultLangID(void) { return kEnglishUs; }
LANGID WINAPI GetUserDefaultUILanguage(void) { return kEnglishUs; }

int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR out, int capacity) {
    return LocaleInfo(locale, type, out, capacity, [](const std::string& s) { return s; });
}

int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR out, int capacity) {
    return LocaleInfo(locale, type, out, capacity, [](const std::string& s) { return WideFromAnsi(s); });
}
