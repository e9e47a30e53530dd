// Drawing with brushes, pens and raster operations: rectangles, lines,
// single pixels, block transfers between DCs, and the system colours.
#include "gdi_canvas.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace umbra::win32::gdi {
namespace {

// Runs `f` on the canvas of `hdc` and tells the target it changed.
template <typename F>
BOOL WithCanvas(HDC hdc, F&& f) {
    // An unknown DC or one without a canvas gives FALSE before `f` runs, so callers need no checks
    // of their own. Otherwise the result of `f` is passed through, and CanvasChanged is called
    // even if `f` returned FALSE, as SetPixel does for a point outside the clip.
    Dc* dc = FindDc(hdc);
    Canvas canvas;
    if (!dc || !CanvasOfDc(*dc, &canvas)) return FALSE;
    BOOL result = f(*dc, canvas);
    CanvasChanged(*dc);
    return result;
}

// A logical rectangle in device pixels.
RECT ToDevice(const Canvas& c, const RECT& r) {
    // Only the canvas origin is added, with no scaling and no reordering of the edges, so an empty
    // rectangle stays empty.
    return RECT{r.left + c.origin.x, r.top + c.origin.y, r.right + c.origin.x, r.bottom + c.origin.y};
}

// Tests the clip itself, so StrokeLine and DrawFocusRect can pass points that lie outside it.
void Mix(const Canvas& c, int x, int y, int rop2, COLORREF color) {
    if (c.InClip(x, y)) c.Put(x, y, ApplyRop2(rop2, color, c.Get(x, y)));
}

// Takes `r` by value because ClipRect cuts it down in place. R2_COPYPEN goes to FillSolid, since
// that operation doesn't depend on the old pixel and the read can be saved.
void MixRect(const Canvas& c, RECT r, int rop2, COLORREF color) {
    if (rop2 == R2_COPYPEN) return FillSolid(c, r, color);
    if (!ClipRect(c, &r)) return;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) c.Put(x, y, ApplyRop2(rop2, color, c.Get(x, y)));
}

// On/off run lengths of the cosmetic pen styles, in pixels.
bool PenDashOn(UINT style, int step) {
    // Runs alternate on, off, on, off, so entries at even positions are drawn and each table needs
    // an even number of them to repeat properly.
    static constexpr int dash[] = {18, 6};
    static constexpr int dot[] = {3, 3};
    static constexpr int dashDot[] = {9, 6, 3, 6};
    static constexpr int dashDotDot[] = {9, 3, 3, 3, 3, 3};
    auto on = [step](const int* runs, int count) {
        int period = 0;
        for (int i = 0; i < count; ++i) period += runs[i];
        // The pattern repeats every `period` steps. For dashDot the period is 24, so step 40
        // becomes 16; taking off 9 and then 6 leaves 1, which falls in the third run (index 2,
        // even), and the pixel is drawn.
        int at = step % period;
        for (int i = 0; i < count; ++i) {
            if (at < runs[i]) return i % 2 == 0;
            at -= runs[i];
        }
        // Not reached for these tables: `at` starts below the sum of the runs, so the loop returns
        // first.
        return true;
    };
    switch (style) {
    case PS_DASH: return on(dash, 2);
    case PS_DOT: return on(dot, 2);
    case PS_DASHDOT: return on(dashDot, 4);
    case PS_DASHDOTDOT: return on(dashDotDot, 6);
    // PS_SOLID and any style without a table draw every step.
    default: return true;
    }
}

