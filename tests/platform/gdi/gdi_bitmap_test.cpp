// Bitmaps, DIB sections, DCs and raster drawing, checked pixel by pixel on
// memory DCs.
#include <umbra/host.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A 32-bit DIB section selected into its own memory DC.
struct DibCanvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    // The bitmap that the new DC came with; the destructor selects it again.
    HGDIOBJ previous = nullptr;
    // Points into the section's own memory, so it is valid only until the bitmap is deleted.
    uint32_t* bits = nullptr;
    int width, height;

    DibCanvas(int w, int h, bool topDown = true) : width(w), height(h) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        // A negative height puts the top row first in memory, which At relies on; a positive one
        // puts the bottom row first.
        info.bmiHeader.biHeight = topDown ? -h : h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        previous = SelectObject(dc, bitmap);
    }
    ~DibCanvas() {
        // Has to come first: DeleteObject refuses a bitmap that is still selected in a DC.
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // BGRX word of the pixel at (x, y) counted from the top, for a top-down canvas.
    uint32_t At(int x, int y) const { return bits[y * width + x] & 0xFFFFFF; }
};

TEST(GdiBitmap, MonochromeMaskReadsAsBlackAndWhiteWordsInEitherRowOrder) {
    // 16 x 4 mask, rows top to bottom: all set, left half set, none, first pixel set.
    const uint8_t rows[4][2] = {{0xFF, 0xFF}, {0xFF, 0x00}, {0x00, 0x00}, {0x80, 0x00}};
    // Each row is two bytes, as rows of CreateBitmap are padded to 16 bits and 16 pixels fill that
    // exactly.
    HBITMAP mask = CreateBitmap(16, 4, 1, 1, rows);
    ASSERT_NE(mask, nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(mask, sizeof(bm), &bm), (int)sizeof(BITMAP));
    EXPECT_EQ(bm.bmWidth, 16);
    EXPECT_EQ(bm.bmHeight, 4);
    EXPECT_EQ(bm.bmWidthBytes, 2);
    EXPECT_EQ(bm.bmBitsPixel, 1);

    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, mask);
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 16;
        info.bmiHeader.biHeight = topDown ? -4 : 4;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // The filler is neither black nor white, so a word that GetDIBits leaves alone or whose
        // top byte it does not clear fails the comparison.
        std::vector<uint32_t> words(16 * 4, 0xDEADBEEF);
        ASSERT_EQ(GetDIBits(dc, mask, 0, 4, words.data(), &info, DIB_RGB_COLORS), 4);
        for (int y = 0; y < 4; ++y) {
            // Bottom-up output starts with the lowest row, so bitmap row 0 is found at words[48]
            // and row 3 at words[0].
            const uint32_t* row = &words[(topDown ? y : 3 - y) * 16];
            for (int x = 0; x < 16; ++x) {
                // The leftmost pixel is the highest bit of its byte: x = 0 tests bit 7 of the
                // first byte, x = 8 bit 7 of the second.
                const bool set = (rows[y][x / 8] >> (7 - x % 8)) & 1;
                ASSERT_EQ(row[x], set ? 0x00FFFFFFu : 0u) << "x " << x << " y " << y;
            }
        }
    }
    // Part of the bottom-up scan lines: line 0 is the bitmap's bottom row.
    BITMAPINFO info{};
    // The positive height still describes the whole bitmap; the scan line arguments of the call
    // choose the part, so the buffer needs room for one row of 16 words only. That row is {0x80,
    // 0x00}, one white pixel followed by black ones.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint32_t> words(16, 0);
    ASSERT_EQ(GetDIBits(dc, mask, 0, 1, words.data(), &info, DIB_RGB_COLORS), 1);
    EXPECT_EQ(words[0], 0x00FFFFFFu);
    EXPECT_EQ(words[1], 0u);

    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(mask));
    DeleteDC(dc);
}

