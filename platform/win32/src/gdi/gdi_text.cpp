// Drawing text: ExtTextOutA, TextOutA and DrawTextA. Every character is drawn
// on its own at the pen position and the pen moves by its integer advance,
// with no kerning, as GDI draws 8-bit text.
#include "gdi_canvas.h"
#include "gdi_font_face.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace umbra::win32::gdi {
namespace {

// Lays out and paints 8-bit text on the canvas of a DC. ExtTextOutA places a single run by the
// DC's alignment flags, and TextOutA is a thin form of it. DrawTextA first strips the mnemonic
// prefixes, splits the text into lines and measures them, then paints line by line. Both end in
// DrawRun, which fills the background, draws the glyphs and adds the lines. Positions stay
// relative to the DC until the canvas origin is added just before painting, and CanvasChanged must
// follow the last pixel.
RECT Intersect(RECT a, const RECT& b) {
    a.left = std::max(a.left, b.left);
    a.top = std::max(a.top, b.top);
    a.right = std::min(a.right, b.right);
    a.bottom = std::min(a.bottom, b.bottom);
    return a;
}

RECT Offset(RECT r, POINT by) { return RECT{r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y}; }

// Weighted mean with 127 added for rounding. For dest 100, src 200 and alpha 64 this is (19100 +
// 12800 + 127) / 255 = 125. The sum never exceeds 255 * 255 + 127, so the result fits a byte.
uint8_t Blend(uint8_t dest, uint8_t src, unsigned alpha) {
    return (uint8_t)((dest * (255 - alpha) + src * alpha + 127) / 255);
}

void DrawGlyph(const Canvas& c, const GlyphImage& g, int penX, int baseline, COLORREF color) {
    // g.top counts upwards from the baseline while canvas rows count downwards, hence the
    // subtraction.
    const int left = penX + g.left, top = baseline - g.top;
    for (int y = 0; y < g.rows; ++y) {
        for (int x = 0; x < g.width; ++x) {
            const unsigned a = g.coverage[(size_t)y * g.width + x];
            const int px = left + x, py = top + y;
            if (a == 0 || !c.InClip(px, py)) continue;
            // Full coverage needs no read of the old pixel. A 1-bit canvas has no shades to blend
            // into, so there coverage is cut at one half: 128 and above sets the pixel, less
            // leaves it alone.
            if (a == 255 || c.bitsPerPixel == 1) {
                if (a >= 128) c.Put(px, py, color);
                continue;
            }
            const COLORREF d = c.Get(px, py);
            c.Put(px, py,
                  RGB(Blend(GetRValue(d), GetRValue(color), a), Blend(GetGValue(d), GetGValue(color), a),
                      Blend(GetBValue(d), GetBValue(color), a)));
        }
    }
}

// Borrows its pointers, so the text, advances and marks must outlive the drawing call. When given,
// `dx` and `marks` need at least `length` entries.
struct Run {
    const char* text = nullptr;
    size_t length = 0;
    const INT* dx = nullptr;                   // per-character advances, or null
    const std::vector<bool>* marks = nullptr;  // characters to underline (mnemonics)
};

// Caller-supplied advances replace the font's own entirely. This must agree with the way DrawRun
// moves the pen, because alignment and background use this width.
int RunWidth(RealizedFont& font, const Run& run) {
    if (!run.dx) return TextWidth(font, run.text, run.length);
    int width = 0;
    for (size_t i = 0; i < run.length; ++i) width += run.dx[i];
    return width;
}

// Draws a run whose cell starts at device (x, top), background first when
// `opaque`, then the glyphs and any underline or strike-out.
void DrawRun(const Canvas& c, const Dc& dc, RealizedFont& font, const LOGFONTA& log, int x, int top, const Run& run,
             bool opaque) {
    const TEXTMETRICA& tm = font.Metrics();
    const int width = RunWidth(font, run);
    // The whole cell is filled before any glyph is drawn; filling it character by character would
    // wipe out parts of a glyph that reach into its neighbour's cell.
    if (opaque) FillSolid(c, RECT{x, top, x + width, top + tm.tmHeight}, dc.state.bkColor);
    const int baseline = top + tm.tmAscent;
    const COLORREF color = dc.state.textColor;
    int pen = x;
    for (size_t i = 0; i < run.length; ++i) {
        const GlyphImage& g = font.Glyph((unsigned char)run.text[i]);
        DrawGlyph(c, g, pen, baseline, color);
        const int advance = run.dx ? run.dx[i] : g.advance;
        // A mnemonic underline is one pixel high and as wide as the character's advance, while the
        // font's own underline below spans the run with the font's thickness.
        if (run.marks && (*run.marks)[i]) {
            const int y = baseline + font.UnderlineOffset();
            FillSolid(c, RECT{pen, y, pen + advance, y + 1}, color);
        }
        pen += advance;
    }
    const int thickness = font.UnderlineThickness();
    if (log.lfUnderline) {
        const int y = baseline + font.UnderlineOffset();
        FillSolid(c, RECT{x, y, x + width, y + thickness}, color);
    }
    if (log.lfStrikeOut) {
        // A third of the ascent above the baseline: with an ascent of 12 the line starts 4 pixels
        // up.
        const int y = baseline - tm.tmAscent / 3;
        FillSolid(c, RECT{x, y, x + width, y + thickness}, color);
    }
}

// A line of DrawTextA's text with its mnemonic marks.
struct Line {
    std::string text;
    // Same length as `text`; marks[i] belongs to text[i].
    std::vector<bool> marks;
};

// Strips '&' prefixes: "&&" is a literal '&', "&x" marks x for underlining.
void StripPrefixes(const char* text, size_t length, bool prefixes, std::string* out, std::vector<bool>* marks) {
    for (size_t i = 0; i < length; ++i) {
        bool marked = false;
        // The length test keeps an '&' at the very end as a literal character. "&File" becomes
        // "File" with the F marked, and "a&&b" becomes "a&b" with nothing marked.
        if (prefixes && text[i] == '&' && i + 1 < length) {
            ++i;
            marked = text[i] != '&';
        }
        out->push_back(text[i]);
        marks->push_back(marked);
    }
}

std::vector<Line> SplitLines(RealizedFont& font, const std::string& text, const std::vector<bool>& marks, UINT format,
                             int maxWidth) {
    std::vector<Line> lines;
    // Line breaks are not looked for in this mode, so carriage returns and line feeds stay in the
    // text as characters.
    if (format & DT_SINGLELINE) {
        lines.push_back(Line{text, marks});
        return lines;
    }
    // Cuts text and marks with the same bounds, so the two stay in step within each line.
    auto push = [&](size_t from, size_t to) {
        Line line;
        line.text = text.substr(from, to - from);
        line.marks.assign(marks.begin() + (ptrdiff_t)from, marks.begin() + (ptrdiff_t)to);
        lines.push_back(std::move(line));
    };
    size_t start = 0;
    // The comparison includes equality so that empty text passes through once and yields one empty
    // line.
    while (start <= text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        if (format & DT_WORDBREAK) {
            // Greedy breaking at spaces; a word wider than the rectangle keeps its own line.
            size_t from = start;
            while (from < end) {
                size_t fit = from, scan = from;
                while (scan < end) {
                    size_t wordEnd = scan;
                    while (wordEnd < end && text[wordEnd] == ' ') ++wordEnd;
                    while (wordEnd < end && text[wordEnd] != ' ') ++wordEnd;
                    // The first word is taken without measuring, so every round advances and an
                    // overlong word cannot stall the loop. With 10-pixel characters and maxWidth
                    // 70, "one two six" first accepts "one two" at exactly 70, then stops at 110,
                    // giving "one two" and "six".
                    if (fit > from && TextWidth(font, text.data() + from, wordEnd - from) > maxWidth) break;
                    fit = scan = wordEnd;
                }
                push(from, fit);
                // The spaces at the break are dropped, so the next line starts with its word.
                from = fit;
                while (from < end && text[from] == ' ') ++from;
            }
            // A blank line between two breaks never enters the loop above and has to be added here
            // to keep its height.
            if (start == end) push(start, end);
        } else {
            push(start, end);
        }
        if (end >= text.size()) break;
        // A CR LF pair counts as one break. Text that ends in a break gets no extra empty line:
        // "a\r\n" gives one line, whereas "a\r\n\r\nb" gives three.
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
        if (start == text.size()) break;
    }
    return lines;
}

}  // namespace
}  // namespace umbra::win32::gdi

