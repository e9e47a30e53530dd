// The glyph-texture text renderer against a state-keeping stand-in device:
// the GDI font it builds, the glyph layout and texture size, the texture's
// texels, the batches and vertices of DrawString, and the states it leaves.
#include "state_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using glyph_test::Rs;
using glyph_test::Samp;
using glyph_test::StateDevice;
using glyph_test::Tex;

// What GDI measures for a string in the font the renderer should build.
SIZE Measure(const char* text, int pixelHeight, int weight) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontA(pixelHeight, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, text, (int)strlen(text), &size);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return size;
}

struct Quad {
    float left, top, right, bottom;  // screen positions (with the half-pixel offset)
    float u0, v0, u1, v1;
};

std::vector<Quad> QuadsOf(const StateDevice& d) {
    std::vector<Quad> quads;
    for (const auto& draw : d.draws)
        for (size_t i = 0; i + 6 <= draw.vertices.size(); i += 6) {
            const GlyphVertex* v = &draw.vertices[i];
            // Vertex 1 is the top-left corner, vertex 2 the bottom-right.
            quads.push_back({v[1].x, v[1].y, v[2].x, v[2].y, v[1].u, v[1].v, v[2].u, v[2].v});
        }
    return quads;
}

// A font with its device objects created and restored on a stand-in device.
struct Fixture {
    StateDevice device;
    CGlyphFont font;
    HRESULT created, restored;

    explicit Fixture(DWORD points = 12, DWORD flags = GLYPHFONT_BOLD, UINT maxTexture = 4096)
        : font("Arial", points, flags) {
        device.caps.MaxTextureWidth = device.caps.MaxTextureHeight = maxTexture;
        created = font.CreateDeviceResources(&device);
        restored = SUCCEEDED(created) ? font.RestoreDeviceResources() : created;
    }
    ~Fixture() {
        font.ReleaseVolatileResources();
        font.DestroyDeviceResources();
    }
    std::vector<Quad> Draw(const char* text, float x = 100, float y = 50, DWORD flags = 0) {
        device.draws.clear();
        EXPECT_EQ(font.DrawString(x, y, 0xFFFFFF00, text, flags), S_OK);
        return QuadsOf(device);
    }
};

TEST(GlyphFont, ArialTwelvePointBoldIsTheSixteenPixelBoldGdiFont) {
    // At 96 dpi, 12 points is -16 pixels; bold advances differ from normal ones.
    const char* text = "abcdefghijklmnopqrstuvwxyz";
    const SIZE bold = Measure(text, -16, FW_BOLD);
    const SIZE normal = Measure(text, -16, FW_NORMAL);
    ASSERT_NE(bold.cx, normal.cx);
    Fixture f;
    ASSERT_EQ(f.created, S_OK);
    const std::vector<Quad> q = f.Draw(text);
    ASSERT_EQ(q.size(), 26u);
    const float spacing = 100 - 0.5f - q[0].left;
    EXPECT_FLOAT_EQ(q[25].right - q[0].left - 2 * spacing, (float)bold.cx) << "the pen travels the GDI advances";
    EXPECT_FLOAT_EQ(q[0].bottom - q[0].top, (float)bold.cy);
}

