// Pixel format facts and single-pixel conversions (see format.h).
#include "format.h"

namespace umbra::d3d9 {

// Sorts format and multisample values by plain comparisons and switches, with no state, so calls
// may come in any order. Values not named give false or 0, except in DisplayFormatOf, which has a
// default. The back-buffer and render-target tests both end in IsBackBufferFormatFor, so a change
// there moves both.
bool IsDisplayFormat(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5;
}

// D16 maps to X8R8G8B8 like any other unlisted format, but then fails the pair test, so the
// default lets nothing wrong through.
bool IsBackBufferFormat(D3DFORMAT format) { return IsBackBufferFormatFor(DisplayFormatOf(format), format); }

bool IsBackBufferFormatFor(D3DFORMAT display, D3DFORMAT backBuffer) {
    if (display == D3DFMT_X8R8G8B8) return backBuffer == D3DFMT_A8R8G8B8 || backBuffer == D3DFMT_X8R8G8B8;
    return IsDisplayFormat(display) && backBuffer == display;
}

// Not a validity check: D3DFMT_UNKNOWN also gives X8R8G8B8.
D3DFORMAT DisplayFormatOf(D3DFORMAT backBuffer) {
    return backBuffer == D3DFMT_R5G6B5 || backBuffer == D3DFMT_X1R5G5B5 ? backBuffer : D3DFMT_X8R8G8B8;
}

bool IsDepthFormat(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D24X8:
    case D3DFMT_D24S8:
    case D3DFMT_D32: return true;
    default: return false;
    }
}

bool IsLockableDepthFormat(D3DFORMAT format) { return format == D3DFMT_D16_LOCKABLE; }

bool IsColorFormat(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_R5G6B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_L8:
    case D3DFMT_A8:
    case D3DFMT_A8L8:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_R32F:
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return true;
    default: return false;
    }
}

// Narrower than IsColorFormat: R32F can be stored but not rendered to.
bool IsRenderTargetFormat(D3DFORMAT format) { return IsBackBufferFormat(format); }

DWORD QualityLevelsOf(D3DMULTISAMPLE_TYPE type) {
    switch (type) {
    case D3DMULTISAMPLE_NONMASKABLE: return 3;
    case D3DMULTISAMPLE_NONE:
    case D3DMULTISAMPLE_2_SAMPLES:
    case D3DMULTISAMPLE_4_SAMPLES:
    case D3DMULTISAMPLE_8_SAMPLES: return 1;
    default: return 0;
    }
}

UINT SampleCountOf(D3DMULTISAMPLE_TYPE type, DWORD quality) {
    // Also refuses unsupported types, whose zero levels no quality is below.
    if (quality >= QualityLevelsOf(type)) return 0;
    // Quality 2 gives 2 << 2 = 8 samples.
    if (type == D3DMULTISAMPLE_NONMASKABLE) return 2u << quality;
    // The remaining enumerators equal their sample counts; NONE is 0 and so needs its own case.
    return type == D3DMULTISAMPLE_NONE ? 1 : UINT(type);
}

UINT DepthBitsOf(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: return 16;
    case D3DFMT_D24X8:
    case D3DFMT_D24S8: return 24;
    case D3DFMT_D32: return 32;
    default: return 0;
    }
}

UINT StencilBitsOf(D3DFORMAT format) { return format == D3DFMT_D24S8 ? 8 : 0; }

}  // namespace umbra::d3d9