// A pen stroke from (x0, y0) towards (x1, y1), the last point excluded, in device pixels.
void StrokeLine(const Canvas& c, const Dc& dc, int x0, int y0, int x1, int y1) {
    // A DC without a usable pen, or with a null pen, draws nothing; the callers still count that
    // as success.
    const Pen* pen = FindPen(dc.state.pen);
    if (!pen || pen->log.lopnStyle == PS_NULL) return;
    // A width of 0 is drawn one pixel wide.
    const int width = std::max<int>(1, pen->log.lopnWidth.x);
    // Integer line stepping: `dy` is kept negative so that `err` holds the sum of both deviations
    // and one loop serves all slopes. From (0,0) to (4,2) it starts with err = 2 and draws (0,0),
    // (1,1), (2,1) and (3,2), then stops on reaching (4,2) without drawing it. Equal end points
    // draw nothing.
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy, step = 0;
    while (x0 != x1 || y0 != y1) {
        // `step` advances for gaps as well as drawn pixels, since the dash pattern is measured
        // along the whole line. It starts at 0 in every call, so each side of a Rectangle begins
        // its pattern afresh.
        if (PenDashOn(pen->log.lopnStyle, step++)) {
            if (width == 1)
                Mix(c, x0, y0, dc.state.rop2, pen->log.lopnColor);
            else
                MixRect(c, RECT{x0 - width / 2, y0 - width / 2, x0 - width / 2 + width, y0 - width / 2 + width},
                        dc.state.rop2, pen->log.lopnColor);
        }
        // `e2` is taken once, before either update, so both tests judge the same error; a diagonal
        // step passes both.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Starts from black, which stands if BrushColor stores no colour.
COLORREF PatternOf(const Dc& dc) {
    COLORREF color = 0;
    BrushColor(dc.state.brush, &color);
    return color;
}

// Copies the source rectangle out first, so that overlapping blits within one
// DC read the old pixels; converts between monochrome and colour as GDI does.
BOOL Blit(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
          DWORD rop) {
    // Extents must be positive; this also keeps the divisions by width and height further down
    // from dividing by zero.
    if (width <= 0 || height <= 0) return FALSE;
    const DWORD code = (rop >> 16) & 0xFF;
    // The operation code is a truth table of eight bits, in which flipping the source input moves
    // two places. If the bits two apart agree, the source has no effect. SRCCOPY, 0xCC, gives 0x33
    // ^ 0xCC = 0xFF, masked to 0x33, so it uses the source; PATCOPY, 0xF0, gives 0x3C ^ 0xF0 =
    // 0xCC, masked to 0, so it doesn't.
    const bool usesSource = ((code >> 2) ^ code) & 0x33;
    Dc* sdc = nullptr;
    Canvas sc;
    // The source DC is looked at only when the operation needs it, which is what lets PatBlt pass
    // a null DC and zero extents.
    if (usesSource) {
        sdc = FindDc(src);
        if (!sdc || !CanvasOfDc(*sdc, &sc) || srcWidth <= 0 || srcHeight <= 0) return FALSE;
    }
    return WithCanvas(dest, [&](Dc& ddc, const Canvas& dc) {
        // Only the destination pixels inside the clip are read and written.
        RECT visible{dc.origin.x + x, dc.origin.y + y, dc.origin.x + x + width, dc.origin.y + y + height};
        // A blit that is clipped away entirely counts as success.
        if (!ClipRect(dc, &visible)) return TRUE;
        const int vw = visible.right - visible.left, vh = visible.bottom - visible.top;
        std::vector<COLORREF> source;
        if (usesSource) {
            // Filled with 0, black, which is what remains for destination pixels whose source
            // position falls outside the source bitmap.
            source.assign((size_t)vw * (size_t)vh, 0);
            const bool monoToColor = sc.bitsPerPixel == 1 && dc.bitsPerPixel != 1;
            const bool colorToMono = sc.bitsPerPixel != 1 && dc.bitsPerPixel == 1;
            for (int j = 0; j < vh; ++j) {
                // Counted from the unclipped top of the destination, so clipping hides part of the
                // image without shifting or rescaling the rest.
                const int row = visible.top + j - (dc.origin.y + y);
                const int py = sc.origin.y + srcY + (int)((int64_t)row * srcHeight / height);
                for (int i = 0; i < vw; ++i) {
                    const int column = visible.left + i - (dc.origin.x + x);
                    // Picks the nearest source column by rounding down: stretching 3 columns to 6,
                    // column 5 reads 5 * 3 / 6 = 2. The product is taken in 64 bits because two
                    // large extents could overflow an int. When both widths are equal, as in
                    // BitBlt, this is just `column`.
                    const int px = sc.origin.x + srcX + (int)((int64_t)column * srcWidth / width);
                    if (px < 0 || py < 0 || px >= sc.width || py >= sc.height) continue;
                    COLORREF s = sc.Get(px, py);
                    // Going to colour, set bits take the background colour and clear bits the text
                    // colour of the destination DC. Going to monochrome, it is the source DC's
                    // background colour that decides what becomes white.
                    if (monoToColor) s = s ? ddc.state.bkColor : ddc.state.textColor;
                    if (colorToMono) s = s == sdc->state.bkColor ? RGB(255, 255, 255) : RGB(0, 0, 0);
                    source[(size_t)j * vw + i] = s;
                }
            }
        }
        const COLORREF pattern = PatternOf(ddc);
        // Runs only after the whole source has been copied; writing within the loop above would
        // let an overlapping blit read pixels it had just changed.
        for (int j = 0; j < vh; ++j)
            for (int i = 0; i < vw; ++i) {
                const int px = visible.left + i, py = visible.top + j;
                const COLORREF s = usesSource ? source[(size_t)j * vw + i] : 0;
                dc.Put(px, py, ApplyRop3(rop, pattern, s, dc.Get(px, py)));
            }
        return TRUE;
    });
}

}  // namespace
}  // namespace umbra::win32::gdi