TEST(GlyphFont, SpacingIsThreeTenthsOfTheXHeightRoundedUpInSinglePrecision) {
    struct Case {
        DWORD points;
        LONG height;    // what GDI measures for "x" at points * 96 / 72 pixels
        float spacing;  // ceil(height * 0.3f)
    };
    const Case cases[] = {{7, 10, 4}, {12, 18, 6}, {20, 30, 10}, {15, 22, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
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
    for (const Case& c : {Case{7, 128}, Case{8, 256}, Case{20, 512}, Case{40, 1024}}) {
        SCOPED_TRACE(c.points);
        Fixture f(c.points);
        ASSERT_EQ(f.created, S_OK);
        ASSERT_NE(f.device.texture, nullptr);
        EXPECT_EQ(f.device.texture->width, c.size);
        EXPECT_EQ(f.device.texture->height, c.size);
        EXPECT_EQ(f.device.texture->format, D3DFMT_A4R4G4B4);
        EXPECT_EQ(f.device.texture->pool, D3DPOOL_MANAGED);
    }
}

TEST(GlyphFont, TexelsAreWhiteWithTheCoverageAsFourBitAlpha) {
    Fixture f;
    ASSERT_EQ(f.created, S_OK);
    const auto* t = f.device.texture;
    int opaque = 0;
    for (UINT y = 0; y < t->height; ++y)
        for (UINT x = 0; x < t->width; ++x) {
            const WORD texel = t->At(x, y);
            ASSERT_TRUE(texel == 0 || (texel & 0x0FFF) == 0x0FFF) << std::hex << texel;
            opaque += (texel >> 12) == 0xF;
        }
    EXPECT_GT(opaque, 200);
    EXPECT_EQ(t->bytes[t->width * 2], 0xCD) << "the pitch padding is left alone";

    // Every printable glyph but the space has ink inside its cell.
    for (char c = 33; c <= 126; ++c) {
        const char text[2] = {c, 0};
        const std::vector<Quad> q = f.Draw(text);
        ASSERT_EQ(q.size(), 1u) << c;
        int ink = 0;
        for (UINT y = (UINT)std::lround(q[0].v0 * t->height); y < (UINT)std::lround(q[0].v1 * t->height); ++y)
            for (UINT x = (UINT)std::lround(q[0].u0 * t->width); x < (UINT)std::lround(q[0].u1 * t->width); ++x)
                ink += t->At(x, y) != 0;
        EXPECT_GT(ink, 0) << "character " << c;
    }
}

TEST(GlyphFont, SmallMaximumTextureShrinksTheGlyphsButDrawsThemAtNominalSize) {
    Fixture nominal;
    Fixture shrunk(12, GLYPHFONT_BOLD, 128);
    ASSERT_EQ(shrunk.created, S_OK);
    EXPECT_EQ(shrunk.device.texture->width, 128u);
    const Quad big = nominal.Draw("W")[0];
    const Quad small = shrunk.Draw("W")[0];
    const float texels = (small.u1 - small.u0) * 128;
    EXPECT_LT(texels, (small.right - small.left) * 0.75f) << "the cell in the texture is smaller than drawn";
    EXPECT_NEAR(small.right - small.left, big.right - big.left, 0.2f * (big.right - big.left));
    EXPECT_NEAR(small.bottom - small.top, big.bottom - big.top, 0.2f * (big.bottom - big.top));
}

TEST(GlyphFont, ShrinkingHasAFloorAndThenNothingIsDrawn) {
    Fixture f(12, GLYPHFONT_BOLD, 8);
    EXPECT_EQ(f.created, E_FAIL);
    EXPECT_EQ(f.device.texturesCreated, 0);
    const int before = f.device.calls;
    EXPECT_EQ(f.font.DrawString(0, 0, 0xFFFFFFFF, "abc", 0), E_FAIL);
    EXPECT_EQ(f.device.calls, before) << "no state touched";
}

TEST(GlyphFont, OneHundredTwentyCharactersDrawInBatchesOfFifty) {
    Fixture f;
    f.Draw(std::string(120, 'A').c_str());
    ASSERT_EQ(f.device.draws.size(), 3u);
    const UINT expected[] = {100, 100, 40};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(f.device.draws[i].type, D3DPT_TRIANGLELIST);
        EXPECT_EQ(f.device.draws[i].start, 0u);
        EXPECT_EQ(f.device.draws[i].primitives, expected[i]);
        EXPECT_EQ(f.device.draws[i].fvf, 0x144u);
        EXPECT_EQ(f.device.draws[i].stride, 28u);
    }
    EXPECT_EQ(f.device.stream, f.device.buffer);
    EXPECT_TRUE(f.device.pixelShaderSet);
    EXPECT_EQ(f.device.pixelShader, nullptr);
    EXPECT_EQ(f.device.buffer->desc.Size, 300u * 32);
    EXPECT_EQ(f.device.buffer->desc.Usage, (DWORD)(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC));
    EXPECT_EQ(f.device.buffer->desc.Pool, D3DPOOL_DEFAULT);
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
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_FLOAT_EQ(skipped[1].left, ab[1].left);

    // A space advances by its width less the two margins.
    const std::vector<Quad> spaced = f.Draw("A B");
    ASSERT_EQ(spaced.size(), 2u);
    const float lineHeight = ab[0].bottom - ab[0].top;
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
    f.device.viewport.Width = 500;
    f.device.viewport.Height = 300;
    const std::vector<Quad> plain = f.Draw("AB", 0, 0);
    const float spacing = -0.5f - plain[0].left;
    const float width = plain[1].right - plain[0].left - 2 * spacing;  // pen travel over "AB"
    const float lineHeight = plain[0].bottom - plain[0].top;

    const std::vector<Quad> centred = f.Draw("AB\nAAAAAAAA", 7, 9, DRAWSTRING_CENTER_X | DRAWSTRING_CENTER_Y);
    ASSERT_EQ(centred.size(), 10u);
    EXPECT_FLOAT_EQ(centred[0].left, (500 - width) / 2 - spacing - 0.5f);
    EXPECT_FLOAT_EQ(centred[0].top, (300 - lineHeight) / 2 - 0.5f);
    EXPECT_FLOAT_EQ(centred[2].left, centred[0].left) << "later lines start at the same x";
}

TEST(GlyphFont, CallerStatesComeBackAfterDrawing) {
    Fixture f;
    auto* callerTexture = reinterpret_cast<IDirect3DBaseTexture9*>(0x1234);
    StateDevice& d = f.device;
    d.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d.SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d.SetRenderState(D3DRS_ZENABLE, TRUE);
    d.SetRenderState(D3DRS_STENCILENABLE, TRUE);
    d.SetTexture(0, callerTexture);
    d.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
    d.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_NONE);
    const auto before = d.states;

    for (DWORD flags : {0u, (DWORD)DRAWSTRING_FILTERED}) {
        SCOPED_TRACE(flags);
        f.Draw("Hi", 0, 0, flags);
        ASSERT_EQ(d.draws.size(), 1u);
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
        for (const auto& [key, value] : before) EXPECT_EQ(d.State(key), value) << "state restored";
    }
}

