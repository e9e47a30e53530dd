// The block sampler's mipmapped lanes (a pixel program's texld on a 2D
// texture) against SampleTextureAtLod lane by lane, to the bit: every
// combination of filters, mip filters, the first level and the bias, both
// vector address modes, magnified and minified lanes in one block, levels
// that are not square, and coordinates and levels of detail that are not
// numbers; and the textures it leaves to the per-lane sampler.
#include "pipeline/sampler_lanes.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

using namespace pipeline_test;

namespace {

// Fills mip chains with random texels, samples them sixteen lanes at a time with
// SampleMipmappedLanes and holds each live lane's colour against SampleTextureAtLod for the same
// setup, coordinates and level. The second test looks at the return value instead: false for
// setups the block path declines, true for one it takes. Both generators have constant seeds, so
// the order of draws is part of the input, and an added draw changes the texels, coordinates and
// masks after it.
constexpr size_t kN = 16;

// A mip chain of w x h in `format`, every texel of every level random.
std::shared_ptr<TextureStorage> RandomChain(D3DFORMAT format, UINT w, UINT h, std::mt19937& rng) {
    auto t = std::make_shared<TextureStorage>();
    t->format = format;
    for (;;) {
        auto s = MakeSurface(format, w, h);
        for (uint8_t& byte : s->bits) byte = uint8_t(rng());
        t->levels.push_back(s);
        // Tested after the push, so the 1 x 1 level belongs to the chain: 64 x 64 gives seven
        // levels.
        if (w == 1 && h == 1) break;
        // Each side stops at 1 by itself, so 16 x 4 goes on as 8 x 2, 4 x 1, 2 x 1, 1 x 1. Without
        // the floor a side would fall to 0 and the loop would miss its exit.
        w = std::max(1u, w / 2), h = std::max(1u, h / 2);
    }
    return t;
}

// Comparing bits lets a NaN match the same NaN and tells -0 from +0; == on floats does neither.
uint32_t BitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

TEST(SamplerLanes, MipmappedLanesGiveSampleTextureAtLodsBits) {
    std::mt19937 rng(16);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::uniform_real_distribution<float> coord(-2.5f, 2.5f), lod(-3.0f, 9.0f);
    const DWORD filters[] = {D3DTEXF_POINT, D3DTEXF_LINEAR};
    const DWORD mipFilters[] = {D3DTEXF_NONE, D3DTEXF_POINT, D3DTEXF_LINEAR};
    struct Chain {
        D3DFORMAT format;
        UINT w, h;
    };
    // The sides are powers of two because each chain also runs under WRAP, which the block path
    // declines for a side of 6.
    const Chain chains[] = {{D3DFMT_A8R8G8B8, 64, 64}, {D3DFMT_X8R8G8B8, 16, 4}, {D3DFMT_A8R8G8B8, 1, 8}};
    int checked = 0;
    for (const Chain& chain : chains) {
        const auto texture = RandomChain(chain.format, chain.w, chain.h, rng);
        for (DWORD address : {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP})
            for (DWORD mag : filters)
                for (DWORD min : filters)
                    for (DWORD mip : mipFilters)
                        for (unsigned maxMip : {0u, 2u})
                            for (float bias : {0.0f, -0.7f, 1.3f}) {
                                SamplerSetup sm;
                                sm.texture = texture.get();
                                sm.addressU = address, sm.addressV = address;
                                sm.magFilter = mag, sm.minFilter = min, sm.mipFilter = mip;
                                sm.maxMipLevel = maxMip, sm.lodBias = bias;
                                // Set by hand to whether the level of detail matters: equal
                                // filters, no mip filter and first level 0 leave it false.
                                sm.needsLod = mag != min || mip != D3DTEXF_NONE || maxMip != 0;
                                Lanes<float, kN> u, v, l;
                                Mask<kN> live;
                                for (size_t i = 0; i < kN; ++i) {
                                    u[i] = coord(rng), v[i] = coord(rng), l[i] = lod(rng);
                                    live[i] = rng() % 4 ? ~0u : 0u;
                                }
                                // Written over the random values after they are drawn, so the
                                // generator's sequence is unaffected; a lane set here may still be
                                // dead in a given round.
                                u[3] = nan, v[5] = inf, l[7] = nan, l[8] = -inf, l[9] = inf;
                                ColorLanes<kN> out;
                                ASSERT_TRUE(SampleMipmappedLanes<kN>(sm, u, v, l, live, out));
                                for (size_t i = 0; i < kN; ++i) {
                                    const float coords[3] = {u[i], v[i], 0};
                                    // A dead lane must come out as a zeroed Color4, whatever its
                                    // coordinates hold.
                                    const Color4 want = live[i] ? SampleTextureAtLod(sm, coords, l[i]) : Color4{};
                                    const Color4 got = out.At(i);
                                    const bool same =
                                        BitsOf(got.r) == BitsOf(want.r) && BitsOf(got.g) == BitsOf(want.g) &&
                                        BitsOf(got.b) == BitsOf(want.b) && BitsOf(got.a) == BitsOf(want.a);
                                    EXPECT_TRUE(same)
                                        << chain.w << "x" << chain.h << " address " << address << " mag " << mag
                                        << " min " << min << " mip " << mip << " max level " << maxMip << " bias "
                                        << bias << ", lane " << i << " at (" << u[i] << ", " << v[i] << ") lod " << l[i]
                                        << ": got " << got.r << " " << got.g << " " << got.b << " " << got.a
                                        << ", want " << want.r << " " << want.g << " " << want.b << " " << want.a;
                                    ++checked;
                                }
                            }
    }
    // The loops make 3 chains x 144 setups x 16 lanes = 6912 comparisons.
    EXPECT_GT(checked, 0);
}

TEST(SamplerLanes, OtherTexturesAreLeftToThePerLaneSampler) {
    std::mt19937 rng(3);
    const auto argb = RandomChain(D3DFMT_A8R8G8B8, 8, 8, rng), argb4 = RandomChain(D3DFMT_A4R4G4B4, 8, 8, rng),
               odd = RandomChain(D3DFMT_A8R8G8B8, 6, 8, rng);
    SamplerSetup mirror, srgb, fourBit, wrapOdd, clampOdd;
    // The setups take bare pointers, so the shared pointers above must outlive the calls below.
    for (SamplerSetup* s : {&mirror, &srgb, &wrapOdd, &clampOdd}) s->texture = argb.get();
    mirror.addressU = D3DTADDRESS_MIRROR;
    srgb.srgb = true;
    fourBit.texture = argb4.get();
    wrapOdd.texture = odd.get();
    clampOdd.texture = odd.get();
    clampOdd.addressU = clampOdd.addressV = D3DTADDRESS_CLAMP;
    const Lanes<float, kN> zero{};
    const Mask<kN> all = ~Mask<kN>{};
    ColorLanes<kN> out;
    EXPECT_FALSE(SampleMipmappedLanes<kN>(mirror, zero, zero, zero, all, out));
    EXPECT_FALSE(SampleMipmappedLanes<kN>(srgb, zero, zero, zero, all, out));
    EXPECT_FALSE(SampleMipmappedLanes<kN>(fourBit, zero, zero, zero, all, out));
    EXPECT_FALSE(SampleMipmappedLanes<kN>(wrapOdd, zero, zero, zero, all, out)) << "WRAP of 6 texels divides";
    // The same 6 x 8 texture as wrapOdd, so the address mode alone turns the answer to true.
    EXPECT_TRUE(SampleMipmappedLanes<kN>(clampOdd, zero, zero, zero, all, out));
}

}  // namespace
