// Stored pixels of the formats the device keeps, shared by the device (copies,
// fills, presentation, sampling) and the utility library (texture loading,
// saving and filling): their size and their conversion to and from ARGB.
#pragma once

#include <d3d9types.h>

#include <cstdint>
#include <cstring>

namespace umbra {

// Bytes of one pixel; 0 for formats the device does not store.
constexpr UINT BytesPerPixel(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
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
    default: break;
    }
}

}  // namespace umbra
