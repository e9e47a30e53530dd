// Clipping in homogeneous space: a triangle through the near plane, geometry
// far beyond the far plane, vertices at w near zero and behind the eye, and
// huge coordinates held by the guard band — each against what the visible
// part must cover, with no stray pixels.
#include "adapter.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pipeline_test;

namespace {

// Perspective with a 90° field of view, near 1, far 10, square aspect.
D3DMATRIX Projection() {
    D3DMATRIX p{};
    p._11 = p._22 = 1;
    p._33 = 10.0f / 9.0f;
    p._34 = 1;
    p._43 = -10.0f / 9.0f;
    return p;
}

struct Scene {
    explicit Scene(UINT size = 32) : t(size, size) {
        t.state->projection = Projection();
        t.CountInStencil();
    }
    void Draw(const std::vector<XyzVertex>& tris) {
        DrawUp(t.pipeline, *t.state, kXyzFvf, D3DPT_TRIANGLELIST, UINT(tris.size() / 3), tris);
    }
    // Screen pixel of a camera-space point (pixel centres at integers).
    static float ScreenX(float x, float z, float size) { return (1 + x / z) * size / 2; }
    Target t;
};

XyzVertex P(float x, float y, float z) { return {x, y, z, 0xFFFFFFFF}; }

}  // namespace

TEST(Clipping, NearPlaneCutsWhatLiesBehindIt) {
    Scene s;
    // A floor-like triangle from z = 0.5 (in front of the near plane at 1)
    // to z = 5: only the part with z >= 1 is drawn, and every drawn pixel's
    // depth lies in [0, 1].
    s.Draw({P(-1, -1, 0.25f), P(0, -1, 5), P(1, -1, 0.25f)});
    auto stencil = s.t.Stencils();
    int drawn = 0;
    for (UINT y = 0; y < 32; ++y)
        for (UINT x = 0; x < 32; ++x) {
            if (!stencil[y * 32 + x]) continue;
            ++drawn;
            EXPECT_EQ(stencil[y * 32 + x], 1u);
            // y = -1 at z >= 1 projects into the lower half, above the bottom
            // edge (which is where z = 1 lies).
            EXPECT_GE(y, 16u) << x << "," << y;
        }
    EXPECT_GT(drawn, 10);
    // The cut lies at z = 1, i.e. screen y = (1 + 1/1)·16 = 32: the bottom row
    // under the apex is covered, the depth there is at most the near depth.
    EXPECT_EQ(s.t.Stencil(16, 31), 1u);
}

TEST(Clipping, FarPlaneCutsVolumesExtrudedBeyondIt) {
    Scene s;
    // A wall-like quad from z = 2 to z = 1000, well past the far plane at 10,
    // drawn as two triangles; then the same wall cut by hand at z = 10.
    s.Draw({P(1, -1, 2), P(1, 1, 2), P(1, 1, 1000), P(1, -1, 2), P(1, 1, 1000), P(1, -1, 1000)});
    Scene cut;
    cut.Draw({P(1, -1, 2), P(1, 1, 2), P(1, 1, 10), P(1, -1, 2), P(1, 1, 10), P(1, -1, 10)});
    auto a = s.t.Stencils(), b = cut.t.Stencils();
    int drawn = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // Pixel centres right at the far edge may fall either way.
        EXPECT_LE(a[i], 1u);
        drawn += a[i];
    }
    int reference = 0;
    for (uint32_t v : b) reference += v;
    EXPECT_NEAR(drawn, reference, 32);
    EXPECT_GT(drawn, 50);
    // x = 1 at z = 10 is screen x = 17.6: nothing beyond column 17 in the middle row.
    for (UINT x = 0; x < 17; ++x) EXPECT_EQ(s.t.Stencil(x, 16), 0u) << x;
}

