// Logical fonts made real: a LOGFONTA is matched to an installed face through
// fontconfig (so "Arial" becomes a metric-compatible face and any name the
// closest one), sized as GDI sizes it (negative height: em height in pixels;
// positive: cell height), and rendered glyph by glyph with FreeType, with
// GDI's metrics and integer advances. Realized fonts and their glyphs are cached.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace umbra::win32::gdi {

struct GlyphImage {
    int advance = 0;  // pixels the pen moves
    int left = 0;     // bitmap offset from the pen position
    int top = 0;      // bitmap top above the baseline
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage;  // width x rows, 0..255
};

class RealizedFont {
public:
    virtual ~RealizedFont() = default;
    virtual const TEXTMETRICA& Metrics() const = 0;
    virtual const std::string& Family() const = 0;
    virtual int UnderlineOffset() const = 0;     // below the baseline, pixels
    virtual int UnderlineThickness() const = 0;  // pixels, at least 1
    // The glyph of an 8-bit character in Windows-1252.
    virtual const GlyphImage& Glyph(unsigned char c) = 0;
};

// The realized font for a logical font; null only when no face at all can be
// loaded (no fonts installed).
RealizedFont* Realize(const LOGFONTA& font);

// Sum of the advances of `text`.
int TextWidth(RealizedFont& font, const char* text, size_t length);

}  // namespace umbra::win32::gdi
