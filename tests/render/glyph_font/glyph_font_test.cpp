// The glyph-texture text renderer on the real headless device, watched
// through a proxy: the GDI font it builds, the glyph layout and texture size,
// the texture's texels, the batches and vertices of DrawString, and the states
// it leaves.
#include "observed_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using glyph_test::ObservedDevice;
using glyph_test::ReadStates;
using glyph_test::Rs;
using glyph_test::Samp;
using glyph_test::Tex;

// What GDI measures for a string in the font the renderer should build.
SIZE Measure(const char* text, int pixelHeight, int weight) {
    HDC dc = CreateCompatibleDC(nullptr);
    // The height goes to GDI unchanged. The tests pass it negative, which asks for a character
    // height rather than a cell height, so -16 means a 16-pixel em.
    HFONT font = CreateFontA(pixelHeight, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, text, (int)strlen(text), &size);
    // The old font goes back in first, because GDI does not delete a font that is still selected
    // into a device context.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return size;
}

// One glyph's cell as drawn, margins included. The pen position is therefore left + 0.5 + spacing,
// which is how the tests work the spacing out from a draw at a known x.
struct Quad {
    float left, top, right, bottom;  // screen positions (with the half-pixel offset)
    float u0, v0, u1, v1;
};

// Joins the batches in draw order, six vertices to a quad, so an index into the result counts
// drawn glyphs across batches. Characters that draw nothing have no entry, and a remainder of
// fewer than six vertices is dropped.
std::vector<Quad> QuadsOf(const ObservedDevice& d) {
    std::vector<Quad> quads;
    for (const auto& draw : d.draws)
        for (size_t i = 0; i + 6 <= draw.vertices.size(); i += 6) {
            const GlyphVertex* v = &draw.vertices[i];
            // Vertex 1 is the top-left corner, vertex 2 the bottom-right.
            quads.push_back({v[1].x, v[1].y, v[2].x, v[2].y, v[1].u, v[1].v, v[2].u, v[2].v});
        }
    return quads;
}

// The level description of a texture.
D3DSURFACE_DESC DescOf(IDirect3DTexture9* texture) {
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    return desc;
}

// The 16-bit texels of a texture's first level, row after row.
std::vector<WORD> TexelsOf(IDirect3DTexture9* texture) {
    const D3DSURFACE_DESC desc = DescOf(texture);
    std::vector<WORD> texels;
    D3DLOCKED_RECT rect{};
    // A failed lock gives an empty vector, which the callers catch by comparing its size with
    // width times height.
    if (FAILED(texture->LockRect(0, &rect, nullptr, D3DLOCK_READONLY))) return texels;
    for (UINT y = 0; y < desc.Height; ++y) {
        // Pitch counts bytes, so the row address is worked out on a BYTE pointer before the cast.
        // Copying just desc.Width texels keeps row padding out of the result.
        const auto* row = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(rect.pBits) + y * rect.Pitch);
        texels.insert(texels.end(), row, row + desc.Width);
    }
    texture->UnlockRect(0);
    return texels;
}

// A font with its device objects created and restored on the observed device.
struct Fixture {
    ObservedDevice device;
    CGlyphFont font;
    glyph_test::StateMap initial;  // the device's states before the font came
    // When creation fails, restored carries the same error and RestoreDeviceResources is not
    // called.
    HRESULT created, restored;

