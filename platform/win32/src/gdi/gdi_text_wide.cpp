// GDI's W functions: fonts named in UTF-16 and text drawn from UTF-16. Glyphs
// are drawn for Windows-1252 characters, so each UTF-16 unit becomes one 8-bit
// character ('?' where Windows-1252 has none), which keeps per-character
// spacing arrays in step with the text.
#include "gdi_objects.h"
#include "unicode.h"

#include <cstring>

using namespace umbra::win32;

namespace {

// Converts exactly `length` units, zeros included, or up to the terminator when `length` is
// negative; null text gives an empty string. The result has as many characters as the units read,
// so a surrogate pair becomes two characters, not one. The callers below rely on that when they
// pass `a.size()` on as the count.
std::string AnsiUnits(LPCWSTR text, int length) {
    std::string out;
    if (!text) return out;
    const size_t n = length < 0 ? WideLength(Wide(text)) : static_cast<size_t>(length);
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        int a = AnsiOfWide(static_cast<char16_t>(text[i]));
        out.push_back(a < 0 ? '?' : static_cast<char>(a));
    }
    return out;
}

// Both structures have the same fields up to lfFaceName, so that part is copied as raw bytes and
// only the name is converted. LF_FACESIZE bounds the name in characters, not bytes, which is why
// the same constant serves both widths here and in WideFont.
LOGFONTA AnsiFont(const LOGFONTW& w) {
    LOGFONTA a{};
    std::memcpy(&a, &w, offsetof(LOGFONTW, lfFaceName));
    CopyOut(AnsiFromWide(WideView(w.lfFaceName)), a.lfFaceName, LF_FACESIZE);
    return a;
}

LOGFONTW WideFont(const LOGFONTA& a) {
    LOGFONTW w{};
    std::memcpy(&w, &a, offsetof(LOGFONTA, lfFaceName));
    CopyOut(WideFromAnsi(a.lfFaceName), w.lfFaceName, LF_FACESIZE);
    return w;
}

}  // namespace

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* font) {
    if (!font) return nullptr;
    LOGFONTA a = AnsiFont(*font);
    return CreateFontIndirectA(&a);
}

HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName) {
    std::string face = AnsiFromWide(WideView(faceName));
    // `face` has to stay a named local because the A call reads its buffer. A null name is passed
    // on as null, so that CreateFontA can tell it from an empty one.
    return CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                       outPrecision, clipPrecision, quality, pitchAndFamily, faceName ? face.c_str() : nullptr);
}

// Only fonts need converting, since their record holds text; any other handle goes straight to the
// A function. For a font the whole LOGFONTA is fetched first, whatever `size` says, and cut to
// size after widening.
int WINAPI GetObjectW(HANDLE object, int size, LPVOID buffer) {
    if (!gdi::FindFont(object)) return GetObjectA(object, size, buffer);
    LOGFONTA a{};
    GetObjectA(object, sizeof a, &a);
    LOGFONTW w = WideFont(a);
    // A null buffer asks for the size needed. It has to be LOGFONTW's, which is larger than
    // LOGFONTA's because of the wider name.
    if (!buffer) return sizeof w;
    if (size <= 0) return 0;
    // A short buffer gets a cut-off structure and the count of bytes written: a size of 10 copies
    // 10 bytes, while a size beyond the structure copies just the structure.
    int n = size < static_cast<int>(sizeof w) ? size : static_cast<int>(sizeof w);
    std::memcpy(buffer, &w, static_cast<size_t>(n));
    return n;
}

// The initializer is positional, so its order must match the fields of TEXTMETRICW. The four
// character fields are converted rather than widened, because Windows-1252 and Unicode differ from
// 0x80 to 0x9F: 0x80 is the euro sign, U+20AC. On failure `metrics` is left untouched.
BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW metrics) {
    TEXTMETRICA a{};
    if (!metrics || !GetTextMetricsA(hdc, &a)) return FALSE;
    *metrics = TEXTMETRICW{a.tmHeight,
                           a.tmAscent,
                           a.tmDescent,
                           a.tmInternalLeading,
                           a.tmExternalLeading,
                           a.tmAveCharWidth,
                           a.tmMaxCharWidth,
                           a.tmWeight,
                           a.tmOverhang,
                           a.tmDigitizedAspectX,
                           a.tmDigitizedAspectY,
                           static_cast<WCHAR>(WideOfAnsi(a.tmFirstChar)),
                           static_cast<WCHAR>(WideOfAnsi(a.tmLastChar)),
                           static_cast<WCHAR>(WideOfAnsi(a.tmDefaultChar)),
                           static_cast<WCHAR>(WideOfAnsi(a.tmBreakChar)),
                           a.tmItalic,
                           a.tmUnderlined,
                           a.tmStruckOut,
                           a.tmPitchAndFamily,
                           a.tmCharSet};
    return TRUE;
}

int WINAPI GetTextFaceW(HDC hdc, int size, LPWSTR name) {
    char face[LF_FACESIZE] = {};
    int n = GetTextFaceA(hdc, LF_FACESIZE, face);
    if (n <= 0) return n;
    std::u16string wide = WideFromAnsi(face);
    // Without a buffer the answer is the room needed, terminator included: 6 for "Arial".
    if (!name) return static_cast<int>(wide.size()) + 1;
    return CopyOut(wide, name, size);
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int length, LPSIZE size) {
    // A negative length must be refused here, since AnsiUnits would take it as a request to
    // measure the text.
    if (length < 0) return FALSE;
    std::string a = AnsiUnits(text, length);
    return GetTextExtentPoint32A(hdc, a.c_str(), static_cast<int>(a.size()), size);
}

BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT length,
                        const INT* dx) {
    std::string a = AnsiUnits(text, static_cast<int>(length));
    // Null text stays null instead of becoming an empty string, so a call that only fills `rect`
    // looks the same to the A function. `dx` needs no conversion: entry i still belongs to
    // character i.
    return ExtTextOutA(hdc, x, y, options, rect, text ? a.c_str() : nullptr, static_cast<UINT>(a.size()), dx);
}

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR text, int length) {
    if (length < 0) return FALSE;
    std::string a = AnsiUnits(text, length);
    return TextOutA(hdc, x, y, a.c_str(), static_cast<int>(a.size()));
}

int WINAPI DrawTextW(HDC hdc, LPCWSTR text, int length, LPRECT rect, UINT format) {
    // Unlike TextOutW, this accepts a negative length, meaning text up to its terminator. The A
    // call then gets the measured count, never the negative one.
    std::string a = AnsiUnits(text, length);
    return DrawTextA(hdc, a.c_str(), static_cast<int>(a.size()), rect, format);
}
