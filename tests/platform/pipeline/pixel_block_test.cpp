// The block helpers of the span loops against the per-pixel functions they
// stand in for: depth quantisation at the ends of the range and beyond it,
// every comparison function, every stencil operation, source-alpha blending
// by bytes and the stencil bytes' loads and stores.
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
    // Values below 2^31 for the comparison of small numbers.
    const Mask<8> small{0, 1, 2, 5, 0xFF, 7, 0x7FFFFFFFu, 3}, smallReference{1, 1, 1, 5, 0, 0xFE, 0x7FFFFFFEu, 3};
    for (DWORD func = D3DCMP_NEVER; func <= D3DCMP_ALWAYS + 1; ++func) {
        const Mask<8> mask = CompareLanes<8>(func, value, reference);
        const Mask<8> masks = CompareMasks<8>(func).Any(value, reference);
        const Mask<8> smallMasks = CompareMasks<8>(func).Small(small, smallReference);
        for (size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(mask[i], Compare(func, value[i], reference[i]) ? ~0u : 0u)
                << "function " << func << ", lane " << i;
            EXPECT_EQ(masks[i], mask[i]) << "masks, function " << func << ", lane " << i;
            EXPECT_EQ(smallMasks[i], Compare(func, small[i], smallReference[i]) ? ~0u : 0u)
                << "small values, function " << func << ", lane " << i;
        }
    }
}

TEST(PixelBlock, SourceAlphaBlendingByBytesRoundsToTheNearest) {
    // Every source, destination and alpha byte: the exact (s·a + d·(255 − a)) / 255, rounded.
    int wrong = 0;
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t s = 0; s < 256; ++s)
            for (uint32_t d = 0; d < 256; ++d) {
                const uint32_t twice = 2 * (s * a + d * (255 - a));
                const uint32_t nearest = (twice + 255) / 510;
                const uint32_t got = BlendSourceAlpha8(a << 24 | s * 0x10101u, 0xFF000000u | d * 0x10101u);
                wrong += ((got >> 16) & 0xFF) != nearest || (got & 0xFF) != nearest || ((got >> 8) & 0xFF) != nearest;
            }
    EXPECT_EQ(wrong, 0);
    // The lanes give the same bytes, each lane its own source and destination.
    int differ = 0;
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t s = 0; s < 256; s += 3) {
            const Mask<4> source{a << 24 | s * 0x10101u, a << 24 | s, a << 24 | s << 8, (255 - a) << 24 | s << 16};
            const Mask<4> destination{0xFF000000u | (255 - s) * 0x10101u, 0x00ABCDEFu, s * 0x1010101u, 0xFF808080u};
            const Mask<4> out = SourceAlphaBlendLanes<4>(source).Over(destination);
            for (size_t i = 0; i < 4; ++i) differ += out[i] != BlendSourceAlpha8(source[i], destination[i]);
        }
    EXPECT_EQ(differ, 0);
}

TEST(PixelBlock, StencilBytesLoadAndStoreUnchanged) {
    uint8_t bytes[16], back[16] = {};
    for (int i = 0; i < 16; ++i) bytes[i] = uint8_t(i * 37 + 200);
    const Mask<16> wide = LoadBytes<16>(bytes);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(wide[i], bytes[i]) << "lane " << i;
    StoreBytes<16>(wide | 0x100u, back);  // only the low byte of each lane is stored
    for (int i = 0; i < 16; ++i) EXPECT_EQ(back[i], bytes[i]) << "byte " << i;
    const Mask<4> four = LoadBytes<4>(bytes + 3);
    StoreBytes<4>(four, back);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(back[i], bytes[i + 3]) << "byte " << i;
}

TEST(PixelBlock, StencilOpLanesMatchStencilOpAtTheEndsOfTheRange) {
    const Mask<8> s{0, 1, 2, 0x7F, 0x80, 0xFE, 0xFF, 0x55};
    for (DWORD op = D3DSTENCILOP_KEEP; op <= D3DSTENCILOP_DECR + 1; ++op) {
        const Mask<8> out = StencilOpLanes<8>(op, s, 0x1A5, 0xFF);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(out[i], StencilOp(op, s[i], 0x1A5, 0xFF)) << "operation " << op << ", lane " << i;
    }
}