    explicit Fixture(DWORD points = 12, DWORD flags = GLYPHFONT_BOLD, UINT maxTexture = 4096,
                     bool padTextureRows = false)
        : font("Arial", points, flags) {
        EXPECT_EQ(device.created, D3D_OK) << "a device on the headless host";
        // Both settings must be in place before CreateDeviceResources, since the proxy applies
        // them when the font asks for the device caps and creates its texture.
        device.maxTextureSize = maxTexture;
        device.padTextureRows = padTextureRows;
        // Read from the real device, not the proxy, so that the test's own reads and writes stay
        // out of device.calls.
        initial = ReadStates(device.real);
        created = font.CreateDeviceResources(&device);
        restored = SUCCEEDED(created) ? font.RestoreDeviceResources() : created;
    }
    ~Fixture() {
        // The font lets go of its objects before ReleaseReal, because the count returned there is
        // whatever is still held on the device. ReleaseReal also clears the pointer, so the
        // proxy's destructor does not release it again.
        font.ReleaseVolatileResources();
        font.DestroyDeviceResources();
        EXPECT_EQ(device.ReleaseReal(), 0u) << "the font leaves no device object behind";
    }
    std::vector<Quad> Draw(const char* text, float x = 100, float y = 50, DWORD flags = 0) {
        // Earlier draws are dropped so the quads returned belong to this string alone.
        device.draws.clear();
        device.real->BeginScene();
        EXPECT_EQ(font.DrawString(x, y, 0xFFFFFF00, text, flags), S_OK);
        device.real->EndScene();
        return QuadsOf(device);
    }
};

TEST(GlyphFont, ArialTwelvePointBoldIsTheSixteenPixelBoldGdiFont) {
    // At 96 dpi, 12 points is -16 pixels; bold advances differ from normal ones.
    const char* text = "abcdefghijklmnopqrstuvwxyz";
    const SIZE bold = Measure(text, -16, FW_BOLD);
    const SIZE normal = Measure(text, -16, FW_NORMAL);
    // If both weights measured the same, the width check below could not tell which one the font
    // had used.
    ASSERT_NE(bold.cx, normal.cx);
    Fixture f;
    ASSERT_EQ(f.created, S_OK);
    const std::vector<Quad> q = f.Draw(text);
    ASSERT_EQ(q.size(), 26u);
    // The pen starts at x = 100 and the cell starts one spacing and half a pixel before it. With a
    // spacing of 6 the left edge is 93.5, and 100 - 0.5 - 93.5 gives 6 back.
    const float spacing = 100 - 0.5f - q[0].left;
    // The distance from the first cell's left edge to the last cell's right edge is the pen travel
    // plus one margin at either end, hence the two spacings taken off.
    EXPECT_FLOAT_EQ(q[25].right - q[0].left - 2 * spacing, (float)bold.cx) << "the pen travels the GDI advances";
    EXPECT_FLOAT_EQ(q[0].bottom - q[0].top, (float)bold.cy);
}

