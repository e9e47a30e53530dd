// Facts about the pixel formats this device stores: which ones may serve as
// display, back-buffer, depth or texture formats, and their bits.
#pragma once

#include <d3d9.h>

#include "umbra/pixel_format.h"

#include <cstdint>

namespace umbra::d3d9 {

// Display formats: X8R8G8B8, and the 16-bit R5G6B5 and X1R5G5B5 (presented
// through a conversion where the desktop is not of them). A window shows in
// the desktop's format, R5G6B5 on a desktop of 16-bit pixels.
bool IsDisplayFormat(D3DFORMAT format);
bool IsBackBufferFormat(D3DFORMAT format);
// Back buffers of a display format: A8R8G8B8 and X8R8G8B8 on X8R8G8B8, each
// 16-bit format on itself.
bool IsBackBufferFormatFor(D3DFORMAT display, D3DFORMAT backBuffer);
D3DFORMAT DisplayFormatOf(D3DFORMAT backBuffer);
bool IsDepthFormat(D3DFORMAT format);
bool IsLockableDepthFormat(D3DFORMAT format);
// Formats a texture, plain surface or render target of ours can hold.
bool IsColorFormat(D3DFORMAT format);
bool IsRenderTargetFormat(D3DFORMAT format);

// The samples a pixel of a multisample type and quality has: 1 for NONE, 2,
// 4 or 8 for those types (quality 0), and 2, 4 or 8 for NONMASKABLE of
// quality 0, 1 or 2; 0 for what the device does not render.
UINT SampleCountOf(D3DMULTISAMPLE_TYPE type, DWORD quality);
// The quality levels of a type: 3 for NONMASKABLE, 1 for the others it renders, 0 else.
DWORD QualityLevelsOf(D3DMULTISAMPLE_TYPE type);

UINT DepthBitsOf(D3DFORMAT format);
UINT StencilBitsOf(D3DFORMAT format);

// One pixel to and from 0xAARRGGBB.
using umbra::ReadColor;
using umbra::WriteColor;

}  // namespace umbra::d3d9
