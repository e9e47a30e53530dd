// Clears of every target format: the stored bits, the rectangles, the
// viewport limit, and that depth and stencil clear independently.
#include "test_support.h"

#include <gtest/gtest.h>

using namespace pipeline_test;

namespace {

D3DVIEWPORT9 FullViewport(UINT w, UINT h) { return {0, 0, w, h, 0.0f, 1.0f}; }

}  // namespace

// Clears a 70 × 3 surface once per case and compares every pixel's raw bits, so unused and packed
// bits count too.
TEST(Clear, StoresEachFormatsBits) {
    struct Case {
        D3DFORMAT format;
        DWORD flags;
        D3DCOLOR color;
        float z;
        DWORD stencil;
        uint32_t expected;
    };
    // X8 stores its unused byte as FF. In R5G6B5 full red and blue give 31 << 11 | 31 = 0xF81F. A
    // D16 depth of 0.5 is 32767.5, rounded up to 0x8000. The 24-bit formats keep depth in the
    // upper bits: D24X8 leaves the low byte 0, while D24S8 holds the stencil there, cut to eight
    // bits, so 0x1FF becomes 0xFF.
    const Case cases[] = {
        {D3DFMT_X8R8G8B8, D3DCLEAR_TARGET, 0x12345678, 0, 0, 0xFF345678},
        {D3DFMT_A8R8G8B8, D3DCLEAR_TARGET, 0x12345678, 0, 0, 0x12345678},
        {D3DFMT_R5G6B5, D3DCLEAR_TARGET, 0xFFFF00FF, 0, 0, 0xF81F},
        {D3DFMT_D16, D3DCLEAR_ZBUFFER, 0, 1.0f, 0, 0xFFFF},
        {D3DFMT_D16, D3DCLEAR_ZBUFFER, 0, 0.5f, 0, 0x8000},
        {D3DFMT_D24X8, D3DCLEAR_ZBUFFER, 0, 1.0f, 0, 0xFFFFFF00},
        {D3DFMT_D24S8, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0x1FF, 0xFFFFFFFF},
        {D3DFMT_D24S8, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 0.0f, 3, 0x00000003},
        {D3DFMT_D32, D3DCLEAR_ZBUFFER, 0, 1.0f, 0, 0xFFFFFFFF},
        {D3DFMT_D32, D3DCLEAR_ZBUFFER, 0, 0.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " flags " << c.flags);
        bool isColor = c.flags & D3DCLEAR_TARGET;
        auto s = MakeSurface(c.format, 70, 3, 0xAB);
        Pipeline p(1);
        // The surface is bound either as colour or as depth target, never both, and the other slot
        // stays null.
        p.SetTargets(isColor ? s : nullptr, isColor ? nullptr : s);
        p.Clear({}, c.flags, c.color, c.z, c.stencil, FullViewport(70, 3), nullptr);
        p.Flush();
        for (UINT y = 0; y < 3; ++y)
            for (UINT x = 0; x < 70; ++x) ASSERT_EQ(Read(*s, x, y), c.expected) << x << "," << y;
    }
}

TEST(Clear, DepthAndStencilPartsClearIndependently) {
    auto ds = MakeSurface(D3DFMT_D24S8, 4, 4, 0xAB);
    Pipeline p(1);
    p.SetTargets(nullptr, ds);
    p.Clear({}, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 7, FullViewport(4, 4), nullptr);
    // Passes depth 0.0 without the depth flag: the stencil goes from 7 to 9 while the depth bits
    // must stay FFFFFF.
    p.Clear({}, D3DCLEAR_STENCIL, 0, 0.0f, 9, FullViewport(4, 4), nullptr);
    p.Flush();
    EXPECT_EQ(Read(*ds, 1, 1), 0xFFFFFF09u);
    // The reverse: depth drops to 0, and the stencil argument of 0 must not replace the stored 9.
    p.Clear({}, D3DCLEAR_ZBUFFER, 0, 0.0f, 0, FullViewport(4, 4), nullptr);
    p.Flush();
    EXPECT_EQ(Read(*ds, 1, 1), 0x00000009u);
}

TEST(Clear, RectanglesViewportAndScissorLimitTheArea) {
    auto s = MakeSurface(D3DFMT_X8R8G8B8, 200, 100, 0xAB);
    Pipeline p(4);
    p.SetTargets(s, nullptr);
    p.Clear({}, D3DCLEAR_TARGET, 0, 0, 0, FullViewport(200, 100), nullptr);
    const D3DRECT rects[] = {{10, 10, 20, 20}, {150, 50, 400, 400}};
    // Covers columns 5 to 184 and rows 5 to 94, so it cuts the second rectangle, which also runs
    // past the surface, to 35 × 45 pixels.
    D3DVIEWPORT9 vp{5, 5, 180, 90, 0, 1};
    p.Clear(rects, D3DCLEAR_TARGET, 0x00FF0000, 0, 0, vp, nullptr);
    RECT scissor{0, 0, 100, 100};
    // Drawn last, this blue square covers the first red rectangle completely, which is why the red
    // count below leaves that one out.
    p.Clear({}, D3DCLEAR_TARGET, 0x000000FF, 0, 0, FullViewport(200, 100), &scissor);
    p.Flush();
    int red = 0, blue = 0, black = 0;
    for (UINT y = 0; y < 100; ++y)
        for (UINT x = 0; x < 200; ++x) {
            uint32_t v = Read(*s, x, y);
            red += v == 0xFFFF0000;
            blue += v == 0xFF0000FF;
            black += v == 0xFF000000;
        }
    EXPECT_EQ(blue, 100 * 100);
    EXPECT_EQ(red, (185 - 150) * (95 - 50));  // the second rectangle inside the viewport
    // 20000 - 10000 - 1575 = 8425 pixels keep the first clear's black; the sum also proves that no
    // pixel holds a fourth value.
    EXPECT_EQ(black, 200 * 100 - blue - red);
}
