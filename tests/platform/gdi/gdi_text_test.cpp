// Fonts and text: face matching, GDI sizing rules and metrics, and the pixels
// that ExtTextOutA and DrawTextA leave in a 32-bit DIB section.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tests GDI fonts and text by selecting a font into a memory DC backed by a 32-bit bitmap whose
// pixels can be read directly. A test builds a canvas around the font it wants, fills it with a
// known colour, draws, then reads single pixels or asks for the box around whatever changed. The
// canvas takes over the font handle: the constructor selects it, and the destructor puts the old
// objects back before deleting it. Expected positions and widths are mostly worked out from
// metrics measured on the same DC, so few glyph sizes are written down.
struct TextCanvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    HFONT font = nullptr;
    HGDIOBJ oldFont = nullptr;
    uint32_t* bits = nullptr;
    int width, height;

    TextCanvas(int w, int h, HFONT f) : font(f), width(w), height(h) {
        BITMAPINFO info{};
        // The negative height makes the bitmap top-down, so bits[0] is the top left pixel and y *
        // width + x finds the rest. Rows of 32-bit pixels need no padding.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        dc = CreateCompatibleDC(nullptr);
        // The pixel memory belongs to the bitmap, so bits is valid only until
        // DeleteObject(bitmap).
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        oldBitmap = SelectObject(dc, bitmap);
        oldFont = SelectObject(dc, font);
    }
    ~TextCanvas() {
        // GDI does not delete a font or bitmap that is still selected, so the original objects go
        // back in first.
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBitmap);
        DeleteObject(bitmap);
        DeleteObject(font);
        DeleteDC(dc);
    }
    // Drops the unused top byte and yields 0xRRGGBB, the reverse of a COLORREF: RGB(255, 0, 0) is
    // 0x0000FF as a COLORREF but reads here as 0xFF0000.
    uint32_t At(int x, int y) const { return bits[y * width + x] & 0xFFFFFF; }
    void Fill(uint32_t bgrx) {
        for (int i = 0; i < width * height; ++i) bits[i] = bgrx;
    }
    // Smallest rectangle holding pixels that differ from `background`.
    RECT Ink(uint32_t background) const {
        // Starts inside out so that the first differing pixel sets all four sides. Right and
        // bottom are exclusive: one pixel at (3, 4) gives {3, 4, 4, 5}. With no ink the box stays
        // inside out, left greater than right.
        RECT r{width, height, -1, -1};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (At(x, y) != background) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
};

// A negative height asks for an em height, a positive one for a cell height. The caller owns the
// handle and normally passes it to a TextCanvas, which deletes it.
HFONT Font(int height, int weight, const char* face, bool italic = false, DWORD quality = ANTIALIASED_QUALITY) {
    return CreateFontA(height, 0, 0, 0, weight, italic, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, quality, VARIABLE_PITCH, face);
}

// Asks for the name of the font the DC really uses, not the one requested, so a substitution
// shows.
std::string FaceOf(HDC dc) {
    char name[LF_FACESIZE] = {};
    GetTextFaceA(dc, sizeof(name), name);
    return name;
}

