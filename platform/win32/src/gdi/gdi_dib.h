// Reading and writing the rows of a device-independent bitmap as the caller
// lays it out (1, 4, 8, 24 or 32 bits a pixel, bottom-up or top-down), shared by
// GetDIBits, SetDIBits, StretchDIBits and CreateDIBSection.
#pragma once

#include "gdi_objects.h"

#include <span>

namespace umbra::win32::gdi {

struct DibLayout {
    int width = 0;
    int height = 0;  // always positive
    bool topDown = false;
    int bitsPerPixel = 0;
    size_t rowBytes = 0;              // DWORD-aligned
    std::span<const RGBQUAD> colors;  // the colour table, for 8 bits a pixel and fewer

    // Memory row that holds image row `y` counted from the top.
    int MemoryRow(int y) const { return topDown ? y : height - 1 - y; }
};

// The layout a BITMAPINFO describes; false for formats we do not read or
// write (compressed, bit fields other than 8-8-8, DIB_PAL_COLORS, sizes out of range).
bool LayoutOf(const BITMAPINFO* info, UINT usage, DibLayout* layout);

// The largest width or height of a bitmap we create, and the most memory one may take.
constexpr int kMaxBitmapSide = 16384;
constexpr size_t kMaxBitmapBytes = size_t(256) << 20;

COLORREF ReadDibPixel(const DibLayout& layout, const uint8_t* row, int x);
void WriteDibPixel(const DibLayout& layout, uint8_t* row, int x, COLORREF color);

}  // namespace umbra::win32::gdi
