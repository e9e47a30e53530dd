// Bitmaps: device-dependent bitmaps (1 or 32 bits a pixel), 32-bit DIB
// sections, and copying pixels between them and caller-laid-out DIB memory.
#include "gdi_canvas.h"
#include "gdi_dib.h"

#include <cstring>
#include <new>

namespace umbra::win32::gdi {

// Checks a caller's header and turns it into sizes the pixel loops can use. Every check comes
// before the first write, so a false result leaves `layout` untouched.
bool LayoutOf(const BITMAPINFO* info, UINT usage, DibLayout* layout) {
    if (!info || usage != DIB_RGB_COLORS || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
    if (h.biCompression == BI_BITFIELDS) {
        // Only the plain 8-8-8 layout, the masks following the header.
        const auto* masks = reinterpret_cast<const DWORD*>(reinterpret_cast<const uint8_t*>(info) + h.biSize);
        if (bpp != 32 || masks[0] != 0xFF0000 || masks[1] != 0xFF00 || masks[2] != 0xFF) return false;
    } else if (h.biCompression != BI_RGB) {
        return false;
    }
    // The height is bounded on both sides before it is negated below, so the negation cannot
    // overflow. A negative height is valid and marks a top-down DIB; a negative width is refused.
    if (h.biWidth <= 0 || h.biWidth > kMaxBitmapSide || h.biHeight == 0 || h.biHeight < -kMaxBitmapSide ||
        h.biHeight > kMaxBitmapSide)
        return false;
    layout->width = h.biWidth;
    layout->height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    layout->topDown = h.biHeight < 0;
    layout->bitsPerPixel = bpp;
    // DIB rows are padded to 4 bytes. Three 24-bit pixels take 72 bits: (72 + 31) / 32 = 3 units,
    // so 12 bytes and not 9.
    layout->rowBytes = (((size_t)h.biWidth * (size_t)bpp + 31) / 32) * 4;
    if (bpp <= 8) {
        // A biClrUsed of 0, or one too large for the depth, means a full table: 256 entries at 8
        // bits, while biClrUsed = 16 gives 16.
        size_t count = h.biClrUsed && h.biClrUsed < (1u << bpp) ? h.biClrUsed : (1u << bpp);
        // The span points into the caller's BITMAPINFO and copies nothing, so the layout must not
        // outlive `info`.
        layout->colors = std::span<const RGBQUAD>(
            reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + h.biSize), count);
    } else {
        layout->colors = {};
    }
    return true;
}

COLORREF ReadDibPixel(const DibLayout& layout, const uint8_t* row, int x) {
    auto fromTable = [&](unsigned index) {
        // A short table can leave pixel values without an entry. They read as black instead of
        // reaching past the span.
        if (index >= layout.colors.size()) return RGB(0, 0, 0);
        const RGBQUAD& q = layout.colors[index];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    };
    switch (layout.bitsPerPixel) {
    // The leftmost pixel is the highest bit. For x = 10 this is byte 1, shifted right by 7 - 2 =
    // 5.
    case 1: return fromTable((row[x >> 3] >> (7 - (x & 7))) & 1);
    // Two pixels share a byte, the even x in the high half and the odd x in the low half.
    case 4: return fromTable((x & 1) ? row[x >> 1] & 0xF : row[x >> 1] >> 4);
    case 8: return fromTable(row[x]);
    case 24: return RGB(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    default: {
        uint32_t v;
        // Copied bytewise because the caller's memory need not be aligned for a uint32_t.
        std::memcpy(&v, row + (size_t)x * 4, 4);
        return BgrxToColor(v);
    }
    }
}

void WriteDibPixel(const DibLayout& layout, uint8_t* row, int x, COLORREF color) {
    switch (layout.bitsPerPixel) {
    case 1: {
        const uint8_t bit = (uint8_t)(0x80 >> (x & 7));
        // The bit is chosen by brightness and not by searching layout.colors, which matches the
        // table GetDIBits writes: 0 black, 1 white.
        if (ColorIsWhite(color))
            row[x >> 3] |= bit;
        else
            row[x >> 3] &= (uint8_t)~bit;
        return;
    }
    case 24:
        row[x * 3] = GetBValue(color);
        row[x * 3 + 1] = GetGValue(color);
        row[x * 3 + 2] = GetRValue(color);
        return;
    case 32: {
        const uint32_t v = ColorToBgrx(color);
        std::memcpy(row + (size_t)x * 4, &v, 4);
        return;
    }
    default: return;  // palette formats are read, never written
    }
}

namespace {

// Null when the pixels cannot be had: more than kMaxBitmapBytes, or out of memory.
std::unique_ptr<Bitmap> NewBitmap(int width, int height, int bitsPerPixel, int rowBytes) {
    // Multiplied as size_t, so that a large bitmap meets the limit below instead of overflowing an
    // int.
    const size_t bytes = (size_t)rowBytes * (size_t)height;
    if (bytes > kMaxBitmapBytes) return nullptr;
    auto b = std::unique_ptr<Bitmap>(new (std::nothrow) Bitmap);
    if (!b) return nullptr;
    b->width = width;
    b->height = height;
    b->bitsPerPixel = bitsPerPixel;
    b->rowBytes = rowBytes;
    try {
        // The zero fill makes a new bitmap start out black at either depth.
        b->storage.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return b;
}

bool SideOk(int side) { return side > 0 && side <= kMaxBitmapSide; }

// Rows of a device-dependent bitmap are padded to 2 bytes, not 4 as in a DIB: 10 one-bit pixels
// take (10 + 15) / 16 * 2 = 2 bytes. Callers check the width with SideOk first.
int DdbRowBytes(int width, int bitsPerPixel) { return ((width * bitsPerPixel + 15) / 16) * 2; }

// Rows of a DIB the caller gives for writing to one of our layouts (1 or 24/32 bits).
bool WritableLayout(const DibLayout& layout) { return layout.bitsPerPixel == 1 || layout.bitsPerPixel >= 24; }

}  // namespace
}  // namespace umbra::win32::gdi

using namespace umbra::win32::gdi;

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    // A zero side yields the default bitmap, not a failure, so this test has to come before
    // SideOk, which rejects 0.
    if (width == 0 || height == 0) return DefaultBitmap();
    if (!SideOk(width) || !SideOk(height) || planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)) return nullptr;
    const int rowBytes = DdbRowBytes(width, (int)bitsPerPixel);
    auto b = NewBitmap(width, height, (int)bitsPerPixel, rowBytes);
    if (!b) return nullptr;
    // The caller's data must cover the whole storage, rows padded to 2 bytes as DdbRowBytes
    // computes.
    if (bits) std::memcpy(b->storage.data(), bits, b->storage.size());
    return AddBitmap(std::move(b));
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height) {
    Dc* dc = FindDc(hdc);
    if (!dc) return nullptr;
    if (width == 0 || height == 0) return DefaultBitmap();
    if (!SideOk(width) || !SideOk(height)) return nullptr;
    // A memory DC is as deep as the bitmap in it; every other DC is the 32-bit screen.
    int bpp = 32;
    if (dc->memory)
        if (const Bitmap* current = FindBitmap(dc->state.bitmap)) bpp = current->bitsPerPixel;
    auto b = NewBitmap(width, height, bpp, DdbRowBytes(width, bpp));
    return b ? AddBitmap(std::move(b)) : nullptr;
}

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                DWORD offset) {
    // Cleared first, so that the failure returns below leave the caller with a null pointer and
    // not a stale one.
    if (bits) *bits = nullptr;
    DibLayout layout;
    if (section || !LayoutOf(info, usage, &layout) || layout.bitsPerPixel != 32) return nullptr;
    auto b = NewBitmap(layout.width, layout.height, 32, (int)layout.rowBytes);
    if (!b) return nullptr;
    b->dibSection = true;
    // The caller sees memory in the order its header asked for. Drawing code copes with bottom-up
    // rows through the negative stride from CanvasOfBitmap.
    b->bottomUp = !layout.topDown;
    b->header = info->bmiHeader;
    // Only the basic header is copied, so its size field must say so even when the caller passed a
    // longer header.
    b->header.biSize = sizeof(BITMAPINFOHEADER);
    // Fetched before `b` is moved from. The move hands over the Bitmap without relocating its
    // storage, and the caller writes pixels through this address, so the storage must not be
    // reallocated while the bitmap lives.
    void* memory = b->storage.data();
    HBITMAP handle = AddBitmap(std::move(b));
    if (bits) *bits = memory;
    return handle;
}