using namespace umbra::win32::gdi;

BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                        const INT* dx) {
    Dc* dc = FindDc(hdc);
    Canvas canvas;
    // Null text is accepted with length 0, which lets a caller use ETO_OPAQUE just to fill the
    // rectangle.
    if (!dc || (!text && length > 0) || !CanvasOfDc(*dc, &canvas)) return FALSE;
    const LOGFONTA& log = SelectedFont(*dc).log;
    RealizedFont* font = Realize(log);
    if (!font) return FALSE;
    const TEXTMETRICA& tm = font->Metrics();
    const Run run{text, length, dx, nullptr};
    const int width = RunWidth(*font, run);

    const UINT align = dc->state.textAlign;
    POINT at = (align & TA_UPDATECP) ? dc->state.position : POINT{x, y};
    int left = at.x;
    // TA_CENTER (6) contains the bit of TA_RIGHT (2), so centring is tested first and by comparing
    // the full mask. TA_BASELINE (24) and TA_BOTTOM (8) overlap in the same way below.
    if ((align & TA_CENTER) == TA_CENTER)
        left -= width / 2;
    else if (align & TA_RIGHT)
        left -= width;
    int top = at.y;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top -= tm.tmAscent;
    else if (align & TA_BOTTOM)
        top -= tm.tmHeight;

    if (rect && (options & ETO_OPAQUE)) FillSolid(canvas, Offset(*rect, canvas.origin), dc->state.bkColor);
    // Works on a copy, so the narrower clip holds for the run alone and the rectangle fill above
    // keeps the canvas's own clip.
    Canvas clipped = canvas;
    if (rect && (options & ETO_CLIPPED)) clipped.clip = Intersect(canvas.clip, Offset(*rect, canvas.origin));
    // The cell behind the text is filled in opaque mode, and with ETO_OPAQUE
    // when there is no rectangle to fill.
    const bool opaque = dc->state.bkMode == OPAQUE || ((options & ETO_OPAQUE) && !rect);
    DrawRun(clipped, *dc, *font, log, left + canvas.origin.x, top + canvas.origin.y, run, opaque);

    // The current position follows left- and right-aligned text; centred text leaves it.
    if ((align & TA_UPDATECP) && (align & TA_CENTER) != TA_CENTER)
        dc->state.position.x += (align & TA_RIGHT) ? -width : width;
    CanvasChanged(*dc);
    return TRUE;
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR text, int length) {
    // A negative length would turn into a huge count in the cast to UINT.
    if (length < 0) return FALSE;
    return ExtTextOutA(hdc, x, y, 0, nullptr, text, (UINT)length, nullptr);
}

