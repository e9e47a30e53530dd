// The block helpers of the span loops against the per-pixel functions they
// stand in for: depth quantisation at the ends of the range and beyond it,
// every comparison function and every stencil operation.
#include "pipeline/pixel_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace umbra::d3d9;

TEST(PixelBlock, QuantizedDepthLanesMatchQuantizeDepthAtEveryBufferWidth) {
    // Planes along a row whose sixteen lanes cross both clamps, sit near the
    // largest value or are not numbers at all.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Plane {
        float a, row;
    };
    const Plane planes[] = {{0.125f, -0.5f}, {1e-8f, 0.9999995f}, {-0.01f, 1.0f}, {0.0f, nan},
                            {0.0f, inf},     {0.0f, -inf},        {3e-9f, 1e-7f}, {0.0333f, 0.3333333f}};
    constexpr size_t kN = 16;
    for (uint32_t depthMax : {0xFFFFu, 0xFFFFFFu, 0xFFFFFFFFu}) {
        for (const Plane& p : planes) {
            const Mask<kN> out = QuantizeDepthLanes<kN>(p.a, p.row, 0, float(depthMax), depthMax);
            for (size_t i = 0; i < kN; ++i)
                EXPECT_EQ(out[i], QuantizeDepth(p.a * float(i) + p.row, depthMax))
                    << "plane " << p.a << " x + " << p.row << ", lane " << i << ", depth max " << depthMax;
        }
        EXPECT_EQ(QuantizeDepth(1.0f, depthMax), depthMax);
        EXPECT_EQ(QuantizeDepth(0.0f, depthMax), 0u);
        // Just below 1 a 32-bit buffer's value goes through the top half of
        // the conversion and must not wrap to 0.
        EXPECT_GT(QuantizeDepth(0.99999994f, depthMax), depthMax - (depthMax >> 20) - 1);
    }
}

TEST(PixelBlock, CompareLanesGiveFullMasksWhereCompareHolds) {
    const Mask<8> value{0, 1, 2, 5, 0xFFFFFFFFu, 7, 0x80000000u, 3};
    const Mask<8> reference{1, 1, 1, 5, 0, 0xFFFFFFFFu, 0x7FFFFFFFu, 3};
    for (DWORD func = D3DCMP_NEVER; func <= D3DCMP_ALWAYS + 1; ++func) {
        const Mask<8> mask = CompareLanes<8>(func, value, reference);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(mask[i], Compare(func, value[i], reference[i]) ? ~0u : 0u)
                << "function " << func << ", lane " << i;
    }
}

TEST(PixelBlock, StencilOpLanesMatchStencilOpAtTheEndsOfTheRange) {
    const Mask<8> s{0, 1, 2, 0x7F, 0x80, 0xFE, 0xFF, 0x55};
    for (DWORD op = D3DSTENCILOP_KEEP; op <= D3DSTENCILOP_DECR + 1; ++op) {
        const Mask<8> out = StencilOpLanes<8>(op, s, 0x1A5, 0xFF);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(out[i], StencilOp(op, s[i], 0x1A5, 0xFF)) << "operation " << op << ", lane " << i;
    }
}