TEST(GlyphFont, SpacingIsThreeTenthsOfTheXHeightRoundedUpInSinglePrecision) {
    struct Case {
        DWORD points;
        LONG height;    // what GDI measures for "x" at points * 96 / 72 pixels
        float spacing;  // ceil(height * 0.3f)
    };
    // Heights 10 and 30 are the telling cases. 0.3f is slightly above 0.3, so 10 * 0.3f is about
    // 3.00000012 and rounds up to 4, and 30 gives 10. Rounding the product to float first would
    // give 3 and 9. Heights 18 and 22 give 5.4 and 6.6, far from any whole number.
    const Case cases[] = {{7, 10, 4}, {12, 18, 6}, {20, 30, 10}, {15, 22, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        // The expected spacings hold just for these heights, so a different Arial on the machine
        // stops the test here instead of failing the spacing check.
        ASSERT_EQ(Measure("x", -MulDiv((int)c.points, 96, 72), FW_BOLD).cy, c.height) << "fixture premise";
        Fixture f(c.points);
        const std::vector<Quad> q = f.Draw("x");
        ASSERT_EQ(q.size(), 1u);
        EXPECT_FLOAT_EQ(100 - 0.5f - q[0].left, c.spacing);
    }
}

TEST(GlyphFont, TextureDoublesFromOneTwentyEightUntilTheGlyphsFit) {
    struct Case {
        DWORD points;
        UINT size;
    };
    // Sizes 7 and 8 lie on either side of the first doubling, so a small change in glyph size or
    // packing shows up here first.
    for (const Case& c : {Case{7, 128}, Case{8, 256}, Case{20, 512}, Case{40, 1024}}) {
        SCOPED_TRACE(c.points);
        Fixture f(c.points);
        ASSERT_EQ(f.created, S_OK);
        ASSERT_NE(f.device.texture, nullptr);
        const D3DSURFACE_DESC desc = DescOf(f.device.texture);
        EXPECT_EQ(desc.Width, c.size);
        EXPECT_EQ(desc.Height, c.size);
        EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
        // Managed textures survive a device reset, so the texture belongs with
        // CreateDeviceResources and not with the objects that are released and restored.
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    }
}

TEST(GlyphFont, TexelsAreWhiteWithTheCoverageAsFourBitAlpha) {
    Fixture f;
    ASSERT_EQ(f.created, S_OK);
    const D3DSURFACE_DESC desc = DescOf(f.device.texture);
    const std::vector<WORD> texels = TexelsOf(f.device.texture);
    ASSERT_EQ(texels.size(), size_t(desc.Width) * desc.Height);
    auto at = [&](UINT x, UINT y) { return texels[size_t(y) * desc.Width + x]; };
    int opaque = 0;
    for (WORD texel : texels) {
        // An empty texel is 0 throughout, while an inked one has its three colour nibbles full and
        // the coverage in the top nibble: 0x8FFF is white at alpha 8 of 15.
        ASSERT_TRUE(texel == 0 || (texel & 0x0FFF) == 0x0FFF) << std::hex << texel;
        opaque += (texel >> 12) == 0xF;
    }
    // An entirely blank texture would pass the loop above, so a minimum of fully opaque texels is
    // required as well.
    EXPECT_GT(opaque, 200);

    // Every printable glyph but the space has ink inside its cell.
    for (char c = 33; c <= 126; ++c) {
        const char text[2] = {c, 0};
        const std::vector<Quad> q = f.Draw(text);
        ASSERT_EQ(q.size(), 1u) << c;
        int ink = 0;
        // Texture coordinates are turned back into texel indexes, with the end excluded. Rounding
        // matters because a product such as 63.99999 would be cut to 63 and shift the cell by one.
        for (UINT y = (UINT)std::lround(q[0].v0 * desc.Height); y < (UINT)std::lround(q[0].v1 * desc.Height); ++y)
            for (UINT x = (UINT)std::lround(q[0].u0 * desc.Width); x < (UINT)std::lround(q[0].u1 * desc.Width); ++x)
                ink += at(x, y) != 0;
        EXPECT_GT(ink, 0) << "character " << c;
    }
}

TEST(GlyphFont, TexelsFollowTheLockedPitchAndLeaveThePaddingAlone) {
    Fixture plain;
    // Differs from the plain fixture in the row padding alone, so both textures should hold the
    // same texels.
    Fixture padded(12, GLYPHFONT_BOLD, 4096, true);
    ASSERT_EQ(padded.created, S_OK);
    ASSERT_NE(padded.device.padded, nullptr);
    const glyph_test::PaddedTexture& t = *padded.device.padded;
    const std::vector<WORD> expected = TexelsOf(plain.device.texture);
    ASSERT_EQ(expected.size(), size_t(t.width) * t.height);
    for (UINT y = 0; y < t.height; ++y) {
        // Read straight from the bytes, since the padded texture does not implement GetLevelDesc,
        // which TexelsOf needs. Its pitch is width * 2 + 8, so at a width of 256 row 3 starts at
        // byte 1560.
        const BYTE* row = t.bytes.data() + size_t(y) * t.pitch;
        for (UINT x = 0; x < t.width; ++x)
            ASSERT_EQ(WORD(row[2 * x] | row[2 * x + 1] << 8), expected[size_t(y) * t.width + x]) << x << "," << y;
        // The texture was filled with 0xCD when it was made, so a write past the last texel of a
        // row changes one of these bytes.
        for (UINT i = t.width * 2; i < t.pitch; ++i) ASSERT_EQ(row[i], 0xCD) << "padding of row " << y;
    }
}

TEST(GlyphFont, SmallMaximumTextureShrinksTheGlyphsButDrawsThemAtNominalSize) {
    Fixture nominal;
    Fixture shrunk(12, GLYPHFONT_BOLD, 128);
    ASSERT_EQ(shrunk.created, S_OK);
    EXPECT_EQ(DescOf(shrunk.device.texture).Width, 128u);
    const Quad big = nominal.Draw("W")[0];
    const Quad small = shrunk.Draw("W")[0];
    // The texture is 128 texels wide, so this is the width of the cell in texels. Without
    // shrinking it would equal the drawn width; the next check asks for less than three quarters
    // of it.
    const float texels = (small.u1 - small.u0) * 128;
    EXPECT_LT(texels, (small.right - small.left) * 0.75f) << "the cell in the texture is smaller than drawn";
    EXPECT_NEAR(small.right - small.left, big.right - big.left, 0.2f * (big.right - big.left));
    EXPECT_NEAR(small.bottom - small.top, big.bottom - big.top, 0.2f * (big.bottom - big.top));
}

TEST(GlyphFont, ShrunkGlyphsStandWhereGdiPutsTheNominalFont) {
    // 300 points bold: the glyphs would need more than the device's 4096
    // texels, so they are laid out from a smaller font and drawn scaled up.
    Fixture f(300);
    ASSERT_EQ(f.created, S_OK);
    ASSERT_EQ(DescOf(f.device.texture).Width, 4096u) << "fixture premise: the largest texture";
    // 300 * 96 / 72 makes this -400, the size the text should appear to have however small the
    // font in the texture is.
    const int pixelHeight = -MulDiv(300, 96, 72);
    const SIZE h = Measure("H", pixelHeight, FW_BOLD), hh = Measure("HH", pixelHeight, FW_BOLD);
    const float margin = 0.3f * Measure("x", pixelHeight, FW_BOLD).cy;  // the spacing of the nominal font
    // Drawing at the origin makes the edges plus half a pixel direct offsets from the pen. The
    // newline adds no quad, so q[2] is the H of the second line.
    const std::vector<Quad> q = f.Draw("HH\nH", 0, 0);
    ASSERT_EQ(q.size(), 3u);
    // The pen moves as GDI's does, each cell reaches one margin past the pen
    // on either side, and lines are the nominal font's height apart; the
    // shrunk font's own rounding may leave a few pixels.
    EXPECT_NEAR(q[1].left - q[0].left, (float)h.cx, 3.0f) << "the advance from H to H";
    EXPECT_NEAR(q[0].left + 0.5f, -margin, 3.0f) << "the first cell starts a margin before the pen";
    EXPECT_NEAR(q[1].right + 0.5f, hh.cx + margin, 4.0f) << "the second cell ends a margin after the pen";
    EXPECT_NEAR(q[0].bottom - q[0].top, (float)h.cy, 3.0f) << "a cell is the nominal font's height";
    EXPECT_NEAR(q[2].top - q[0].top, (float)h.cy, 3.0f) << "the next line is one nominal line lower";
}

TEST(GlyphFont, ShrinkingHasAFloorAndThenNothingIsDrawn) {
    Fixture f(12, GLYPHFONT_BOLD, 8);
    EXPECT_EQ(f.created, E_FAIL);
    // The failure comes before any attempt to create a texture, so none has to be cleaned up.
    EXPECT_EQ(f.device.texturesCreated, 0);
    // The count is taken after the failed setup, so it isolates what DrawString itself does.
    const int before = f.device.calls;
    const auto states = ReadStates(f.device.real);
    EXPECT_EQ(f.font.DrawString(0, 0, 0xFFFFFFFF, "abc", 0), E_FAIL);
    EXPECT_EQ(f.device.calls, before) << "no call made";
    EXPECT_EQ(ReadStates(f.device.real), states) << "no state touched";
}

TEST(GlyphFont, OneHundredTwentyCharactersDrawInBatchesOfFifty) {
    Fixture f;
    f.Draw(std::string(120, 'A').c_str());
    ASSERT_EQ(f.device.draws.size(), 3u);
    // 120 glyphs split into 50, 50 and 20, at two triangles a glyph.
    const UINT expected[] = {100, 100, 40};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(f.device.draws[i].type, D3DPT_TRIANGLELIST);
        // Batches start at vertex 0, so the buffer's front is filled anew for the next one instead
        // of being continued.
        EXPECT_EQ(f.device.draws[i].start, 0u);
        EXPECT_EQ(f.device.draws[i].primitives, expected[i]);
        EXPECT_EQ(f.device.draws[i].fvf, 0x144u);
        EXPECT_EQ(f.device.draws[i].stride, 28u);
    }
    EXPECT_EQ(f.device.stream, f.device.buffer);
    // The proxy's pixelShader starts out non-null and this flag starts false, so together they
    // show that the font really set a null shader.
    EXPECT_TRUE(f.device.pixelShaderSet);
    EXPECT_EQ(f.device.pixelShader, nullptr);
    D3DVERTEXBUFFER_DESC desc{};
    ASSERT_EQ(f.device.buffer->GetDesc(&desc), D3D_OK);
    // 300 vertices are one batch of 50 glyphs at six each. The 9600 bytes are more than the 300 *
    // 28 = 8400 that the stride uses.
    EXPECT_EQ(desc.Size, 300u * 32);
    EXPECT_EQ(desc.Usage, (DWORD)(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC));
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
}