TEST(GdiBitmap, GetDIBitsWithoutBitsDescribesTheBitmap) {
    HBITMAP color = CreateBitmap(5, 3, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    // Only the size is filled in. A bit count of zero together with null bits asks GetDIBits to
    // describe the bitmap instead of converting it.
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    EXPECT_EQ(GetDIBits(dc, color, 0, 0, nullptr, &info, DIB_RGB_COLORS), 3);
    EXPECT_EQ(info.bmiHeader.biWidth, 5);
    EXPECT_EQ(info.bmiHeader.biHeight, 3);
    EXPECT_EQ(info.bmiHeader.biBitCount, 32);
    // 32-bit rows need no padding: 5 pixels of 4 bytes are 20 bytes a row, 60 for the three rows.
    EXPECT_EQ(info.bmiHeader.biSizeImage, 5u * 4 * 3);
    DeleteDC(dc);
    DeleteObject(color);
}

TEST(GdiBitmap, DibSectionRowsFollowTheSignOfTheHeight) {
    for (bool topDown : {true, false}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        DibCanvas c(4, 3, topDown);
        ASSERT_NE(c.bits, nullptr);
        SetPixel(c.dc, 1, 0, RGB(0x11, 0x22, 0x33));
        // Drawing coordinates count from the top in both layouts; only the memory differs.
        // Bottom-up, the top row of three is the last one, so the pixel is word 2 * 4 + 1 = 9.
        const int memoryRow = topDown ? 0 : 2;
        EXPECT_EQ(c.bits[memoryRow * 4 + 1], 0x00112233u);  // BGRX: blue in the low byte
        EXPECT_EQ(GetPixel(c.dc, 1, 0), RGB(0x11, 0x22, 0x33));
        // Columns run from 0 to 3, so 4 is the first one outside.
        EXPECT_EQ(GetPixel(c.dc, 4, 0), CLR_INVALID);

        DIBSECTION ds{};
        // The size passed in asks for the full DIBSECTION; the monochrome test above gets a plain
        // BITMAP from the same function.
        ASSERT_EQ(GetObjectA(c.bitmap, sizeof(ds), &ds), (int)sizeof(DIBSECTION));
        EXPECT_EQ(ds.dsBm.bmBits, c.bits);
        EXPECT_EQ(ds.dsBm.bmWidthBytes, 16);
        EXPECT_EQ(ds.dsBmih.biHeight, topDown ? -3 : 3);
        EXPECT_EQ(ds.dsBmih.biSizeImage, 48u);
    }
}

TEST(GdiBitmap, UnsupportedDibFormatsAreRefused) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, 8, 1, 32, BI_RLE8, 0, 0, 0, 0, 0};
    // Non-null at the start, to show that a refused call clears the pointer.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
    // Each later case mends the previous fault first, so that only one reason for refusal is left.
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biWidth = 0;
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(CreateBitmap(4, 4, 1, 24, nullptr), nullptr);
    info.bmiHeader.biWidth = 16384;
    info.bmiHeader.biHeight = -16384;  // a gigabyte
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(CreateBitmap(16384, 16384, 1, 32, nullptr), nullptr);
}

