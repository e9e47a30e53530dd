// Points as Direct3D 9 draws them: a square of the point size around the
// vertex (clamped to POINTSIZE_MAX and the caps' largest), scaled by the eye
// distance with POINTSCALEENABLE, and with POINTSPRITEENABLE texture
// coordinates from (0, 0) at the top-left corner to (1, 1) at the
// bottom-right. The squares and colours are Direct3D 9's for the same points.
#include "adapter.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <array>

using namespace pipeline_test;

namespace {

// First and last covered column and row of a 64 x 64 target.
std::array<int, 4> Square(Target& t) {
    // The limits start inverted, so a target on which nothing was drawn returns {99, -1, 99, -1},
    // which equals none of the expected squares.
    std::array<int, 4> e{99, -1, 99, -1};
    // Coverage is read from the stencil, so the caller must have called CountInStencil before
    // drawing; colour plays no part.
    const std::vector<uint32_t> st = t.Stencils();
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (st[size_t(y) * 64 + x])
                e = {std::min(e[0], x), std::max(e[1], x), std::min(e[2], y), std::max(e[3], y)};
    return e;
}

TEST(Points, SizeScaleAndTheirLimits) {
    EXPECT_EQ(DeviceCapsOf(0, D3DDEVTYPE_HAL).MaxPointSize, 64.0f);
    // For a pre-transformed point x and y are pixels; otherwise they go through the transforms,
    // and (0, 0) lands on pixel 32. A point covers the pixels from centre - size / 2 up to but
    // excluding centre + size / 2: size 7 at 32 spans 28.5 to 35.5, hence 29 to 35. Scaling gives
    // 64 * size / sqrt(A + B * d + C * d²), so 0.25 with C = 1 and d = 0.5 becomes 16 / 0.5 = 32
    // pixels, 16 to 47.
    struct Case {
        const char* what;
        bool transformed;
        float x, y, size, maxSize;
        bool scale;
        float a, b, c;
        std::array<int, 4> expected;
    } cases[] = {
        {"size 1", false, 32, 32, 1, 64, false, 1, 0, 0, {32, 32, 32, 32}},
        {"size 4", false, 32, 32, 4, 64, false, 1, 0, 0, {30, 33, 30, 33}},
        {"size 7", false, 32, 32, 7, 64, false, 1, 0, 0, {29, 35, 29, 35}},
        {"size 4 between pixels", false, 32.5f, 32.5f, 4, 64, false, 1, 0, 0, {31, 34, 31, 34}},
        {"size 100 takes the largest", false, 32, 32, 100, 64, false, 1, 0, 0, {0, 63, 0, 63}},
        {"transformed, size 6", true, 0, 0, 6, 64, false, 1, 0, 0, {29, 34, 29, 34}},
        {"POINTSIZE_MAX 3", true, 0, 0, 6, 3, false, 1, 0, 0, {31, 33, 31, 33}},
        {"scaled by the viewport height", true, 0, 0, 0.25f, 64, true, 1, 0, 0, {24, 39, 24, 39}},
        {"scaled by 1/sqrt(A)", true, 0, 0, 0.25f, 64, true, 4, 0, 0, {28, 35, 28, 35}},
        {"scaled by the eye distance 0.5", true, 0, 0, 0.25f, 64, true, 0, 0, 1, {16, 47, 16, 47}},
    };
    for (const Case& c : cases) {
        Target t(64, 64);
        t.CountInStencil();
        DWORD* rs = t.state->renderState;
        // The float settings are stored as bit patterns because render states are DWORDs, while
        // the scale switch is a plain 0 or 1.
        rs[D3DRS_POINTSIZE] = Bits(c.size);
        rs[D3DRS_POINTSIZE_MAX] = Bits(c.maxSize);
        rs[D3DRS_POINTSCALEENABLE] = c.scale;
        rs[D3DRS_POINTSCALE_A] = Bits(c.a);
        rs[D3DRS_POINTSCALE_B] = Bits(c.b);
        rs[D3DRS_POINTSCALE_C] = Bits(c.c);
        if (c.transformed)
            DrawUp(t.pipeline, *t.state, kXyzFvf, D3DPT_POINTLIST, 1, std::vector<XyzVertex>{{c.x, c.y, 0.5f, ~0u}});
        else
            t.Rhw(D3DPT_POINTLIST, 1, {{c.x, c.y, 0.5f, 1, ~0u}});
        EXPECT_EQ(Square(t), c.expected) << c.what;
    }
}

TEST(Points, ASpriteSpansTheWholeTexture) {
    auto texture = std::make_shared<TextureStorage>();
    texture->format = D3DFMT_A8R8G8B8;
    auto level = MakeSurface(D3DFMT_A8R8G8B8, 2, 2);
    const uint32_t texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    // Each row holds two texels of 4 bytes. Copying through Row() avoids relying on how the rows
    // are spaced in memory.
    std::memcpy(level->Row(0), texels, 8);
    std::memcpy(level->Row(1), texels + 2, 8);
    texture->levels.push_back(level);
    for (bool sprite : {true, false}) {
        Target t(64, 64);
        DWORD* rs = t.state->renderState;
        rs[D3DRS_ZENABLE] = FALSE;
        // Size 8 around 32 covers pixels 28 to 35, so the samples at 29 and 34 lie inside opposite
        // halves of the square, with u at 0.125 and 0.75 for a sprite.
        rs[D3DRS_POINTSIZE] = Bits(8);
        rs[D3DRS_POINTSPRITEENABLE] = sprite;
        t.state->textures[0] = texture;
        t.state->stageState[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
        // The vertex's own coordinates of 0.9 select the last texel. Without sprites the whole
        // square shows that texel, and with sprites they must be replaced by the generated ones.
        const std::vector<TexVertex> point = {{32, 32, 0.5f, 1, ~0u, 0.9f, 0.9f}};
        DrawUp(t.pipeline, *t.state, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, D3DPT_POINTLIST, 1, point);
        // Read in the same order as the texels, row by row from the top-left, so that corner i
        // matches texel i.
        const uint32_t corners[4] = {t.Color(29, 29), t.Color(34, 29), t.Color(29, 34), t.Color(34, 34)};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(corners[i], sprite ? texels[i] : texels[3]) << (sprite ? "sprite" : "point") << " corner " << i;
    }
}

}  // namespace