TEST(GlyphFont, VerticesAreTwoClockwiseTrianglesWithTheGivenColour) {
    Fixture f;
    f.Draw("A", 10, 20);
    ASSERT_EQ(f.device.draws.size(), 1u);
    const auto& v = f.device.draws[0].vertices;
    ASSERT_EQ(v.size(), 6u);
    for (const GlyphVertex& g : v) {
        EXPECT_EQ(g.color, 0xFFFFFF00u);
        EXPECT_FLOAT_EQ(g.z, 0.9f);
        EXPECT_FLOAT_EQ(g.rhw, 1.0f);
    }
    EXPECT_FLOAT_EQ(v[1].y, 19.5f) << "top edge at y - 0.5";
    for (int t = 0; t < 2; ++t) {
        const GlyphVertex* a = &v[t * 3];
        // With y growing downwards a positive cross product means clockwise. For (0,1), (0,0),
        // (1,1) it is 0 * 0 - (-1) * 1 = 1. The text is drawn with D3DCULL_CCW, so the opposite
        // winding would make it vanish.
        const float cross = (a[1].x - a[0].x) * (a[2].y - a[0].y) - (a[1].y - a[0].y) * (a[2].x - a[0].x);
        EXPECT_GT(cross, 0) << "clockwise on a y-down screen";
    }
}

