// What a device can hold: the nearest texture format it offers to the one
// asked for, and the size, level count and format a new texture will get.
#pragma once

#include <d3dx9tex.h>

#include <functional>

namespace umbra::d3dx {

// The first format of `wanted`'s list of near formats (itself first) that
// `offered` accepts; D3DFMT_UNKNOWN when it accepts none of them. A format we
// cannot write has only itself on its list.
D3DFORMAT NearestFormat(D3DFORMAT wanted, const std::function<bool(D3DFORMAT)>& offered);

// Formats that texture loading and filling write (umbra/pixel_format.h), and
// whether one of them has an alpha channel.
bool IsWritableFormat(D3DFORMAT format);
bool HasAlpha(D3DFORMAT format);

}  // namespace umbra::d3dx
