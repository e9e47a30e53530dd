// The pixels a DC draws into, seen the same way for a memory DC's bitmap, a
// window's surface or the screen: rows from the top, a clip rectangle, and the
// offset of the DC's logical origin. Colours cross this boundary as COLORREF
// (0x00BBGGRR); 32-bit pixels are stored BGRX, 1-bit pixels most significant
// bit first with 1 = white.
#pragma once

#include "gdi_objects.h"

namespace umbra::win32::gdi {

struct Canvas {
    uint8_t* top = nullptr;  // first byte of the top row
    ptrdiff_t stride = 0;    // bytes from one row to the next one down
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;  // 1 or 32
    POINT origin{};         // device position of logical (0, 0)
    RECT clip{};            // device pixels that may be written

    COLORREF Get(int x, int y) const;
    void Put(int x, int y, COLORREF color) const;
    bool InClip(int x, int y) const { return x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom; }
};

// The canvas of a DC, in device pixels, with the viewport origin applied.
// False when the DC draws nowhere (a window that has gone).
bool CanvasOfDc(const Dc& dc, Canvas* canvas);
// Tells a window DC's target that its pixels changed.
void CanvasChanged(const Dc& dc);
// A bitmap's pixels as a canvas (origin 0, clipped to the bitmap).
Canvas CanvasOfBitmap(Bitmap& bitmap);

COLORREF BgrxToColor(uint32_t pixel);
uint32_t ColorToBgrx(COLORREF color);
// Black or white, as a colour becomes on a monochrome bitmap.
bool ColorIsWhite(COLORREF color);

// Ternary raster operation `rop` (the high byte of its code, pattern 0xF0,
// source 0xCC, destination 0xAA) applied bitwise to 24-bit colours.
COLORREF ApplyRop3(DWORD rop, COLORREF pattern, COLORREF source, COLORREF dest);
// Binary raster operation R2_xxx of a pen colour on a destination colour.
COLORREF ApplyRop2(int rop2, COLORREF pen, COLORREF dest);

// Device rectangle `r` intersected with the canvas clip; false when empty.
bool ClipRect(const Canvas& canvas, RECT* r);
// Fills a device rectangle with one colour (clipped).
void FillSolid(const Canvas& canvas, RECT r, COLORREF color);

// The solid colour of a brush handle (system-colour brushes included); false
// for the null brush or an unknown handle.
bool BrushColor(HBRUSH brush, COLORREF* color);

}  // namespace umbra::win32::gdi