TEST(GlyphFont, DepthTestFlagKeepsDepthOnForText) {
    Fixture f(12, GLYPHFONT_BOLD | GLYPHFONT_DEPTHTEST);
    f.Draw("A");
    ASSERT_EQ(f.device.draws.size(), 1u);
    EXPECT_EQ(f.device.draws[0].states.at(Rs(D3DRS_ZENABLE)), (uintptr_t)TRUE);
}

TEST(GlyphFont, DrawingNeedsEveryDeviceObject) {
    {
        CGlyphFont bare("Arial", 12, 0);
        EXPECT_EQ(bare.DrawString(0, 0, 0, "A", 0), E_FAIL) << "no device";
    }
    Fixture f;
    ASSERT_EQ(f.restored, S_OK);
    f.font.ReleaseVolatileResources();
    int before = f.device.calls;
    EXPECT_EQ(f.font.DrawString(0, 0, 0, "A", 0), E_FAIL) << "no vertex buffer or state blocks";
    EXPECT_EQ(f.device.calls, before);

    f.device.failVertexBuffer = true;
    EXPECT_EQ(f.font.RestoreDeviceResources(), E_OUTOFMEMORY);
    before = f.device.calls;
    EXPECT_EQ(f.font.DrawString(0, 0, 0, "A", 0), E_FAIL);
    EXPECT_EQ(f.device.calls, before);

    // Restored again, a failing Lock draws nothing but still gives the states back.
    f.device.failVertexBuffer = false;
    ASSERT_EQ(f.font.RestoreDeviceResources(), S_OK);
    f.device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    f.device.buffer->failLocks = true;
    f.device.draws.clear();
    EXPECT_TRUE(FAILED(f.font.DrawString(0, 0, 0, "AB", 0)));
    EXPECT_TRUE(f.device.draws.empty());
    EXPECT_EQ(f.device.State(Rs(D3DRS_CULLMODE)), (uintptr_t)D3DCULL_NONE);
}

}  // namespace