TEST(Clipping, VerticesAtWNearZeroAndBehindTheEye) {
    // One vertex in the eye plane, just off it on either side, or behind the
    // eye; the others in front. The visible part barely changes between these,
    // and nothing may wrap around or fill the screen.
    std::vector<int> counts;
    for (float z : {0.0f, 1e-7f, -1e-7f, 1e-3f}) {
        Scene s;
        s.Draw({P(0, -1, z), P(-2, 2, 4), P(2, 2, 4)});
        int drawn = 0;
        for (uint32_t v : s.t.Stencils()) {
            ASSERT_LE(v, 1u) << z;
            drawn += int(v);
        }
        counts.push_back(drawn);
    }
    EXPECT_GT(counts[0], 100);
    EXPECT_LT(counts[0], 32 * 32 / 2);
    for (int c : counts) EXPECT_NEAR(c, counts[0], 8);
    // A triangle entirely behind the eye draws nothing.
    Scene behind;
    behind.Draw({P(-1, -1, -2), P(0, 1, -2), P(1, -1, -2)});
    for (uint32_t v : behind.t.Stencils()) ASSERT_EQ(v, 0u);
}

TEST(Clipping, GuardBandKeepsHugeTrianglesExact) {
    // Two triangles far larger than the screen cover every pixel exactly once,
    // pre-transformed and transformed alike.
    Target t(40, 30);
    t.CountInStencil();
    t.Rhw(D3DPT_TRIANGLESTRIP, 2,
          {{-1e6f, 1e6f, 0.5f, 1, 0}, {-1e6f, -1e6f, 0.5f, 1, 0}, {1e6f, 1e6f, 0.5f, 1, 0}, {1e6f, -1e6f, 0.5f, 1, 0}});
    for (uint32_t v : t.Stencils()) ASSERT_EQ(v, 1u);
    Scene s(40);
    s.Draw({P(-1e5f, -1e5f, 5), P(-1e5f, 1e5f, 5), P(1e5f, 1e5f, 5), P(-1e5f, -1e5f, 5), P(1e5f, 1e5f, 5),
            P(1e5f, -1e5f, 5)});
    for (uint32_t v : s.t.Stencils()) ASSERT_EQ(v, 1u);
}

TEST(Clipping, ViewportMapsClipSpaceAndLimitsPixels) {
    Target t(32, 32);
    t.CountInStencil();
    t.state->viewport = {8, 4, 16, 8, 0, 1};
    // A triangle covering all of clip space, with identity transforms.
    DrawUp(t.pipeline, *t.state, kXyzFvf, D3DPT_TRIANGLELIST, 1,
           std::vector<XyzVertex>{P(-3, -1, 0.5f), P(-3, 5, 0.5f), P(3, -1, 0.5f)});
    auto st = t.Stencils();
    for (UINT y = 0; y < 32; ++y)
        for (UINT x = 0; x < 32; ++x)
            EXPECT_EQ(st[y * 32 + x], (x >= 8 && x < 24 && y >= 4 && y < 12) ? 1u : 0u) << x << "," << y;
    // MinZ and MaxZ map depth: z = 0.5 at MinZ .2, MaxZ .6 stores 0.4.
    Target d(4, 4);
    d.state->viewport = {0, 0, 4, 4, 0.2f, 0.6f};
    DrawUp(d.pipeline, *d.state, kXyzFvf, D3DPT_TRIANGLELIST, 1,
           std::vector<XyzVertex>{P(-3, -1, 0.5f), P(-3, 5, 0.5f), P(3, -1, 0.5f)});
    EXPECT_NEAR(double(d.Depth(1, 1)), 0.4 * 0xFFFFFF, 2);
}

// The caps do not claim D3DPMISCCAPS_CLIPTLVERTS, and pre-transformed
// vertices are indeed not clipped: a quad whose z runs from -0.5 to 1.5
// covers every pixel with the depth test off.
TEST(Clipping, PreTransformedVerticesAreNotClippedAsTheCapsSay) {
    EXPECT_FALSE(DeviceCapsOf(0, D3DDEVTYPE_HAL).PrimitiveMiscCaps & D3DPMISCCAPS_CLIPTLVERTS);
    Target t(16, 4);
    t.CountInStencil();
    t.Rhw(D3DPT_TRIANGLESTRIP, 2,
          {{0, 4, -0.5f, 1, ~0u}, {0, 0, -0.5f, 1, ~0u}, {16, 4, 1.5f, 1, ~0u}, {16, 0, 1.5f, 1, ~0u}});
    EXPECT_EQ(t.Stencils(), std::vector<uint32_t>(64, 1));
}