// Serves three requests: with no bits and a zero biBitCount it describes the bitmap, with no bits
// and a depth it reports the image size, and with bits it copies scan lines, converting the depth
// if needed.
int WINAPI GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage) {
    Bitmap* b = FindBitmap(bitmap);
    if (!b || !info || !FindDc(hdc)) return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (!bits && h.biBitCount == 0) {
        // The caller asks what the bitmap is.
        h.biWidth = b->width;
        h.biHeight = b->height;
        h.biPlanes = 1;
        h.biBitCount = (WORD)b->bitsPerPixel;
        h.biCompression = BI_RGB;
        // Computed with DIB padding instead of taken from b->rowBytes, which may be padded to 2
        // bytes. A 10 by 5 monochrome bitmap reports 4 * 5 = 20.
        h.biSizeImage = (DWORD)((((size_t)b->width * b->bitsPerPixel + 31) / 32) * 4 * b->height);
        h.biClrUsed = 0;
        h.biClrImportant = 0;
        return b->height;
    }
    // Also done when only the size is asked for, so `info` must have room for two table entries
    // whenever biBitCount is 1.
    if (h.biBitCount == 1) {
        // The colour table of a monochrome DIB: index 0 black, 1 white.
        info->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
        (&info->bmiColors[0])[1] = RGBQUAD{255, 255, 255, 0};
    }
    DibLayout layout;
    if (!LayoutOf(info, usage, &layout) || !WritableLayout(layout)) return 0;
    if (!bits) {
        h.biSizeImage = (DWORD)(layout.rowBytes * (size_t)layout.height);
        return layout.height;
    }
    // The canvas hides the bitmap's depth and row order, so one loop serves every source.
    const Canvas source = CanvasOfBitmap(*b);
    auto* out = static_cast<uint8_t*>(bits);
    int copied = 0;
    // Scan lines count from the bottom of a bottom-up DIB and from the top of
    // a top-down one; line i of the output is memory row i.
    for (UINT i = 0; i < lines; ++i) {
        const int scan = (int)(start + i);
        if (scan >= layout.height) break;
        // `y` counts from the top, as Canvas expects. In a bitmap 10 rows high, scan 0 of a
        // bottom-up DIB is y = 9.
        const int y = layout.topDown ? scan : b->height - 1 - scan;
        uint8_t* row = out + (size_t)i * layout.rowBytes;
        // Clears the row padding and whatever the bitmap does not cover, so a DIB larger than the
        // bitmap gets zeros there.
        std::memset(row, 0, layout.rowBytes);
        if (y >= 0 && y < b->height)
            for (int x = 0; x < layout.width && x < b->width; ++x) WriteDibPixel(layout, row, x, source.Get(x, y));
        ++copied;
    }
    return copied;
}

