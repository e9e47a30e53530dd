// Text conversions between the layer's three encodings: the 8-bit text of the
// A functions (Windows-1252, the ANSI code page), the UTF-16 of the W
// functions, and the UTF-8 that the host's desktop speaks. Invalid input never
// fails here: unpaired surrogates and broken UTF-8 become U+FFFD, and a
// character that Windows-1252 lacks becomes '?'.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace umbra::win32 {

// The UTF-16 unit of an 8-bit character (Windows-1252; its five unassigned
// bytes stand for the C1 controls of the same value, as on Windows).
char16_t WideOfAnsi(unsigned char c);
// The 8-bit character of a UTF-16 unit, or -1 when Windows-1252 has none.
int AnsiOfWide(char16_t c);

std::u16string WideFromAnsi(std::string_view ansi);
std::string AnsiFromWide(std::u16string_view wide);
std::u16string WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::u16string_view wide);
std::string Utf8FromAnsi(std::string_view ansi);
std::string AnsiFromUtf8(std::string_view utf8);

// A W function's string argument (null for null).
inline const char16_t* Wide(LPCWSTR text) { return reinterpret_cast<const char16_t*>(text); }
inline char16_t* Wide(LPWSTR text) { return reinterpret_cast<char16_t*>(text); }
// The length of a zero-terminated UTF-16 string.
size_t WideLength(const char16_t* text);
inline std::u16string_view WideView(LPCWSTR text) {
    return text ? std::u16string_view(Wide(text), WideLength(Wide(text))) : std::u16string_view();
}

// A W function's name argument for its A twin: an integer resource or atom
// (MAKEINTRESOURCE) passes through, text becomes 8-bit. Keeps the text alive
// while it is used.
class AnsiName {
public:
    explicit AnsiName(LPCWSTR name);
    LPCSTR get() const { return integer_ ? integer_ : (null_ ? nullptr : text_.c_str()); }

private:
    LPCSTR integer_ = nullptr;
    bool null_ = false;
    std::string text_;
};

// Copies `text` and a terminator into `out` of `capacity` units, cut to fit;
// returns the units copied without the terminator (0 when there is no room).
int CopyOut(std::u16string_view text, LPWSTR out, int capacity);
int CopyOut(std::string_view text, LPSTR out, int capacity);

}  // namespace umbra::win32