using namespace umbra::win32::gdi;

int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    // The brush is resolved before the DC, so a brush without a colour fails without touching the
    // canvas.
    COLORREF color;
    if (!rect || !BrushColor(brush, &color)) return FALSE;
    return WithCanvas(hdc, [&](Dc&, const Canvas& c) {
        FillSolid(c, ToDevice(c, *rect), color);
        return TRUE;
    });
}

int WINAPI FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    COLORREF color;
    if (!rect || !BrushColor(brush, &color)) return FALSE;
    // An empty rectangle succeeds without drawing; otherwise the one-pixel strips below would land
    // outside it.
    if (rect->right <= rect->left || rect->bottom <= rect->top) return TRUE;
    return WithCanvas(hdc, [&](Dc&, const Canvas& c) {
        const RECT r = ToDevice(c, *rect);
        // The four strips overlap at the corners, which is harmless because a solid fill gives the
        // same pixel when repeated.
        FillSolid(c, RECT{r.left, r.top, r.right, r.top + 1}, color);
        FillSolid(c, RECT{r.left, r.bottom - 1, r.right, r.bottom}, color);
        FillSolid(c, RECT{r.left, r.top, r.left + 1, r.bottom}, color);
        FillSolid(c, RECT{r.right - 1, r.top, r.right, r.bottom}, color);
        return TRUE;
    });
}

BOOL WINAPI InvertRect(HDC hdc, const RECT* rect) {
    if (!rect) return FALSE;
    return WithCanvas(hdc, [&](Dc&, const Canvas& c) {
        // R2_NOT ignores the colour argument, so 0 is a mere placeholder; inverting the same
        // rectangle again restores it.
        MixRect(c, ToDevice(c, *rect), R2_NOT, 0);
        return TRUE;
    });
}

