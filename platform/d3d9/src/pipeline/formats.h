// Pixel formats of the renderer: sizes, and the conversions between stored
// pixels and the values the pixel stages work with (colours as floats in
// [0, 1], depth as an unsigned integer of the buffer's width, stencil bits).
#pragma once

#include "pipeline.h"

#include <cstdint>

namespace umbra::d3d9 {

struct Color4 {
    float r, g, b, a;
};

// How a depth/stencil format stores its two parts in one pixel.
struct DepthLayout {
    unsigned bytes = 0;       // bytes per pixel; 0: no depth buffer
    unsigned depthBits = 0;
    unsigned depthShift = 0;  // position of the depth part in the pixel
    unsigned stencilBits = 0; // the stencil part, when present, is the low byte
    uint32_t DepthMax() const { return depthBits >= 32 ? 0xFFFFFFFFu : (1u << depthBits) - 1; }
    uint32_t StencilMax() const { return (1u << stencilBits) - 1; }
};

DepthLayout DepthLayoutOf(D3DFORMAT format);

// True for the formats a render target can have (X8R8G8B8, A8R8G8B8, R5G6B5).
bool IsColorTargetFormat(D3DFORMAT format);

// Colour target pixels: 32-bit ARGB view of a stored pixel and back.
uint32_t ReadTargetPixel(D3DFORMAT format, const uint8_t* pixel);
void WriteTargetPixel(D3DFORMAT format, uint8_t* pixel, uint32_t argb);
// True when the format stores alpha; otherwise its alpha reads as one.
bool TargetHasAlpha(D3DFORMAT format);

// A texel of any sampled format, as floats.
Color4 DecodeTexel(D3DFORMAT format, const uint8_t* texel);

// Depth in [0, 1] as the integer a buffer of `depthMax` stores.
inline uint32_t QuantizeDepth(double z, uint32_t depthMax) {
    if (!(z > 0.0)) return 0;
    if (z >= 1.0) return depthMax;
    return uint32_t(z * double(depthMax) + 0.5);
}

inline Color4 ColorFromArgb(uint32_t c) {
    constexpr float k = 1.0f / 255.0f;
    return {float((c >> 16) & 0xFF) * k, float((c >> 8) & 0xFF) * k, float(c & 0xFF) * k, float(c >> 24) * k};
}

inline uint32_t UnitToByte(float v) {
    // NaN compares false and lands on 0.
    v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    return uint32_t(v * 255.0f + 0.5f);
}

inline uint32_t ArgbFromColor(const Color4& c) {
    return (UnitToByte(c.a) << 24) | (UnitToByte(c.r) << 16) | (UnitToByte(c.g) << 8) | UnitToByte(c.b);
}

}  // namespace umbra::d3d9
