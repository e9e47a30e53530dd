// Facts about the pixel formats this device stores: which ones may serve as
// display, back-buffer, depth or texture formats, and their bits.
#pragma once

#include <d3d9.h>

#include "umbra/pixel_format.h"

#include <cstdint>

namespace umbra::d3d9 {

// Display formats: the desktop's X8R8G8B8, and R5G6B5 for fullscreen modes
// (presented through a conversion).
constexpr D3DFORMAT kDesktopFormat = D3DFMT_X8R8G8B8;
bool IsDisplayFormat(D3DFORMAT format);
bool IsBackBufferFormat(D3DFORMAT format);
// Back buffers of a display format: A8R8G8B8 and X8R8G8B8 on X8R8G8B8, R5G6B5 on R5G6B5.
bool IsBackBufferFormatFor(D3DFORMAT display, D3DFORMAT backBuffer);
D3DFORMAT DisplayFormatOf(D3DFORMAT backBuffer);
bool IsDepthFormat(D3DFORMAT format);
bool IsLockableDepthFormat(D3DFORMAT format);
// Formats a texture, plain surface or render target of ours can hold.
bool IsColorFormat(D3DFORMAT format);
bool IsRenderTargetFormat(D3DFORMAT format);

UINT DepthBitsOf(D3DFORMAT format);
UINT StencilBitsOf(D3DFORMAT format);

// One pixel to and from 0xAARRGGBB.
using umbra::ReadColor;
using umbra::WriteColor;

}  // namespace umbra::d3d9