TEST(GdiFont, FacesResolveToInstalledFamiliesWithGdiSizing) {
    struct Case {
        const char* face;
        int height;
        int weight;
        bool italic;
        const char* family;  // null: any installed family
        int emHeight;        // tmHeight - tmInternalLeading, for negative heights
    };
    // In each row the em height is the requested height without its sign. The known names must
    // land on one particular family, while the unknown one must only land on something with a name
    // and still keep its size.
    const Case cases[] = {
        {"Arial", -16, FW_BOLD, false, "Liberation Sans", 16},  // 12 points at 96 dpi
        {"Arial", -11, FW_NORMAL, true, "Liberation Sans", 11},
        {"Times New Roman", -20, FW_NORMAL, false, "Liberation Serif", 20},
        {"Courier New", -13, FW_NORMAL, false, "Liberation Mono", 13},
        {"MS Shell Dlg", -11, FW_NORMAL, false, "Liberation Sans", 11},
        {"No Such Face 123", -14, FW_NORMAL, false, nullptr, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        // Only metrics are read here, so a tiny bitmap is enough.
        TextCanvas t(4, 4, Font(c.height, c.weight, c.face, c.italic));
        const std::string family = FaceOf(t.dc);
        if (c.family)
            EXPECT_EQ(family, c.family);
        else
            EXPECT_FALSE(family.empty());
        TEXTMETRICA tm{};
        ASSERT_TRUE(GetTextMetricsA(t.dc, &tm));
        // Internal leading is the part of the cell above the em square, so taking it off the cell
        // height leaves the size that a negative height asked for.
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, c.emHeight);
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
        EXPECT_EQ(tm.tmWeight, c.weight);
        EXPECT_EQ(tm.tmItalic != 0, c.italic);
        EXPECT_GT(tm.tmAveCharWidth, 0);
        EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
        SIZE x{};
        ASSERT_TRUE(GetTextExtentPoint32A(t.dc, "x", 1, &x));
        EXPECT_EQ(x.cy, tm.tmHeight) << "the extent's height is the cell height";
    }
}

// Counterpart to the negative heights above: here the internal leading is part of the requested
// size, so tmHeight matches it exactly.
TEST(GdiFont, PositiveHeightIsTheCellHeight) {
    for (int height : {12, 20, 33}) {
        TextCanvas t(4, 4, Font(height, FW_NORMAL, "Arial"));
        TEXTMETRICA tm{};
        GetTextMetricsA(t.dc, &tm);
        EXPECT_EQ(tm.tmHeight, height);
    }
}

TEST(GdiFont, ExtentsAreTheSumOfPerCharacterAdvances) {
    // "AV" is a classic kerning pair, so a measurement that applied kerning would come out
    // narrower than the two letters apart.
    TextCanvas t(4, 4, Font(-16, FW_BOLD, "Arial"));
    SIZE whole{}, a{}, v{};
    GetTextExtentPoint32A(t.dc, "AV", 2, &whole);
    GetTextExtentPoint32A(t.dc, "A", 1, &a);
    GetTextExtentPoint32A(t.dc, "V", 1, &v);
    EXPECT_EQ(whole.cx, a.cx + v.cx) << "no kerning";
    SIZE empty{};
    EXPECT_TRUE(GetTextExtentPoint32A(t.dc, "", 0, &empty));
    EXPECT_EQ(empty.cx, 0);
    // A count of -1 is an error here; it does not mean "up to the terminator" as it does for
    // DrawTextA.
    EXPECT_FALSE(GetTextExtentPoint32A(t.dc, "x", -1, &empty));
}

TEST(GdiText, WhiteOnBlackOpaqueCellWithCoverageInEveryChannel) {
    for (DWORD quality : {(DWORD)ANTIALIASED_QUALITY, (DWORD)NONANTIALIASED_QUALITY}) {
        SCOPED_TRACE(quality);
        TextCanvas t(64, 40, Font(-16, FW_BOLD, "Arial", false, quality));
        // The three channels differ, so this colour cannot be mistaken for any grey between black
        // and white, and an untouched pixel is told apart from a drawn one.
        t.Fill(0x123456);
        SetTextColor(t.dc, RGB(255, 255, 255));
        SetBkColor(t.dc, RGB(0, 0, 0));
        SetTextAlign(t.dc, TA_TOP);
        SIZE cell{};
        GetTextExtentPoint32A(t.dc, "H", 1, &cell);  // a glyph without overhang
        // No rectangle is passed, so the background covers just the text cell: cell.cx by cell.cy
        // pixels from (10, 5).
        ASSERT_TRUE(ExtTextOutA(t.dc, 10, 5, ETO_OPAQUE, nullptr, "H", 1, nullptr));
        bool full = false, partial = false;
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x) {
                const uint32_t p = t.At(x, y);
                const bool inCell = x >= 10 && x < 10 + cell.cx && y >= 5 && y < 5 + cell.cy;
                if (!inCell) {
                    ASSERT_EQ(p, 0x123456u) << "outside the cell at " << x << "," << y;
                    continue;
                }
                const uint32_t blue = p & 0xFF;
                // With white on black each channel equals the glyph's coverage. The multiplication
                // copies the blue byte into all three, 0x80 giving 0x808080, so smoothing that
                // treats the channels separately would fail.
                ASSERT_EQ(p, blue * 0x010101u) << "grey levels only";
                full |= blue == 255;
                partial |= blue > 0 && blue < 255;
            }
        EXPECT_TRUE(full);
        // Smoothed text must contain in-between greys, and unsmoothed text must contain none.
        EXPECT_EQ(partial, quality == ANTIALIASED_QUALITY);
    }
}