// The reverse of GetDIBits, with the same scan numbering: `bits` begins at scan `start`. It also
// takes 4 and 8-bit input, since ReadDibPixel resolves the colour table.
int WINAPI SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
                     UINT usage) {
    Bitmap* b = FindBitmap(bitmap);
    DibLayout layout;
    if (!b || !bits || !LayoutOf(info, usage, &layout)) return 0;
    const Canvas dest = CanvasOfBitmap(*b);
    const auto* in = static_cast<const uint8_t*>(bits);
    int copied = 0;
    for (UINT i = 0; i < lines; ++i) {
        const int scan = (int)(start + i);
        if (scan >= layout.height) break;
        const int y = layout.topDown ? scan : b->height - 1 - scan;
        if (y >= 0 && y < b->height) {
            const uint8_t* row = in + (size_t)i * layout.rowBytes;
            for (int x = 0; x < layout.width && x < b->width; ++x) dest.Put(x, y, ReadDibPixel(layout, row, x));
        }
        // Lines that fall outside the bitmap still count as handled, although they change no
        // pixel.
        ++copied;
    }
    return copied;
}

// Walks the visible destination pixels and maps each back to one source pixel, so enlarging
// repeats pixels and shrinking skips them, with no blending.
int WINAPI StretchDIBits(HDC hdc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                         const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    Dc* dc = FindDc(hdc);
    DibLayout layout;
    Canvas canvas;
    if (!dc || !bits || !LayoutOf(info, usage, &layout) || !CanvasOfDc(*dc, &canvas)) return 0;
    if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return 0;
    // Black is the pattern for a brush that has no solid colour.
    COLORREF pattern = 0;
    BrushColor(dc->state.brush, &pattern);
    const auto* in = static_cast<const uint8_t*>(bits);
    RECT visible{canvas.origin.x + x, canvas.origin.y + y, canvas.origin.x + x + width, canvas.origin.y + y + height};
    // Being clipped away entirely is a success, but returns before CanvasChanged because no pixel
    // was touched.
    if (!ClipRect(canvas, &visible)) return height;
    for (int py = visible.top; py < visible.bottom; ++py) {
        // Source rows from the top of the source rectangle; a bottom-up DIB's
        // source rectangle is measured from its bottom row.
        const int sy = (int)((int64_t)(py - canvas.origin.y - y) * srcHeight / height);
        // For a bottom-up DIB with srcY = 0 and srcHeight = 10, the first destination row takes
        // memory row 9, the top of the picture.
        const int memoryRow = layout.topDown ? srcY + sy : srcY + srcHeight - 1 - sy;
        // Where the source rectangle reaches outside the DIB, the destination keeps its pixels.
        if (memoryRow < 0 || memoryRow >= layout.height) continue;
        const uint8_t* row = in + (size_t)memoryRow * layout.rowBytes;
        for (int px = visible.left; px < visible.right; ++px) {
            const int sx = srcX + (int)((int64_t)(px - canvas.origin.x - x) * srcWidth / width);
            if (sx < 0 || sx >= layout.width) continue;
            canvas.Put(px, py, ApplyRop3(rop, pattern, ReadDibPixel(layout, row, sx), canvas.Get(px, py)));
        }
    }
    CanvasChanged(*dc);
    return height;
}