TEST(GlyphFont, SpacesNewlinesAndSkippedBytesMoveThePenAsSpecified) {
    Fixture f;
    const std::vector<Quad> ab = f.Draw("AB");
    ASSERT_EQ(ab.size(), 2u);
    const float spacing = 100 - 0.5f - ab[0].left;

    EXPECT_TRUE(f.Draw("   ").empty()) << "spaces draw nothing";
    EXPECT_TRUE(f.device.draws.empty());

    // Control bytes, DEL and bytes from 128 up are skipped without moving the pen.
    const std::vector<Quad> skipped = f.Draw(
        "A\r\t\x7f\x80\xff"
        "B");
    // The literal is split before the B because B is a hex digit and would otherwise be read as
    // part of the \xff escape.
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_FLOAT_EQ(skipped[1].left, ab[1].left);

    // A space advances by its width less the two margins.
    const std::vector<Quad> spaced = f.Draw("A B");
    ASSERT_EQ(spaced.size(), 2u);
    const float lineHeight = ab[0].bottom - ab[0].top;
    // Both strings have the same A before the B, so its advance cancels out and the difference is
    // what the space alone adds.
    const float spaceAdvance = spaced[1].left - ab[1].left;
    EXPECT_GT(spaceAdvance, 0);

    // A newline returns to the line start (x less the margin) one line lower.
    const std::vector<Quad> lines = f.Draw("AB\nA");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_FLOAT_EQ(lines[2].left, 100 - spacing - 0.5f);
    EXPECT_FLOAT_EQ(lines[2].top, lines[0].top + lineHeight);
}