TEST(GdiText, AlignmentTransparencyAndClipping) {
    TextCanvas t(80, 40, Font(-16, FW_NORMAL, "Arial"));
    TEXTMETRICA tm{};
    GetTextMetricsA(t.dc, &tm);
    SetTextColor(t.dc, RGB(255, 0, 0));
    // Without this the opaque cell background would count as ink, and the boxes would measure the
    // cell instead of the glyph.
    SetBkMode(t.dc, TRANSPARENT);

    t.Fill(0);
    TextOutA(t.dc, 4, 2, "H", 1);
    const RECT top = t.Ink(0);
    t.Fill(0);
    SetTextAlign(t.dc, TA_BASELINE);
    // The y passed is now the baseline, so adding the ascent to 2 puts the cell's top back at row
    // 2 and both boxes should agree.
    TextOutA(t.dc, 4, 2 + tm.tmAscent, "H", 1);
    const RECT base = t.Ink(0);
    EXPECT_EQ(base.top, top.top);
    EXPECT_EQ(base.bottom, top.bottom);
    EXPECT_LE(top.bottom, 2 + tm.tmAscent) << "a capital sits on the baseline";
    bool red = false;
    for (int y = top.top; y < top.bottom; ++y)
        for (int x = top.left; x < top.right; ++x) red |= t.At(x, y) == 0xFF0000u;
    EXPECT_TRUE(red) << "fully covered pixels take the text colour";

    // ETO_CLIPPED keeps the glyphs inside the rectangle; ETO_OPAQUE fills it.
    t.Fill(0);
    // The alignment set above stays in the DC, so it is put back before drawing at the cell's top.
    SetTextAlign(t.dc, TA_TOP);
    SetBkColor(t.dc, RGB(0, 0, 255));
    RECT clip{4, 2, 8, 30};
    // Three letters are far wider than the 4-pixel clip, so a right edge of 8 shows the clipping.
    // The bottom edge of 30 comes from the background fill, which reaches below the text and
    // happens even in TRANSPARENT mode.
    ExtTextOutA(t.dc, 4, 2, ETO_CLIPPED | ETO_OPAQUE, &clip, "HHH", 3, nullptr);
    const RECT ink = t.Ink(0);
    EXPECT_EQ(ink.left, 4);
    EXPECT_EQ(ink.right, 8);
    EXPECT_EQ(ink.bottom, 30);
}

