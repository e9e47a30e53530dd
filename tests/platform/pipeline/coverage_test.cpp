// Fill rule and coverage: pixel centres at integer coordinates, top-left
// rule, shared edges and fans covering each pixel once, and culling on the
// screen winding (clockwise is front).
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pipeline_test;

namespace {

RhwVertex V(float x, float y, D3DCOLOR c = 0xFFFFFFFF) { return {x, y, 0.5f, 1.0f, c}; }

int CountNonZero(const std::vector<uint32_t>& v) {
    int n = 0;
    for (uint32_t s : v) n += s != 0;
    return n;
}

}  // namespace

TEST(Coverage, RectangleAndItsTwoTrianglesFollowTheTopLeftRule) {
    Target t(8, 8);
    t.CountInStencil();
    // (0,0),(5,0),(5,5) owns the diagonal; (0,5),(0,0),(5,5) does not.
    t.Rhw(D3DPT_TRIANGLELIST, 1, {V(0, 0), V(5, 0), V(5, 5)});
    EXPECT_EQ(CountNonZero(t.Stencils()), 15);
    t.Rhw(D3DPT_TRIANGLELIST, 1, {V(0, 5), V(0, 0), V(5, 5)});
    auto s = t.Stencils();
    EXPECT_EQ(CountNonZero(s), 25);
    for (UINT y = 0; y < 8; ++y)
        for (UINT x = 0; x < 8; ++x) EXPECT_EQ(s[y * 8 + x], (x < 5 && y < 5) ? 1u : 0u) << x << "," << y;
}

TEST(Coverage, FullTargetQuadCoversEveryPixelOnce) {
    // Sizes that are not multiples of the tile size.
    for (UINT w : {1u, 67u, 130u}) {
        UINT h = w == 1 ? 1 : w - 22;
        Target t(w, h);
        t.CountInStencil();
        float W = float(w), H = float(h);
        t.Rhw(D3DPT_TRIANGLESTRIP, 2, {V(0, H), V(0, 0), V(W, H), V(W, 0)});
        for (uint32_t s : t.Stencils()) ASSERT_EQ(s, 1u) << w;
    }
}

TEST(Coverage, SharedEdgesAndFansCoverEachPixelOnce) {
    Target t(64, 64);
    t.CountInStencil();
    // A fan of 37 thin slices around a centre that is not on a pixel centre,
    // inside a square whose corners lie on sub-pixel positions.
    const float cx = 31.3f, cy = 30.7f;
    std::vector<RhwVertex> fan{V(cx, cy)};
    const int slices = 37;
    for (int i = 0; i <= slices; ++i) {
        double a = 2 * M_PI * i / slices;
        fan.push_back(V(float(cx + 25 * std::cos(a)), float(cy - 25 * std::sin(a))));
    }
    t.Rhw(D3DPT_TRIANGLEFAN, slices, fan);
    auto s = t.Stencils();
    int inside = 0;
    for (uint32_t v : s) {
        ASSERT_LE(v, 1u);
        inside += v;
    }
    EXPECT_NEAR(inside, M_PI * 25 * 25, 80);
    // A grid of triangles with odd sub-pixel vertex positions.
    Target g(40, 40);
    g.CountInStencil();
    std::vector<RhwVertex> tris;
    auto P = [](int i, int j) { return V(0.37f + 4.13f * i + 0.11f * j, 0.71f + 3.97f * j + 0.07f * i); };
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            tris.insert(tris.end(), {P(i, j), P(i + 1, j), P(i + 1, j + 1)});
            tris.insert(tris.end(), {P(i, j), P(i + 1, j + 1), P(i, j + 1)});
        }
    g.Rhw(D3DPT_TRIANGLELIST, UINT(tris.size() / 3), tris);
    auto gs = g.Stencils();
    for (UINT y = 0; y < 40; ++y)
        for (UINT x = 0; x < 40; ++x) {
            bool interior = x >= 2 && x <= 32 && y >= 2 && y <= 31;
            if (interior)
                ASSERT_EQ(gs[y * 40 + x], 1u) << x << "," << y;
            else
                ASSERT_LE(gs[y * 40 + x], 1u) << x << "," << y;
        }
}