int WINAPI DrawTextA(HDC hdc, LPCSTR text, int length, LPRECT rect, UINT format) {
    Dc* dc = FindDc(hdc);
    if (!dc || !rect || !text) return 0;
    // Any negative length, not just -1, means the text is null-terminated.
    const size_t n = length < 0 ? std::strlen(text) : (size_t)length;
    const LOGFONTA& log = SelectedFont(*dc).log;
    RealizedFont* font = Realize(log);
    if (!font) return 0;
    const TEXTMETRICA& tm = font->Metrics();
    const int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);

    std::string stripped;
    std::vector<bool> marks;
    StripPrefixes(text, n, !(format & DT_NOPREFIX), &stripped, &marks);
    // The width given here matters only for DT_WORDBREAK; other formats split at line breaks
    // alone.
    const std::vector<Line> lines = SplitLines(*font, stripped, marks, format, rect->right - rect->left);

    int widest = 0;
    for (const Line& line : lines) widest = std::max(widest, TextWidth(*font, line.text.data(), line.text.size()));
    const int total = lineHeight * (int)lines.size();
    // Only measures: left and top are kept, right and bottom are moved to fit, and the return
    // comes before a canvas is requested, so nothing is painted.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }

    int top = rect->top;
    // Vertical alignment applies to single lines only. A 20-pixel line in a rectangle from 10 to
    // 60 starts at 10 + (50 - 20) / 2 = 25.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = rect->bottom - lineHeight;
    }
    Canvas canvas;
    if (!CanvasOfDc(*dc, &canvas)) return 0;
    if (!(format & DT_NOCLIP)) canvas.clip = Intersect(canvas.clip, Offset(*rect, canvas.origin));
    const bool showMarks = !(format & DT_HIDEPREFIX);
    const bool glyphs = !(format & DT_PREFIXONLY);
    int y = top;
    for (const Line& line : lines) {
        const int width = TextWidth(*font, line.text.data(), line.text.size());
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (rect->right - rect->left - width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - width;
        if (glyphs) {
            const Run run{line.text.data(), line.text.size(), nullptr, showMarks ? &line.marks : nullptr};
            DrawRun(canvas, *dc, *font, log, x + canvas.origin.x, y + canvas.origin.y, run, dc->state.bkMode == OPAQUE);
        } else if (showMarks) {
            // Moves the pen by the same advances as DrawRun, so the underlines land where they
            // would under drawn glyphs.
            int pen = x + canvas.origin.x;
            const int underline = y + canvas.origin.y + tm.tmAscent + font->UnderlineOffset();
            for (size_t i = 0; i < line.text.size(); ++i) {
                const int advance = font->Glyph((unsigned char)line.text[i]).advance;
                if (line.marks[i])
                    FillSolid(canvas, RECT{pen, underline, pen + advance, underline + 1}, dc->state.textColor);
                pen += advance;
            }
        }
        y += lineHeight;
    }
    CanvasChanged(*dc);
    // For vertically aligned single lines the result is the distance from the rectangle's top to
    // the bottom of the text: 25 - 10 + 20 = 35 in the example above. Otherwise it is the height
    // of all lines.
    return (format & (DT_VCENTER | DT_BOTTOM)) && (format & DT_SINGLELINE) ? top - rect->top + total : total;
}