TEST(GdiText, DrawTextCentresMeasuresAndMarksMnemonics) {
    TextCanvas t(200, 60, Font(-12, FW_NORMAL, "Arial"));
    SIZE extent{};
    GetTextExtentPoint32A(t.dc, "File", 4, &extent);
    TEXTMETRICA tm{};
    GetTextMetricsA(t.dc, &tm);

    RECT calc{10, 10, 10, 10};
    // DT_CALCRECT draws nothing: it resizes the rectangle to fit the text and returns the height.
    EXPECT_EQ(DrawTextA(t.dc, "&File", -1, &calc, DT_SINGLELINE | DT_CALCRECT), tm.tmHeight);
    EXPECT_EQ(calc.right - calc.left, extent.cx) << "the prefix takes no room";
    RECT literal{0, 0, 0, 0};
    DrawTextA(t.dc, "&File", -1, &literal, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_GT(literal.right, extent.cx);
    RECT lines{0, 0, 0, 0};
    // "\n" and "\r\n" each count as one break, which makes three lines.
    EXPECT_EQ(DrawTextA(t.dc, "a\nbb\r\nc", -1, &lines, DT_CALCRECT), 3 * tm.tmHeight);

    // Centred in the rectangle: the ink's centre is within a pixel or two of it.
    t.Fill(0xFFFFFF);
    RECT box{0, 0, 200, 60};
    DrawTextA(t.dc, "Loading... Please wait", -1, &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    const RECT ink = t.Ink(0xFFFFFF);
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 100.0, 2.0);
    // The vertical tolerance is wider because the cell is centred, not the ink, and the room above
    // and below the letters differs.
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 30.0, 3.0);

    // The mnemonic's underline runs under the F only.
    t.Fill(0xFFFFFF);
    RECT at{0, 0, 200, 60};
    SetBkMode(t.dc, TRANSPARENT);
    DrawTextA(t.dc, "&File", -1, &at, DT_SINGLELINE);
    // Both texts are laid out in the same rectangle, so the letters fall on the same pixels and
    // only the underline can differ.
    RECT plain = at;
    // Needs a font of its own, since each canvas deletes the one it was given.
    TextCanvas u(200, 60, Font(-12, FW_NORMAL, "Arial"));
    u.Fill(0xFFFFFF);
    SetBkMode(u.dc, TRANSPARENT);
    DrawTextA(u.dc, "File", -1, &plain, DT_SINGLELINE);
    int differing = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (t.At(x, y) != u.At(x, y)) {
                ++differing;
                EXPECT_GT(y, tm.tmAscent - 1) << "below the baseline";
            }
    // Without this check a missing underline would pass, as the loop would find nothing to test.
    EXPECT_GT(differing, 0);
}

TEST(GdiText, DrawTextPlacesLinesByFormat) {
    TextCanvas t(4, 4, Font(-12, FW_NORMAL, "Arial"));
    TEXTMETRICA tm{};
    GetTextMetricsA(t.dc, &tm);
    SIZE word{};
    GetTextExtentPoint32A(t.dc, "word", 4, &word);
    SIZE two{};
    GetTextExtentPoint32A(t.dc, "word word", 9, &two);
    struct Case {
        const char* text;
        UINT format;
        LONG width;  // of the layout rectangle
        int lines;
        LONG widest;
    };
    // The first width is three words and two spaces: with a word of 28 and a space of 3, two.cx is
    // 59 and 2 * 59 - 28 = 90. A width of exactly two.cx keeps two words together, and one pixel
    // less gives each its own line. A word wider than the rectangle is not split, a trailing
    // newline adds no line, and empty text still counts as one.
    const Case cases[] = {
        {"word word word", DT_SINGLELINE, 10, 1, 2 * two.cx - word.cx},
        {"word word word", DT_WORDBREAK, two.cx, 2, two.cx},
        {"word word word", DT_WORDBREAK, two.cx - 1, 3, word.cx},
        {"word\nword", 0, 1000, 2, word.cx},
        {"word\r\nword", DT_WORDBREAK, 1, 2, word.cx},
        {"word\n\nword", 0, 1000, 3, word.cx},
        {"word\n", 0, 1000, 1, word.cx},
        {"", 0, 100, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // An origin away from zero and an empty height show that the result is measured from the
        // rectangle's own corner.
        RECT r{5, 7, 5 + c.width, 7};
        const int height = DrawTextA(t.dc, c.text, -1, &r, c.format | DT_CALCRECT);
        EXPECT_EQ(height, c.lines * tm.tmHeight);
        EXPECT_EQ(r.bottom - r.top, height);
        // A widest of 0 leaves the width unchecked, which is the empty text's row.
        if (c.widest) {
            EXPECT_EQ(r.right - r.left, c.widest);
        }
    }
}

}  // namespace
