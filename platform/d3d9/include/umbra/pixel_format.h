// Stored pixels of the formats the device keeps, shared by the device (copies,
// fills, presentation, sampling) and the utility library (texture loading,
// saving and filling): their size, the rows of a surface as Direct3D lays
// them out, and their conversion to and from ARGB. The block-compressed
// formats (DXT1-DXT5) have no pixel of their own: umbra/block_format.h
// decodes their blocks.
#pragma once

#include <d3d9types.h>

#include <cstdint>
#include <cstring>

namespace umbra {

// Bytes of one pixel; 0 for formats the device does not store.
constexpr UINT BytesPerPixel(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A16B16G16R16F: return 8;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_R32F:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D32: return 4;
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: return 2;
    case D3DFMT_L8:
    case D3DFMT_A8: return 1;
    default: return 0;
    }
}

// Bytes of one 4x4 block of a block-compressed format; 0 for any other.
constexpr UINT BlockBytes(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_DXT1: return 8;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return 16;
    default: return 0;
    }
}

constexpr bool IsBlockFormat(D3DFORMAT format) { return BlockBytes(format) != 0; }

// The pitch Direct3D gives a surface `width` texels wide (of a row of blocks
// for a compressed format, every block counted whole), and the rows it has.
constexpr UINT RowPitch(D3DFORMAT format, UINT width) {
    if (IsBlockFormat(format)) return (width + 3) / 4 * BlockBytes(format);
    return (width * BytesPerPixel(format) + 3) & ~3u;
}

constexpr UINT RowCount(D3DFORMAT format, UINT height) { return IsBlockFormat(format) ? (height + 3) / 4 : height; }

// 16-bit floats (s10e5), as the half-float formats and vertex types store them.
inline float HalfToFloat(uint16_t h) {
    const uint32_t sign = uint32_t(h >> 15) << 31, exp = (h >> 10) & 31, mant = h & 1023;
    uint32_t bits;
    if (exp == 0) {
        float f = float(mant) / 16777216.0f;  // subnormal: mant · 2^-24
        std::memcpy(&bits, &f, 4);
        bits |= sign;
    } else if (exp == 31) {
        bits = sign | 0x7F800000u | (mant << 13);
    } else {
        bits = sign | ((exp + 112) << 23) | (mant << 13);
    }
    float out;
    std::memcpy(&out, &bits, 4);
    return out;
}

// Rounded to nearest even; beyond the largest half, infinity; NaN stays NaN.
inline uint16_t FloatToHalf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const uint32_t sign = (bits >> 16) & 0x8000u, magnitude = bits & 0x7FFFFFFFu;
    if (magnitude >= 0x7F800000u) return uint16_t(sign | 0x7C00u | (magnitude > 0x7F800000u ? 0x200u : 0));
    if (magnitude >= 0x477FF000u) return uint16_t(sign | 0x7C00u);
    if (magnitude < 0x38800000u) {
        // Subnormal halves: m · 2^-24, m rounded to nearest even by the float addition.
        float scaled = (f < 0 ? -f : f) * 16777216.0f;
        scaled = (scaled + 8388608.0f) - 8388608.0f;
        return uint16_t(sign | uint32_t(scaled));
    }
    const uint32_t rounded = magnitude + 0xFFFu + ((magnitude >> 13) & 1);
    return uint16_t(sign | ((rounded - 0x38000000u) >> 13));
}

namespace pixel_detail {

// Widens an n-bit channel to 8 bits by replicating its high bits.
inline uint32_t Widen(uint32_t value, int bits) {
    switch (bits) {
    case 1: return value ? 0xFF : 0;
    case 4: return value * 0x11;
    case 5: return (value << 3) | (value >> 2);
    case 6: return (value << 2) | (value >> 4);
    default: return value;
    }
}

// Narrows an 8-bit channel to n bits, rounding to nearest.
inline uint32_t Narrow(uint32_t value, int bits) { return (value * ((1u << bits) - 1) + 127) / 255; }

inline uint16_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A float channel as 8 bits: clamped to [0, 1], NaN as 0.
inline uint32_t UnitByte(float f) { return f > 0 ? (f < 1 ? uint32_t(f * 255.0f + 0.5f) : 255u) : 0u; }

}  // namespace pixel_detail

