// Logical fonts and what a DC's selected font measures: CreateFontA,
// CreateFontIndirectA, GetTextMetricsA, GetTextFaceA, GetTextExtentPoint32A.
#include "gdi_font_face.h"
#include "gdi_objects.h"

#include <cstring>

namespace umbra::win32::gdi {
namespace {

// Null when the DC is unknown or no face can be loaded. The font belongs to the cache behind
// Realize, and a later Realize may empty it, so callers use the pointer at once and don't keep it.
RealizedFont* RealizedOf(HDC hdc) {
    const Dc* dc = FindDc(hdc);
    return dc ? Realize(SelectedFont(*dc).log) : nullptr;
}

}  // namespace
}  // namespace umbra::win32::gdi

using namespace umbra::win32::gdi;

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* font) {
    if (!font) return nullptr;
    LOGFONTA log = *font;
    // Works on a copy and forces a terminator, as the caller's name may fill the whole array.
    log.lfFaceName[LF_FACESIZE - 1] = 0;
    return AddFont(log);
}

HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
    LOGFONTA log{};
    log.lfHeight = height;
    log.lfWidth = width;
    log.lfEscapement = escapement;
    log.lfOrientation = orientation;
    log.lfWeight = weight;
    log.lfItalic = italic ? 1 : 0;
    log.lfUnderline = underline ? 1 : 0;
    log.lfStrikeOut = strikeOut ? 1 : 0;
    log.lfCharSet = (BYTE)charSet;
    log.lfOutPrecision = (BYTE)outPrecision;
    log.lfClipPrecision = (BYTE)clipPrecision;
    log.lfQuality = (BYTE)quality;
    log.lfPitchAndFamily = (BYTE)pitchAndFamily;
    // Copies at most 31 characters into the zeroed structure, so the last byte stays 0 and longer
    // names are cut off.
    if (faceName) std::strncpy(log.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&log);
}

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA metrics) {
    RealizedFont* font = RealizedOf(hdc);
    if (!font || !metrics) return FALSE;
    *metrics = font->Metrics();
    return TRUE;
}

// The family of the face the font was realized with, so a caller sees what
// it really got.
int WINAPI GetTextFaceA(HDC hdc, int size, LPSTR name) {
    RealizedFont* font = RealizedOf(hdc);
    if (!font) return 0;
    const std::string& family = font->Family();
    // With no buffer, returns the size needed, terminator included.
    if (!name) return (int)family.size() + 1;
    if (size <= 0) return 0;
    // Leaves room for the terminator: "Liberation Sans" into 8 bytes copies 7 characters and
    // returns 8.
    const size_t n = std::min(family.size(), (size_t)size - 1);
    std::memcpy(name, family.data(), n);
    name[n] = 0;
    return (int)n + 1;
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, LPSIZE size) {
    RealizedFont* font = RealizedOf(hdc);
    // Null text is accepted with a length of 0, since TextWidth then reads nothing.
    if (!font || !size || length < 0 || (!text && length > 0)) return FALSE;
    size->cx = TextWidth(*font, text, (size_t)length);
    // The height is that of the font's cell, whatever the text contains.
    size->cy = font->Metrics().tmHeight;
    return TRUE;
}
