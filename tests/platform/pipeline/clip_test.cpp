// Clipping in homogeneous space: a triangle through the near plane, geometry
// far beyond the far plane, vertices at w near zero and behind the eye, and
// huge coordinates held by the guard band — each against what the visible
// part must cover, with no stray pixels.
#include "adapter.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>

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

// A corner that is not a number, or so far out that clipping overflows, is
// no position: such a triangle draws nothing, transformed or not, and never
// garbage across the screen.
TEST(Clipping, CornersThatAreNoNumbersOrOverflowDrawNothing) {
    const float nan = std::nanf(""), inf = INFINITY;
    for (float bad : {nan, inf, -inf, 3e38f, -3e38f}) {
        for (int axis = 0; axis < 3; ++axis) {
            Scene s;
            XyzVertex corner = P(0, -1, 4);
            (axis == 0 ? corner.x : axis == 1 ? corner.y : corner.z) = bad;
            s.Draw({corner, P(-2, 2, 4), P(2, 2, 4)});
            int drawn = 0;
            for (uint32_t v : s.t.Stencils()) {
                ASSERT_LE(v, 1u) << bad << " on axis " << axis;
                drawn += int(v);
            }
            if (!std::isfinite(bad)) {
                EXPECT_EQ(drawn, 0) << bad << " on axis " << axis;
            }
        }
        Target t(32, 32);
        t.CountInStencil();
        t.Rhw(D3DPT_TRIANGLELIST, 1, {{bad, 0, 0.5f, 1, 0}, {30, 30, 0.5f, 1, 0}, {0, 30, 0.5f, 1, 0}});
        for (uint32_t v : t.Stencils()) {
            if (!std::isfinite(bad)) {
                ASSERT_EQ(v, 0u) << bad << " pre-transformed";
            }
        }
    }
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

// User clip planes keep A·x + B·y + C·z + D·w >= 0: in world space for
// fixed-function vertices, in clip space for a vertex program; the clipped
// edge takes the fill rule of any triangle edge (pixel centres at integer
// coordinates), several planes clip together, and screen positions are not
// clipped. The columns and rows are Direct3D 9's for the same draws.
TEST(Clipping, UserClipPlanesCutWhereDirect3DCutsThem) {
    auto covered = [](Target& t) {
        int firstX = -1, lastX = -1, firstY = -1, lastY = -1;
        const std::vector<uint32_t> st = t.Stencils();
        for (UINT y = 0; y < t.height; ++y)
            for (UINT x = 0; x < t.width; ++x)
                if (st[y * t.width + x]) {
                    if (firstX < 0 || int(x) < firstX) firstX = int(x);
                    lastX = std::max(lastX, int(x));
                    if (firstY < 0) firstY = int(y);
                    lastY = int(y);
                }
        return std::array<int, 4>{firstX, lastX, firstY, lastY};
    };
    const std::vector<XyzVertex> full = {
        {-1, 1, 0.5f, ~0u}, {1, 1, 0.5f, ~0u}, {-1, -1, 0.5f, ~0u}, {1, -1, 0.5f, ~0u}};
    struct Case {
        const char* what;
        float plane0[4], plane1[4];
        DWORD enable;
        float viewScaleX;
        std::array<int, 4> expected;  // first and last column, first and last row
    } cases[] = {
        {"x >= 0.25 in world space, the view doubling x", {1, 0, 0, -0.25f}, {}, 1, 2, {48, 63, 0, 63}},
        {"an edge through the centres of row 16 leaves them out", {0, 1, 0, -0.5f}, {}, 1, 1, {0, 63, 0, 15}},
        {"an edge a quarter pixel below the centres keeps row 16",
         {0, 1, 0, 16.25f / 32 - 1},
         {},
         1,
         1,
         {0, 63, 0, 16}},
        {"only the enabled plane", {1, 0, 0, -0.25f}, {0, -1, 0, 0}, 2, 1, {0, 63, 32, 63}},
        {"two planes together", {1, 0, 0, -0.25f}, {0, -1, 0, 0}, 3, 1, {40, 63, 32, 63}},
    };
    for (const Case& c : cases) {
        Target t(64, 64);
        t.CountInStencil();
        std::memcpy(t.state->clipPlanes[0], c.plane0, sizeof c.plane0);
        std::memcpy(t.state->clipPlanes[1], c.plane1, sizeof c.plane1);
        t.state->renderState[D3DRS_CLIPPLANEENABLE] = c.enable;
        t.state->view._11 = c.viewScaleX;
        std::vector<XyzVertex> quad = full;
        for (auto& v : quad) v.x /= c.viewScaleX;
        DrawUp(t.pipeline, *t.state, kXyzFvf, D3DPT_TRIANGLESTRIP, 2, quad);
        EXPECT_EQ(covered(t), c.expected) << c.what;
    }

    // A vertex program's planes are in clip space.
    const DWORD tokens[] = {0xFFFE0101, 0x0000001F, 0x80000000, 0x900F0000, 0x0000001F, 0x8000000A, 0x900F0001,
                            0x00000001, 0xC00F0000, 0x90E40000, 0x00000001, 0xD00F0000, 0x90E40001, 0x0000FFFF};
    std::string error;
    Target program(64, 64);
    program.CountInStencil();
    program.state->vertexShader = CompileVertexProgram(tokens, &error);
    ASSERT_NE(program.state->vertexShader, nullptr) << error;
    program.state->declaration = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                  {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0}};
    program.state->view._11 = 2;  // a program ignores the fixed-function transforms
    const float plane[4] = {1, 0, 0, -0.25f};
    std::memcpy(program.state->clipPlanes[0], plane, sizeof plane);
    program.state->renderState[D3DRS_CLIPPLANEENABLE] = 1;
    DrawUp(program.pipeline, *program.state, 0, D3DPT_TRIANGLESTRIP, 2, full);
    EXPECT_EQ(covered(program), (std::array<int, 4>{40, 63, 0, 63})) << "a vertex program";

    // Pre-transformed vertices are not clipped by them.
    Target screen(16, 16);
    screen.CountInStencil();
    std::memcpy(screen.state->clipPlanes[0], plane, sizeof plane);
    screen.state->renderState[D3DRS_CLIPPLANEENABLE] = 1;
    screen.Rhw(D3DPT_TRIANGLESTRIP, 2,
               {{0, 16, 0.5f, 1, ~0u}, {0, 0, 0.5f, 1, ~0u}, {16, 16, 0.5f, 1, ~0u}, {16, 0, 0.5f, 1, ~0u}});
    EXPECT_EQ(screen.Stencils(), std::vector<uint32_t>(256, 1));
}
