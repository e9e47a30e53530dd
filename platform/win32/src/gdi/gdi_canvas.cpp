// Pixel access and raster operations shared by every GDI drawing call.
#include "gdi_canvas.h"

#include <algorithm>

namespace umbra::win32::gdi {

// Swaps red and blue and drops the unused top byte: 0x00FF8000 in memory becomes COLORREF
// 0x000080FF.
COLORREF BgrxToColor(uint32_t pixel) { return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF); }

uint32_t ColorToBgrx(COLORREF color) {
    return ((uint32_t)GetRValue(color) << 16) | ((uint32_t)GetGValue(color) << 8) | GetBValue(color);
}

// Weighted brightness against half scale, both multiplied by 100 to stay in integers. Pure green
// gives 255 * 59 = 15045 and counts as white; pure red gives 7650, below 12800, and counts as
// black.
bool ColorIsWhite(COLORREF color) {
    return GetRValue(color) * 30 + GetGValue(color) * 59 + GetBValue(color) * 11 >= 128 * 100;
}

// Neither Get nor Put checks bounds or the clip, so callers must clip first. `stride` may be
// negative, with `top` still the top row of the picture.
COLORREF Canvas::Get(int x, int y) const {
    const uint8_t* row = top + stride * y;
    if (bitsPerPixel == 32) return BgrxToColor(reinterpret_cast<const uint32_t*>(row)[x]);
    return (row[x >> 3] & (0x80 >> (x & 7))) ? RGB(255, 255, 255) : RGB(0, 0, 0);
}

void Canvas::Put(int x, int y, COLORREF color) const {
    uint8_t* row = top + stride * y;
    if (bitsPerPixel == 32) {
        reinterpret_cast<uint32_t*>(row)[x] = ColorToBgrx(color);
        return;
    }
    // Eight pixels share this byte, so one bit is changed and the other seven are kept.
    const uint8_t bit = (uint8_t)(0x80 >> (x & 7));
    if (ColorIsWhite(color))
        row[x >> 3] |= bit;
    else
        row[x >> 3] &= (uint8_t)~bit;
}

// The canvas borrows the bitmap's memory and is valid only while the bitmap exists. In a bottom-up
// bitmap the next row down lies earlier in memory, hence the negative stride.
Canvas CanvasOfBitmap(Bitmap& bitmap) {
    Canvas c;
    c.width = bitmap.width;
    c.height = bitmap.height;
    c.bitsPerPixel = bitmap.bitsPerPixel;
    c.top = bitmap.Row(0);
    c.stride = bitmap.bottomUp ? -(ptrdiff_t)bitmap.rowBytes : (ptrdiff_t)bitmap.rowBytes;
    c.clip = RECT{0, 0, bitmap.width, bitmap.height};
    return c;
}

bool CanvasOfDc(const Dc& dc, Canvas* canvas) {
    if (dc.memory) {
        Bitmap* bitmap = FindBitmap(dc.state.bitmap);
        if (!bitmap) return false;
        *canvas = CanvasOfBitmap(*bitmap);
    } else if (!dc.target || !dc.target->resolve(dc, canvas)) {
        return false;
    }
    // Added, not assigned, because a target may already have set an origin of its own. For a
    // memory DC the origin starts at 0.
    canvas->origin.x += dc.state.viewportOrigin.x;
    canvas->origin.y += dc.state.viewportOrigin.y;
    return true;
}

void CanvasChanged(const Dc& dc) {
    if (!dc.memory && dc.target && dc.target->changed) dc.target->changed(dc);
}

// The code is a truth table: bit i holds the result for pattern = bit 2 of i, source = bit 1 and
// destination = bit 0. The loop ORs together the set cases. Code 0x66 has bits 1, 2, 5 and 6,
// which reduces to source XOR destination.
COLORREF ApplyRop3(DWORD rop, COLORREF pattern, COLORREF source, COLORREF dest) {
    const uint32_t code = (rop >> 16) & 0xFF;
    switch (code) {  // the common ones without the general loop
    case 0xCC: return source;
    case 0xF0: return pattern;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    default: break;
    }
    uint32_t result = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(code & (1u << i))) continue;
        uint32_t term = (i & 4) ? pattern : ~pattern;
        term &= (i & 2) ? source : ~source;
        term &= (i & 1) ? dest : ~dest;
        result |= term;
    }
    // The complements set the top byte, which a COLORREF colour must leave 0.
    return result & 0xFFFFFF;
}

COLORREF ApplyRop2(int rop2, COLORREF pen, COLORREF dest) {
    if (rop2 == R2_COPYPEN) return pen;
    // R2 codes run from 1 to 16, and the code minus 1 is a four-entry truth table of pen and
    // destination. R2_XORPEN is 7, giving 6: bits 1 and 2, where the two differ.
    const uint32_t code = (uint32_t)(std::clamp(rop2, R2_BLACK, R2_WHITE) - 1);
    uint32_t result = 0;
    for (int i = 0; i < 4; ++i) {
        if (!(code & (1u << i))) continue;
        result |= ((i & 2) ? pen : ~pen) & ((i & 1) ? dest : ~dest);
    }
    return result & 0xFFFFFF;
}

// Narrows `r` in place even when the result is empty, so after false its edges may be crossed.
bool ClipRect(const Canvas& canvas, RECT* r) {
    r->left = std::max(r->left, canvas.clip.left);
    r->top = std::max(r->top, canvas.clip.top);
    r->right = std::min(r->right, canvas.clip.right);
    r->bottom = std::min(r->bottom, canvas.clip.bottom);
    return r->left < r->right && r->top < r->bottom;
}

void FillSolid(const Canvas& canvas, RECT r, COLORREF color) {
    if (!ClipRect(canvas, &r)) return;
    if (canvas.bitsPerPixel == 32) {
        // Converted once for the whole rectangle; the 1-bit path below goes through Put for each
        // pixel.
        const uint32_t value = ColorToBgrx(color);
        for (int y = r.top; y < r.bottom; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(canvas.top + canvas.stride * y);
            std::fill(row + r.left, row + r.right, value);
        }
        return;
    }
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) canvas.Put(x, y, color);
}

bool BrushColor(HBRUSH brush, COLORREF* color) {
    if (SysColorFromBrushHandle(brush, color)) return true;
    const Brush* b = FindBrush(brush);
    // Hatched and patterned brushes fail here too, having no single colour to give.
    if (!b || b->log.lbStyle != BS_SOLID) return false;
    *color = b->log.lbColor;
    return true;
}

}  // namespace umbra::win32::gdi