// The dotted focus frame: every other border pixel inverted, so that drawing
// it twice removes it.
BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* rect) {
    if (!rect) return FALSE;
    return WithCanvas(hdc, [&](Dc&, const Canvas& c) {
        const RECT r = ToDevice(c, *rect);
        // Top and bottom rows share the same columns, those at an even distance from the left
        // edge. A frame 5 wide and 4 high inverts columns 0, 2 and 4 in rows 0 and 3, then columns
        // 0 and 4 in row 2.
        for (int x = r.left; x < r.right; ++x) {
            if ((x - r.left) % 2) continue;
            Mix(c, x, r.top, R2_NOT, 0);
            // In a frame one pixel high both rows coincide, and a second inversion would undo the
            // first.
            if (r.bottom - 1 > r.top) Mix(c, x, r.bottom - 1, R2_NOT, 0);
        }
        // Leaves out the top and bottom rows, whose corner pixels have been handled and must not
        // be inverted twice.
        for (int y = r.top + 1; y < r.bottom - 1; ++y) {
            if ((y - r.top) % 2) continue;
            Mix(c, r.left, y, R2_NOT, 0);
            if (r.right - 1 > r.left) Mix(c, r.right - 1, y, R2_NOT, 0);
        }
        return TRUE;
    });
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    // With zero source extents, an operation that needs a source fails in Blit instead of reading
    // from a null DC.
    return Blit(hdc, x, y, width, height, nullptr, 0, 0, 0, 0, rop);
}

BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
    return Blit(dest, x, y, width, height, src, srcX, srcY, width, height, rop);
}

BOOL WINAPI StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                       int srcHeight, DWORD rop) {
    return Blit(dest, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, rop);
}

// Returns the colour read back after writing, so the caller sees what the canvas actually stored.
// CLR_INVALID remains if the DC has no canvas or the point is outside the clip.
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
    COLORREF result = CLR_INVALID;
    WithCanvas(hdc, [&](Dc&, const Canvas& c) {
        const int px = x + c.origin.x, py = y + c.origin.y;
        if (!c.InClip(px, py)) return FALSE;
        c.Put(px, py, color & 0xFFFFFF);
        result = c.Get(px, py);
        return TRUE;
    });
    return result;
}

// Does its own lookup instead of using WithCanvas, because a mere read must not report the canvas
// as changed.
COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
    Dc* dc = FindDc(hdc);
    Canvas c;
    if (!dc || !CanvasOfDc(*dc, &c)) return CLR_INVALID;
    const int px = x + c.origin.x, py = y + c.origin.y;
    if (!c.InClip(px, py)) return CLR_INVALID;
    return c.Get(px, py);
}

// The position is kept in logical coordinates, and LineTo adds the canvas origin when it draws. No
// canvas is needed to move it.
BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
    Dc* dc = FindDc(hdc);
    if (!dc) return FALSE;
    if (previous) *previous = dc->state.position;
    dc->state.position = POINT{x, y};
    return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
    return WithCanvas(hdc, [&](Dc& dc, const Canvas& c) {
        const POINT from = dc.state.position;
        StrokeLine(c, dc, from.x + c.origin.x, from.y + c.origin.y, x + c.origin.x, y + c.origin.y);
        // Moves on even when the pen draws nothing. As the end point isn't drawn, a following
        // LineTo starts on that pixel and draws it once, which matters for inverting raster
        // operations.
        dc.state.position = POINT{x, y};
        return TRUE;
    });
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    return WithCanvas(hdc, [&](Dc& dc, const Canvas& c) {
        const RECT r = ToDevice(c, RECT{left, top, right, bottom});
        const Pen* pen = FindPen(dc.state.pen);
        // Decides both the size of the fill and whether the sides are stroked, so the two must
        // agree.
        const bool outlined = pen && pen->log.lopnStyle != PS_NULL;
        COLORREF fill;
        // Without a pen the filled area is one pixel smaller in each direction.
        if (BrushColor(dc.state.brush, &fill)) {
            const RECT inside = outlined ? RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}
                                         : RECT{r.left, r.top, r.right - 1, r.bottom - 1};
            MixRect(c, inside, dc.state.rop2, fill);
        }
        // The fill comes first and the outline on top. Right and bottom edges are exclusive, hence
        // the -1.
        if (outlined && r.right > r.left && r.bottom > r.top) {
            // The sides run clockwise and each leaves out its end point, where the next begins, so
            // corners aren't mixed twice. A 4 by 3 rectangle draws 3 + 2 + 3 + 2 = 10 pixels,
            // exactly its border.
            StrokeLine(c, dc, r.left, r.top, r.right - 1, r.top);
            StrokeLine(c, dc, r.right - 1, r.top, r.right - 1, r.bottom - 1);
            StrokeLine(c, dc, r.right - 1, r.bottom - 1, r.left, r.bottom - 1);
            StrokeLine(c, dc, r.left, r.bottom - 1, r.left, r.top);
        }
        return TRUE;
    });
}