TEST(GlyphFont, CentringMeasuresTheFirstLineAgainstTheViewport) {
    Fixture f;
    D3DVIEWPORT9 viewport{0, 0, 500, 300, 0.0f, 1.0f};
    ASSERT_EQ(f.device.real->SetViewport(&viewport), D3D_OK);
    const std::vector<Quad> plain = f.Draw("AB", 0, 0);
    const float spacing = -0.5f - plain[0].left;
    // Measured from a draw that is not centred, so the expected position does not depend on the
    // centring being tested.
    const float width = plain[1].right - plain[0].left - 2 * spacing;  // pen travel over "AB"
    const float lineHeight = plain[0].bottom - plain[0].top;

    // The 7 and 9 must have no effect, as both axes are centred. The second line is longer than
    // the first to show that its width is not the one measured.
    const std::vector<Quad> centred = f.Draw("AB\nAAAAAAAA", 7, 9, DRAWSTRING_CENTER_X | DRAWSTRING_CENTER_Y);
    ASSERT_EQ(centred.size(), 10u);
    EXPECT_FLOAT_EQ(centred[0].left, (500 - width) / 2 - spacing - 0.5f);
    // One line's height counts although the text has two lines: at a line height of 18 the top is
    // 141 - 0.5 = 140.5.
    EXPECT_FLOAT_EQ(centred[0].top, (300 - lineHeight) / 2 - 0.5f);
    EXPECT_FLOAT_EQ(centred[2].left, centred[0].left) << "later lines start at the same x";
}

TEST(GlyphFont, CallerStatesComeBackAfterDrawing) {
    Fixture f;
    ObservedDevice& d = f.device;
    IDirect3DTexture9* callerTexture = nullptr;
    ASSERT_EQ(d.real->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &callerTexture, nullptr), D3D_OK);
    // These values differ from the ones the text needs, so a state the font failed to set or to
    // give back shows. The two filters match neither the point nor the linear mode tried below.
    d.real->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d.real->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d.real->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d.real->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d.real->SetRenderState(D3DRS_ZENABLE, TRUE);
    d.real->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    d.real->SetTexture(0, callerTexture);
    d.real->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
    d.real->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_NONE);
    const auto before = ReadStates(d.real);

    for (DWORD flags : {0u, (DWORD)DRAWSTRING_FILTERED}) {
        SCOPED_TRACE(flags);
        f.Draw("Hi", 0, 0, flags);
        ASSERT_EQ(d.draws.size(), 1u);
        // The proxy took these states just before passing the draw on; by the time DrawString
        // returns, the caller's values are back.
        const auto& during = d.draws[0].states;
        auto at = [&](const glyph_test::StateKey& k) { return during.at(k); };
        EXPECT_EQ(at(Rs(D3DRS_ALPHABLENDENABLE)), (uintptr_t)TRUE);
        EXPECT_EQ(at(Rs(D3DRS_ALPHATESTENABLE)), (uintptr_t)TRUE);
        EXPECT_EQ(at(Rs(D3DRS_ALPHAREF)), 8u);
        EXPECT_EQ(at(Rs(D3DRS_CULLMODE)), (uintptr_t)D3DCULL_CCW);
        EXPECT_EQ(at(Rs(D3DRS_ZENABLE)), (uintptr_t)FALSE);
        EXPECT_EQ(at(Rs(D3DRS_STENCILENABLE)), (uintptr_t)FALSE);
        EXPECT_EQ(at(Tex(0)), reinterpret_cast<uintptr_t>(d.texture));
        const uintptr_t filter = flags ? D3DTEXF_LINEAR : D3DTEXF_POINT;
        EXPECT_EQ(at(Samp(0, D3DSAMP_MINFILTER)), filter);
        EXPECT_EQ(at(Samp(0, D3DSAMP_MAGFILTER)), filter);
        const auto after = ReadStates(d.real);
        for (const auto& [key, value] : before) EXPECT_EQ(after.at(key), value) << "state restored";
    }
    // The texture is unbound and released before the fixture checks that nothing is still held on
    // the device.
    d.real->SetTexture(0, nullptr);
    callerTexture->Release();
}

