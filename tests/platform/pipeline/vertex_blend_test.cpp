// Vertex blending as Direct3D 9 does it, as far as the caps claim it (four
// matrices, no indices): with D3DRS_VERTEXBLEND at n weights the position is
// Σ wᵢ·P·Worldᵢ over the first n matrices plus (1 - Σ wᵢ)·P·World(n), weights
// the vertex lacks reading 0; DISABLE and 0WEIGHTS use the world matrix
// alone. World matrices 0, 1 and 2 move x by -0.5, +0.5 and +0.25; the
// columns a quad from x = -0.25 to 0.25 covers are Direct3D 9's.
#include "adapter.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace pipeline_test;

namespace {

D3DMATRIX MoveX(float dx) {
    D3DMATRIX m = Identity();
    m._41 = dx;
    return m;
}

TEST(VertexBlend, WeightsBlendTheWorldMatrices) {
    const D3DCAPS9 caps = DeviceCapsOf(0, D3DDEVTYPE_HAL);
    EXPECT_EQ(caps.MaxVertexBlendMatrices, 4u);
    EXPECT_EQ(caps.MaxVertexBlendMatrixIndex, 0u);
    struct Case {
        int weights;  // in the vertex: 0.25, then 0.5
        DWORD blend;
        int first, last;
    } cases[] = {
        {1, D3DVBF_DISABLE, 8, 23},   {1, D3DVBF_0WEIGHTS, 8, 23},  {1, D3DVBF_1WEIGHTS, 32, 47},
        {1, D3DVBF_2WEIGHTS, 26, 41}, {2, D3DVBF_1WEIGHTS, 32, 47}, {2, D3DVBF_2WEIGHTS, 30, 45},
    };
    struct Vertex {
        float x, y, z, w0, w1;
        D3DCOLOR c;
    };
    for (const Case& c : cases) {
        Target t(64, 64);
        t.CountInStencil();
        t.state->world = MoveX(-0.5f);
        t.state->blendWorld[0] = MoveX(0.5f);
        t.state->blendWorld[1] = MoveX(0.25f);
        t.state->renderState[D3DRS_VERTEXBLEND] = c.blend;
        std::vector<Vertex> quad;
        for (auto [x, y] : {std::pair{-0.25f, 1.0f}, {0.25f, 1.0f}, {-0.25f, -1.0f}, {0.25f, -1.0f}})
            quad.push_back({x, y, 0.5f, 0.25f, 0.5f, ~0u});
        if (c.weights == 1) {
            struct One {
                float x, y, z, w0;
                D3DCOLOR c;
            };
            std::vector<One> one;
            for (const Vertex& v : quad) one.push_back({v.x, v.y, v.z, v.w0, v.c});
            DrawUp(t.pipeline, *t.state, D3DFVF_XYZB1 | D3DFVF_DIFFUSE, D3DPT_TRIANGLESTRIP, 2, one);
        } else {
            DrawUp(t.pipeline, *t.state, D3DFVF_XYZB2 | D3DFVF_DIFFUSE, D3DPT_TRIANGLESTRIP, 2, quad);
        }
        const std::vector<uint32_t> st = t.Stencils();
        int first = -1, last = -1;
        for (int x = 0; x < 64; ++x)
            if (st[32 * 64 + size_t(x)]) {
                if (first < 0) first = x;
                last = x;
            }
        EXPECT_EQ(first, c.first) << c.weights << " weights in the vertex, VERTEXBLEND " << c.blend;
        EXPECT_EQ(last, c.last) << c.weights << " weights in the vertex, VERTEXBLEND " << c.blend;
    }
}

}  // namespace