TEST(GdiObjects, SelectionReturnsThePreviousObjectAndGuardsDeletion) {
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
    // A new memory DC already holds a bitmap, which is why the first selection returns an object
    // and not null.
    HGDIOBJ original = SelectObject(a, bitmap);
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(GetObjectType(original), (DWORD)OBJ_BITMAP);
    EXPECT_EQ(SelectObject(b, bitmap), nullptr) << "a bitmap lives in one DC at a time";
    EXPECT_FALSE(DeleteObject(bitmap)) << "still selected";
    // Getting the bitmap back here also shows that the refused deletion left it selected and
    // alive.
    EXPECT_EQ(SelectObject(a, original), bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(GetObjectType(bitmap), 0u) << "the handle is gone";

    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HGDIOBJ oldBrush = SelectObject(a, brush);
    EXPECT_EQ(oldBrush, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(a, oldBrush), brush);
    LOGBRUSH lb{};
    EXPECT_EQ(GetObjectA(brush, sizeof(lb), &lb), (int)sizeof(LOGBRUSH));
    EXPECT_EQ(lb.lbColor, RGB(1, 2, 3));
    EXPECT_TRUE(DeleteObject(brush));

    HPEN pen = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
    EXPECT_EQ(SelectObject(a, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(a, OBJ_PEN), pen);
    EXPECT_EQ(GetObjectType(a), (DWORD)OBJ_MEMDC);
    // The pen is still selected at this point. Deleting the DC ends that selection, so the pen can
    // be deleted on the next line.
    EXPECT_TRUE(DeleteDC(a));
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteDC(b));
    EXPECT_EQ(SelectObject(a, brush), nullptr) << "deleted DC";
}

TEST(GdiDraw, RectanglesLinesAndSystemColourBrushes) {
    DibCanvas c(8, 8);
    RECT all{0, 0, 8, 8};
    // FillRect takes a system colour index plus one in place of a brush handle; the one added
    // keeps index 0 apart from a null handle. The right and bottom edges of the rectangle are
    // excluded, so (7, 7) is the last pixel filled.
    EXPECT_TRUE(FillRect(c.dc, &all, (HBRUSH)(COLOR_WINDOW + 1)));
    EXPECT_EQ(c.At(7, 7), 0xFFFFFFu);

    // Rectangle (1,1)-(5,5): outline on columns/rows 1 and 4, fill inside, nothing at 5.
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ oldBrush = SelectObject(c.dc, red);
    // The outline comes from the DC's default black pen, the inside from the selected brush.
    EXPECT_TRUE(Rectangle(c.dc, 1, 1, 5, 5));
    EXPECT_EQ(c.At(1, 1), 0u);
    EXPECT_EQ(c.At(4, 4), 0u);
    EXPECT_EQ(c.At(2, 2), 0xFF0000u);
    EXPECT_EQ(c.At(5, 5), 0xFFFFFFu);
    SelectObject(c.dc, oldBrush);
    DeleteObject(red);

    // A line excludes its last point.
    FillRect(c.dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    MoveToEx(c.dc, 0, 6, nullptr);
    LineTo(c.dc, 4, 6);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(c.At(x, 6), x < 4 ? 0u : 0xFFFFFFu) << x;

    // The focus rectangle is an inversion: twice leaves the picture unchanged.
    RECT focus{1, 1, 7, 7};
    // The border is dotted, so only every other pixel is inverted: on the white canvas (1, 1)
    // turns black while its neighbour (2, 1) stays white.
    DrawFocusRect(c.dc, &focus);
    EXPECT_EQ(c.At(1, 1), 0u);
    EXPECT_EQ(c.At(2, 1), 0xFFFFFFu);
    DrawFocusRect(c.dc, &focus);
    EXPECT_EQ(c.At(1, 1), 0xFFFFFFu);
}

TEST(GdiDraw, BitBltConvertsMonochromeWithTheDestinationColours) {
    const uint8_t rows[2][2] = {{0x80, 0}, {0x40, 0}};  // (0,0) and (1,1) white
    HBITMAP mask = CreateBitmap(2, 2, 1, 1, rows);
    HDC maskDc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(maskDc, mask);
    DibCanvas c(4, 4);
    // The colours are taken from the destination DC, so they are set on the canvas and not on
    // maskDc.
    SetTextColor(c.dc, RGB(0, 0, 255));  // 0 bits
    SetBkColor(c.dc, RGB(0, 255, 0));    // 1 bits
    // Mask pixel (x, y) lands on (x + 1, y + 1): the set bit at (0, 0) gives green at (1, 1), the
    // clear bit at (1, 0) gives blue at (2, 1). Pixel (0, 0) lies outside and keeps the zero that
    // a new DIB section starts with.
    ASSERT_TRUE(BitBlt(c.dc, 1, 1, 2, 2, maskDc, 0, 0, SRCCOPY));
    EXPECT_EQ(c.At(1, 1), 0x00FF00u);
    EXPECT_EQ(c.At(2, 1), 0x0000FFu);
    EXPECT_EQ(c.At(2, 2), 0x00FF00u);
    EXPECT_EQ(c.At(0, 0), 0u);

    // Overlapping copy within one DC reads the old pixels.
    RECT r{0, 0, 4, 4};
    FillRect(c.dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
    SetPixel(c.dc, 0, 0, RGB(255, 255, 255));
    // Moves the row one pixel to the right over itself. Pixel 2 must get the old black of pixel 1;
    // a plain left-to-right copy in place would carry the white of pixel 0 along the row.
    BitBlt(c.dc, 1, 0, 3, 1, c.dc, 0, 0, SRCCOPY);
    EXPECT_EQ(c.At(1, 0), 0xFFFFFFu);
    EXPECT_EQ(c.At(2, 0), 0u);

    // Colour to monochrome: the source background colour becomes white.
    SetBkColor(c.dc, RGB(255, 255, 255));
    ASSERT_TRUE(BitBlt(maskDc, 0, 0, 2, 1, c.dc, 1, 0, SRCCOPY));  // white, black
    EXPECT_EQ(GetPixel(maskDc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(maskDc, 1, 0), RGB(0, 0, 0));

    // A huge blit only touches what is visible: (0, 0) takes (2, 2), which is black.
    EXPECT_TRUE(BitBlt(c.dc, -2, -2, 1 << 30, 1 << 30, c.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(c.At(0, 0), 0u);
    EXPECT_EQ(c.At(1, 0), 0u);

    SelectObject(maskDc, old);
    DeleteObject(mask);
    DeleteDC(maskDc);
}

TEST(GdiCaps, EveryDcReportsThePrimaryDisplayAtNinetySixDpi) {
    // Static because Override is given its address, and the backend has to outlive every call made
    // until the override is taken back.
    static umbra::host::Backend backend;
    backend.name = "test";
    backend.displays = [] {
        umbra::host::Display primary;
        // Width, height and refresh rate, as the checks below read them. The second display
        // differs in all three, so values taken from the wrong one would show.
        primary.desktop = {1280, 720, 75};
        umbra::host::Display second;
        second.desktop = {640, 480, 60};
        return std::vector<umbra::host::Display>{primary, second};
    };
    umbra::host::Override(&backend);
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1280);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 720);
    EXPECT_EQ(GetDeviceCaps(dc, VREFRESH), 75);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSY), 0) << "no DC";
    DeleteDC(dc);
    // A desktop of 16-bit pixels says so.
    static umbra::host::Backend sixteen = backend;
    sixteen.displays = [] {
        umbra::host::Display primary;
        // The fourth value is the bits per pixel. The first backend leaves it out and is expected
        // to report 32.
        primary.desktop = {800, 600, 60, 16};
        return std::vector<umbra::host::Display>{primary};
    };
    umbra::host::Override(&sixteen);
    dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
    EXPECT_EQ(GetDeviceCaps(dc, COLORRES), 16);
    DeleteDC(dc);
    // Ends the override, so that later tests in this process do not see the made-up displays.
    umbra::host::Override(nullptr);
}

}  // namespace