TEST(GlyphFont, RecordingTheStateBlocksLeavesTheDeviceAsItWas) {
    Fixture f;
    ASSERT_EQ(f.restored, S_OK);
    // Setters called between BeginStateBlock and EndStateBlock are recorded, not applied, so
    // creating and restoring the font should leave no state changed.
    EXPECT_EQ(ReadStates(f.device.real), f.initial);
}

TEST(GlyphFont, DepthTestFlagKeepsDepthOnForText) {
    Fixture f(12, GLYPHFONT_BOLD | GLYPHFONT_DEPTHTEST);
    f.Draw("A");
    ASSERT_EQ(f.device.draws.size(), 1u);
    // Without the flag the same state is FALSE during the draw, as the caller-state test checks.
    EXPECT_EQ(f.device.draws[0].states.at(Rs(D3DRS_ZENABLE)), (uintptr_t)TRUE);
}

TEST(GlyphFont, DrawingNeedsEveryDeviceObject) {
    {
        CGlyphFont bare("Arial", 12, 0);
        EXPECT_EQ(bare.DrawString(0, 0, 0, "A", 0), E_FAIL) << "no device";
    }
    Fixture f;
    ASSERT_EQ(f.restored, S_OK);
    // The texture stays, so this shows that having it alone is not enough to draw.
    f.font.ReleaseVolatileResources();
    int before = f.device.calls;
    EXPECT_EQ(f.font.DrawString(0, 0, 0, "A", 0), E_FAIL) << "no vertex buffer or state blocks";
    EXPECT_EQ(f.device.calls, before);

    f.device.failVertexBuffer = true;
    // The buffer's own error code is passed on, and the font must refuse to draw after it as it
    // did before the attempt.
    EXPECT_EQ(f.font.RestoreDeviceResources(), E_OUTOFMEMORY);
    before = f.device.calls;
    EXPECT_EQ(f.font.DrawString(0, 0, 0, "A", 0), E_FAIL);
    EXPECT_EQ(f.device.calls, before);

    // Restored again, a failing Lock draws nothing but still gives the states back.
    f.device.failVertexBuffer = false;
    ASSERT_EQ(f.font.RestoreDeviceResources(), S_OK);
    // Differs from the culling used for text, so the check at the end can tell restored from left
    // over.
    f.device.real->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Set after the restore, because that creates a new buffer and the proxy's pointer then refers
    // to it.
    f.device.buffer->failLocks = true;
    f.device.draws.clear();
    EXPECT_TRUE(FAILED(f.font.DrawString(0, 0, 0, "AB", 0)));
    EXPECT_TRUE(f.device.draws.empty());
    DWORD cull = 0;
    f.device.real->GetRenderState(D3DRS_CULLMODE, &cull);
    EXPECT_EQ(cull, (DWORD)D3DCULL_NONE);
}

}  // namespace
