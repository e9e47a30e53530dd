// The block helpers of the span loops against the per-pixel functions they
// stand in for: depth quantisation at the ends of the range and beyond it,
// every comparison function and every stencil operation.
#include "pipeline/pixel_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace umbra::d3d9;

TEST(PixelBlock, QuantizedDepthLanesMatchQuantizeDepthAtEveryBufferWidth) {
    // Each lane's plane value is looked up by its x; the values cover both
    // clamps, NaN, infinities and the rounding near the largest value.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float values[] = {-1.0f, -0.0f, 0.0f, 1e-30f, 0.25f, 0.5f, 0.99999994f, 1.0f,
                            1.5f,  nan,   inf,  -inf,   1e-7f, 0.7f, 0.3333333f,  2e30f};
    static_assert(std::size(values) % kLanes == 0);
    const auto plane = [&](float x) { return values[int(x)]; };
    for (uint32_t depthMax : {0xFFFFu, 0xFFFFFFu, 0xFFFFFFFFu}) {
        for (int x = 0; x < int(std::size(values)); x += kLanes) {
            Lanes<uint32_t> out;
            if (depthMax == 0xFFFFFFFFu)
                QuantizeDepthLanes<true>(plane, x, depthMax, out);
            else
                QuantizeDepthLanes<false>(plane, x, depthMax, out);
            for (int i = 0; i < kLanes; ++i)
                EXPECT_EQ(out[i], QuantizeDepth(double(values[x + i]), depthMax))
                    << "value " << values[x + i] << ", depth max " << depthMax;
        }
    }
}

TEST(PixelBlock, CompareLanesGiveFullMasksWhereCompareHolds) {
    const Lanes<uint32_t> value{0, 1, 2, 5, 0xFFFFFFFFu, 7, 0x80000000u, 3};
    const Lanes<uint32_t> reference{1, 1, 1, 5, 0, 0xFFFFFFFFu, 0x7FFFFFFFu, 3};
    for (DWORD func = D3DCMP_NEVER; func <= D3DCMP_ALWAYS + 1; ++func) {
        Lanes<uint32_t> mask;
        WithCompare(func, [&](auto test) { CompareLanes(test, value, reference, mask); });
        for (int i = 0; i < kLanes; ++i)
            EXPECT_EQ(mask[i], Compare(func, value[i], reference[i]) ? ~0u : 0u)
                << "function " << func << ", lane " << i;
    }
}

TEST(PixelBlock, StencilOpLanesMatchStencilOpAtTheEndsOfTheRange) {
    const Lanes<uint32_t> s{0, 1, 2, 0x7F, 0x80, 0xFE, 0xFF, 0x55};
    for (DWORD op = D3DSTENCILOP_KEEP; op <= D3DSTENCILOP_DECR + 1; ++op) {
        Lanes<uint32_t> out;
        StencilOpLanes(op, s, 0x1A5, 0xFF, out);
        for (int i = 0; i < kLanes; ++i)
            EXPECT_EQ(out[i], StencilOp(op, s[i], 0x1A5, 0xFF)) << "operation " << op << ", lane " << i;
    }
}