TEST(Coverage, CullModesDecideOnScreenWinding) {
    struct Case {
        DWORD cull;
        bool drawsClockwise, drawsCounterClockwise;
    };
    const Case cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_CW, false, true}, {D3DCULL_CCW, true, false}};
    for (const Case& c : cases) {
        Target t(8, 8);
        t.CountInStencil();
        t.state->renderState[D3DRS_CULLMODE] = c.cull;
        t.Rhw(D3DPT_TRIANGLELIST, 1, {V(0, 0), V(4, 0), V(0, 4)});  // clockwise on screen (y down)
        t.Rhw(D3DPT_TRIANGLELIST, 1, {V(4, 4), V(4, 8), V(8, 4)});  // counter-clockwise
        EXPECT_EQ(t.Stencil(0, 0), c.drawsClockwise ? 1u : 0u) << c.cull;
        EXPECT_EQ(t.Stencil(5, 5), c.drawsCounterClockwise ? 1u : 0u) << c.cull;
    }
}

TEST(Coverage, StripAlternatesWindingAndFlatShadingUsesTheFirstVertex) {
    Target t(16, 8);
    t.state->renderState[D3DRS_SHADEMODE] = D3DSHADE_FLAT;
    t.state->renderState[D3DRS_ZENABLE] = FALSE;
    // Two clockwise triangles of a strip; each takes the colour of its first vertex.
    t.Rhw(D3DPT_TRIANGLESTRIP, 2,
          {V(0, 8, 0xFFFF0000), V(0, 0, 0xFF00FF00), V(16, 8, 0xFF0000FF), V(16, 0, 0xFFFFFFFF)});
    EXPECT_EQ(t.Color(1, 6), 0xFFFF0000u);
    EXPECT_EQ(t.Color(14, 1), 0xFF00FF00u);
}

TEST(Coverage, GouraudShadingInterpolatesAtPixelCentres) {
    Target t(4, 1);
    t.state->renderState[D3DRS_ZENABLE] = FALSE;
    // Blue ramps from 0 at x = 0 to 255 at x = 3 (pixel centres at integers).
    t.Rhw(D3DPT_TRIANGLESTRIP, 2,
          {V(0, 1, 0xFF000000), V(0, -1, 0xFF000000), V(3, 1, 0xFF0000FF), V(3, -1, 0xFF0000FF)});
    t.Rhw(D3DPT_TRIANGLELIST, 1, {V(3, -1, 0xFF0000FF), V(4, -1, 0xFF0000FF), V(3, 1, 0xFF0000FF)});
    EXPECT_EQ(t.Color(0, 0), 0xFF000000u);
    EXPECT_EQ(t.Color(1, 0), 0xFF000055u);
    EXPECT_EQ(t.Color(2, 0), 0xFF0000AAu);
}

TEST(Coverage, LinesAndPointsLightOnePixelPerStep) {
    Target t(16, 16);
    t.CountInStencil();
    t.Rhw(D3DPT_LINELIST, 1, {V(2, 3), V(12, 7)});
    auto s = t.Stencils();
    EXPECT_EQ(CountNonZero(s), 10);
    for (UINT x = 2; x < 12; ++x) {
        int inColumn = 0;
        for (UINT y = 0; y < 16; ++y) inColumn += s[y * 16 + x];
        EXPECT_EQ(inColumn, 1) << x;
    }
    Target p(8, 8);
    p.CountInStencil();
    p.Rhw(D3DPT_POINTLIST, 2, {V(2, 2), V(5.5f, 5.5f)});
    EXPECT_EQ(CountNonZero(p.Stencils()), 2);
    EXPECT_EQ(p.Stencil(2, 2), 1u);
    EXPECT_EQ(p.Stencil(5, 5), 1u);
}

TEST(Coverage, WireframeDrawsOnlyTheEdges) {
    Target t(16, 16);
    t.CountInStencil();
    t.state->renderState[D3DRS_FILLMODE] = D3DFILL_WIREFRAME;
    t.Rhw(D3DPT_TRIANGLELIST, 1, {V(1, 1), V(14, 1), V(1, 14)});
    EXPECT_EQ(t.Stencil(4, 4), 0u);
    EXPECT_EQ(t.Stencil(5, 1), 1u);
    EXPECT_EQ(t.Stencil(1, 5), 1u);
}