// One pixel of a colour format as 0xAARRGGBB; formats without alpha read 0xFF,
// A8 reads black with its alpha. Unknown formats read 0 and are not written.

inline D3DCOLOR ReadColor(D3DFORMAT format, const uint8_t* p) {
    using namespace pixel_detail;
    switch (format) {
    case D3DFMT_A8R8G8B8: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case D3DFMT_X8R8G8B8: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v | 0xFF000000u;
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
        uint32_t v = Load16(p);
        uint32_t a = format == D3DFMT_A4R4G4B4 ? Widen(v >> 12, 4) : 0xFF;
        return (a << 24) | (Widen((v >> 8) & 15, 4) << 16) | (Widen((v >> 4) & 15, 4) << 8) | Widen(v & 15, 4);
    }
    case D3DFMT_R5G6B5: {
        uint32_t v = Load16(p);
        return 0xFF000000u | (Widen(v >> 11, 5) << 16) | (Widen((v >> 5) & 63, 6) << 8) | Widen(v & 31, 5);
    }
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5: {
        uint32_t v = Load16(p);
        uint32_t a = format == D3DFMT_A1R5G5B5 ? Widen(v >> 15, 1) : 0xFF;
        return (a << 24) | (Widen((v >> 10) & 31, 5) << 16) | (Widen((v >> 5) & 31, 5) << 8) | Widen(v & 31, 5);
    }
    case D3DFMT_L8: return 0xFF000000u | p[0] * 0x010101u;
    case D3DFMT_A8L8: return (uint32_t(p[1]) << 24) | p[0] * 0x010101u;
    case D3DFMT_A8: return uint32_t(p[0]) << 24;
    case D3DFMT_A2R10G10B10: {
        const uint32_t v = Load32(p);
        return ((v >> 30) * 0x55u) << 24 | ((v >> 22) & 0xFF) << 16 | ((v >> 12) & 0xFF) << 8 | ((v >> 2) & 0xFF);
    }
    case D3DFMT_A16B16G16R16F: {
        auto channel = [&](int i) { return UnitByte(HalfToFloat(Load16(p + 2 * i))); };
        return channel(3) << 24 | channel(0) << 16 | channel(1) << 8 | channel(2);
    }
    case D3DFMT_R32F: {
        float r;
        std::memcpy(&r, p, 4);
        return 0xFFFF00FFu | UnitByte(r) << 16;  // green and blue read 1, as sampling does
    }
    default: return 0;
    }
}

inline void WriteColor(D3DFORMAT format, uint8_t* p, D3DCOLOR c) {
    using namespace pixel_detail;
    uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: std::memcpy(p, &c, 4); break;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        Store16(p, uint16_t((Narrow(a, 4) << 12) | (Narrow(r, 4) << 8) | (Narrow(g, 4) << 4) | Narrow(b, 4)));
        break;
    case D3DFMT_R5G6B5: Store16(p, uint16_t((Narrow(r, 5) << 11) | (Narrow(g, 6) << 5) | Narrow(b, 5))); break;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
        Store16(p, uint16_t(((a >= 128 ? 1u : 0u) << 15) | (Narrow(r, 5) << 10) | (Narrow(g, 5) << 5) | Narrow(b, 5)));
        break;
    case D3DFMT_L8:
        // Luminance from the colour with the usual video weights.
        p[0] = uint8_t((r * 77 + g * 150 + b * 29 + 128) >> 8);
        break;
    case D3DFMT_A8L8:
        p[0] = uint8_t((r * 77 + g * 150 + b * 29 + 128) >> 8);
        p[1] = uint8_t(a);
        break;
    case D3DFMT_A8: p[0] = uint8_t(a); break;
    case D3DFMT_A2R10G10B10: {
        const uint32_t v = Narrow(a, 2) << 30 | Narrow(r, 10) << 20 | Narrow(g, 10) << 10 | Narrow(b, 10);
        std::memcpy(p, &v, 4);
        break;
    }
    case D3DFMT_A16B16G16R16F: {
        const uint32_t channels[4] = {r, g, b, a};
        for (int i = 0; i < 4; ++i) Store16(p + 2 * i, FloatToHalf(float(channels[i]) / 255.0f));
        break;
    }
    case D3DFMT_R32F: {
        const float v = float(r) / 255.0f;
        std::memcpy(p, &v, 4);
        break;
    }
    default: break;
    }
}

}  // namespace umbra
