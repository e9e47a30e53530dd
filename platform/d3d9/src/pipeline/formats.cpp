// Pixel formats of the renderer: sizes and conversions of stored pixels.
#include "formats.h"

#include <cstring>

namespace umbra::d3d9 {

// The initialisers fill bytes, depthBits, depthShift and stencilBits in that order. A format
// without a case gets all zeros, and its bytes of 0 is how callers recognise that there is no
// depth buffer.
DepthLayout DepthLayoutOf(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: return {2, 16, 0, 0};
    // Depth sits above the low byte in both 24-bit formats: a pixel 0x12345678 holds depth
    // 0x123456. The 0x78 counts as stencil only for D24S8; here stencilBits of 0 makes
    // StencilMax() 0.
    case D3DFMT_D24X8: return {4, 24, 8, 0};
    case D3DFMT_D24S8: return {4, 24, 8, 8};
    case D3DFMT_D32: return {4, 32, 0, 0};
    default: return {};
    }
}

// Keep this list in step with the cases of ReadTargetPixel and WriteTargetPixel: a format accepted
// here but absent there would read as 0 and lose its writes.
bool IsColorTargetFormat(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_R5G6B5 ||
           format == D3DFMT_X1R5G5B5;
}

// The 32-bit targets inline; the 16-bit ones through the shared pixel conversions.
uint32_t ReadTargetPixel(D3DFORMAT format, const uint8_t* pixel) {
    switch (format) {
    case D3DFMT_A8R8G8B8: return *reinterpret_cast<const uint32_t*>(pixel);
    // The top byte carries no alpha in this format, so whatever is stored there is replaced by
    // 255.
    case D3DFMT_X8R8G8B8: return *reinterpret_cast<const uint32_t*>(pixel) | 0xFF000000u;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5: return umbra::ReadColor(format, pixel);
    default: return 0;
    }
}

// A format without a case leaves the pixel untouched.
void WriteTargetPixel(D3DFORMAT format, uint8_t* pixel, uint32_t argb) {
    switch (format) {
    case D3DFMT_A8R8G8B8: *reinterpret_cast<uint32_t*>(pixel) = argb; break;
    case D3DFMT_X8R8G8B8: *reinterpret_cast<uint32_t*>(pixel) = argb | 0xFF000000u; break;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5: umbra::WriteColor(format, pixel, argb); break;
    default: break;
    }
}

Color4 DecodeTexel(D3DFORMAT format, const uint8_t* texel) {
    constexpr float k8 = 1.0f / 255.0f;
    switch (format) {
    case D3DFMT_A8R8G8B8: return ColorFromArgb(*reinterpret_cast<const uint32_t*>(texel));
    case D3DFMT_X8R8G8B8: return ColorFromArgb(*reinterpret_cast<const uint32_t*>(texel) | 0xFF000000u);
    case D3DFMT_A8B8G8R8: {
        uint32_t p = *reinterpret_cast<const uint32_t*>(texel);
        // Red is in the low byte here, so ColorFromArgb would swap red and blue: 0xFF0000FF
        // decodes to opaque red.
        return {float(p & 0xFF) * k8, float((p >> 8) & 0xFF) * k8, float((p >> 16) & 0xFF) * k8, float(p >> 24) * k8};
    }
    case D3DFMT_X8B8G8R8: {
        uint32_t p = *reinterpret_cast<const uint32_t*>(texel);
        return {float(p & 0xFF) * k8, float((p >> 8) & 0xFF) * k8, float((p >> 16) & 0xFF) * k8, 1.0f};
    }
    // The bytes lie in memory as blue, green, red.
    case D3DFMT_R8G8B8: return {float(texel[2]) * k8, float(texel[1]) * k8, float(texel[0]) * k8, 1.0f};
    case D3DFMT_R5G6B5: {
        uint32_t p = *reinterpret_cast<const uint16_t*>(texel);
        // Green has six bits, hence 63: 0x07E0 >> 5 is 63, which gives 1.0.
        return {float(p >> 11) / 31.0f, float((p >> 5) & 63) / 63.0f, float(p & 31) / 31.0f, 1.0f};
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        uint32_t p = *reinterpret_cast<const uint16_t*>(texel);
        // The single alpha bit gives exactly 0 or 1.
        float a = format == D3DFMT_X1R5G5B5 ? 1.0f : float(p >> 15);
        return {float((p >> 10) & 31) / 31.0f, float((p >> 5) & 31) / 31.0f, float(p & 31) / 31.0f, a};
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
        uint32_t p = *reinterpret_cast<const uint16_t*>(texel);
        float a = format == D3DFMT_X4R4G4B4 ? 1.0f : float(p >> 12) / 15.0f;
        return {float((p >> 8) & 15) / 15.0f, float((p >> 4) & 15) / 15.0f, float(p & 15) / 15.0f, a};
    }
    case D3DFMT_A8L8: {
        float l = float(texel[0]) * k8;
        return {l, l, l, float(texel[1]) * k8};
    }
    case D3DFMT_L8: {
        float l = float(texel[0]) * k8;
        return {l, l, l, 1.0f};
    }
    case D3DFMT_A8: return {0.0f, 0.0f, 0.0f, float(texel[0]) * k8};
    case D3DFMT_A2R10G10B10: {
        uint32_t p;
        std::memcpy(&p, texel, 4);
        constexpr float k10 = 1.0f / 1023.0f;
        // Two alpha bits allow only 0, 1/3, 2/3 and 1.
        return {float((p >> 20) & 1023) * k10, float((p >> 10) & 1023) * k10, float(p & 1023) * k10,
                float(p >> 30) / 3.0f};
    }
    case D3DFMT_A16B16G16R16F: {
        uint16_t h[4];
        std::memcpy(h, texel, 8);
        // Red comes first in memory. Nothing is clamped here, so results may lie outside [0, 1].
        return {umbra::HalfToFloat(h[0]), umbra::HalfToFloat(h[1]), umbra::HalfToFloat(h[2]), umbra::HalfToFloat(h[3])};
    }
    case D3DFMT_R32F: {
        // The channels the format lacks read 1, as Direct3D 9 sets them.
        float r;
        std::memcpy(&r, texel, 4);
        return {r, 1.0f, 1.0f, 1.0f};
    }
    // Formats without a case decode as opaque black.
    default: return {0.0f, 0.0f, 0.0f, 1.0f};
    }
}

}  // namespace umbra::d3d9
