// Pixel formats of the renderer: sizes, and the conversions between stored
// pixels and the values the pixel stages work with (colours as floats in
// [0, 1], depth as an unsigned integer of the buffer's width, stencil bits).
#pragma once

#include "pipeline.h"

#include <bit>
#include <cstdint>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace umbra::d3d9 {

struct Color4 {
    float r, g, b, a;
};

// How a depth/stencil format stores its two parts in one pixel.
struct DepthLayout {
    unsigned bytes = 0;  // bytes per pixel; 0: no depth buffer
    unsigned depthBits = 0;
    unsigned depthShift = 0;   // position of the depth part in the pixel
    unsigned stencilBits = 0;  // the stencil part, when present, is the low byte
    uint32_t DepthMax() const { return depthBits >= 32 ? 0xFFFFFFFFu : (1u << depthBits) - 1; }
    uint32_t StencilMax() const { return (1u << stencilBits) - 1; }
};

DepthLayout DepthLayoutOf(D3DFORMAT format);

// True for the formats a render target can have (X8R8G8B8, A8R8G8B8, R5G6B5, X1R5G5B5).
bool IsColorTargetFormat(D3DFORMAT format);

// Colour target pixels: 32-bit ARGB view of a stored pixel and back.
uint32_t ReadTargetPixel(D3DFORMAT format, const uint8_t* pixel);
void WriteTargetPixel(D3DFORMAT format, uint8_t* pixel, uint32_t argb);

// The resolved colour of a pixel's samples (A8R8G8B8 values, a power of two
// of them): each channel their mean, rounded to nearest.
inline uint32_t MeanColor(std::span<const uint32_t> samples) {
    uint32_t sum[4] = {};
    for (uint32_t c : samples)
        for (int k = 0; k < 4; ++k) sum[k] += (c >> (8 * k)) & 0xFF;
    const auto n = uint32_t(samples.size());
    const int shift = std::countr_zero(n);
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) out |= ((sum[k] + n / 2) >> shift) << (8 * k);
    return out;
}

// A texel of any sampled format, as floats.
Color4 DecodeTexel(D3DFORMAT format, const uint8_t* texel);

// The one depth formula, of every span and clear: depth z in [0, 1] as the
// integer a buffer of `depthMax` stores, `scale` being float(depthMax).
// Below 0 and NaN give 0, 1 and above depthMax; in float throughout, so that
// vectors of every width compute it lane by lane with the same bits.
constexpr float kDepthHalf = 2147483648.0f;  // 2^31: the float-to-integer conversion is signed

inline uint32_t QuantizeDepth(float z, float scale, uint32_t depthMax) {
    if (z >= 1.0f) return depthMax;
    float v = (z > 0.0f ? z : 0.0f) * scale + 0.5f;
    return v < kDepthHalf ? uint32_t(int32_t(v)) : uint32_t(int32_t(v - kDepthHalf)) + 0x80000000u;
}

inline uint32_t QuantizeDepth(float z, uint32_t depthMax) { return QuantizeDepth(z, float(depthMax), depthMax); }

inline Color4 ColorFromArgb(uint32_t c) {
    constexpr float k = 1.0f / 255.0f;
#if defined(__SSE2__)
    // Bytes B, G, R, A to four lanes at once, then reordered to r, g, b, a.
    __m128i zero = _mm_setzero_si128();
    __m128i bytes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(c)), zero), zero);
    __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(bytes), _mm_set1_ps(k));
    f = _mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 0, 1, 2));
    Color4 out;
    _mm_storeu_ps(&out.r, f);
    return out;
#else
    return {float((c >> 16) & 0xFF) * k, float((c >> 8) & 0xFF) * k, float(c & 0xFF) * k, float(c >> 24) * k};
#endif
}

inline uint32_t UnitToByte(float v) {
    // NaN compares false and lands on 0.
    v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    return uint32_t(v * 255.0f + 0.5f);
}

inline uint32_t ArgbFromColor(const Color4& c) {
#if defined(__SSE2__)
    // The same clamping and rounding as UnitToByte, four channels at once
    // (max/min with the bound second also send NaN to 0).
    __m128 v = _mm_set_ps(c.a, c.r, c.g, c.b);
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    __m128i i = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
    i = _mm_packs_epi32(i, i);
    i = _mm_packus_epi16(i, i);
    return uint32_t(_mm_cvtsi128_si32(i));
#else
    return (UnitToByte(c.a) << 24) | (UnitToByte(c.r) << 16) | (UnitToByte(c.g) << 8) | UnitToByte(c.b);
#endif
}

}  // namespace umbra::d3d9