// The classic desktop scheme of the current Windows versions.
DWORD WINAPI GetSysColor(int index) {
    // Indexed directly by the COLOR_ constants, so the order matters and the unused entry at 25
    // must stay to keep COLOR_HOTLIGHT at 26.
    static constexpr COLORREF colors[COLOR_MENUBAR + 1] = {
        RGB(200, 200, 200),  // COLOR_SCROLLBAR
        RGB(0, 0, 0),        // COLOR_BACKGROUND
        RGB(153, 180, 209),  // COLOR_ACTIVECAPTION
        RGB(191, 205, 219),  // COLOR_INACTIVECAPTION
        RGB(240, 240, 240),  // COLOR_MENU
        RGB(255, 255, 255),  // COLOR_WINDOW
        RGB(100, 100, 100),  // COLOR_WINDOWFRAME
        RGB(0, 0, 0),        // COLOR_MENUTEXT
        RGB(0, 0, 0),        // COLOR_WINDOWTEXT
        RGB(0, 0, 0),        // COLOR_CAPTIONTEXT
        RGB(180, 180, 180),  // COLOR_ACTIVEBORDER
        RGB(244, 247, 252),  // COLOR_INACTIVEBORDER
        RGB(171, 171, 171),  // COLOR_APPWORKSPACE
        RGB(0, 120, 215),    // COLOR_HIGHLIGHT
        RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
        RGB(240, 240, 240),  // COLOR_BTNFACE
        RGB(160, 160, 160),  // COLOR_BTNSHADOW
        RGB(109, 109, 109),  // COLOR_GRAYTEXT
        RGB(0, 0, 0),        // COLOR_BTNTEXT
        RGB(0, 0, 0),        // COLOR_INACTIVECAPTIONTEXT
        RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
        RGB(105, 105, 105),  // COLOR_3DDKSHADOW
        RGB(227, 227, 227),  // COLOR_3DLIGHT
        RGB(0, 0, 0),        // COLOR_INFOTEXT
        RGB(255, 255, 225),  // COLOR_INFOBK
        RGB(0, 0, 0),        // (unused)
        RGB(0, 102, 204),    // COLOR_HOTLIGHT
        RGB(185, 209, 234),  // COLOR_GRADIENTACTIVECAPTION
        RGB(215, 228, 242),  // COLOR_GRADIENTINACTIVECAPTION
        RGB(0, 120, 215),    // COLOR_MENUHILIGHT
        RGB(240, 240, 240),  // COLOR_MENUBAR
    };
    static_assert(std::size(colors) == COLOR_MENUBAR + 1, "one colour per COLOR_ index");
    // An index out of range yields 0, which a caller can't tell from black; GetSysColorBrush
    // returns null in that case.
    if (index < 0 || index > COLOR_MENUBAR) return 0;
    return colors[index];
}

HBRUSH WINAPI GetSysColorBrush(int index) {
    static HBRUSH brushes[COLOR_MENUBAR + 1] = {};
    if (index < 0 || index > COLOR_MENUBAR) return nullptr;
    // Brushes are made on first request and kept, so repeated calls for one index return the same
    // handle.
    if (!brushes[index]) brushes[index] = AddBrush(LOGBRUSH{BS_SOLID, GetSysColor(index), 0}, true);
    return brushes[index];
}
