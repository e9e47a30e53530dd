// The adapters this layer reports: one per display of the host, each with its
// display modes (the host's modes plus common smaller sizes at the desktop
// rate) and the capabilities of the device types it offers.
#pragma once

#include <d3d9.h>

#include <string>
#include <vector>

namespace umbra::d3d9 {

// The most primitives one draw may ask for, and the highest vertex index, as
// the caps report them.
constexpr UINT kMaxPrimitiveCount = 0x00FFFFFF;
// The largest texture side, and the largest side of a volume texture.
constexpr UINT kMaxTextureSize = 4096;
constexpr UINT kMaxVolumeExtent = 256;
constexpr UINT kMaxVertexIndex = 0x00FFFFFF;

struct Adapter {
    UINT ordinal = 0;
    std::string displayName;            // the host's name for its display
    D3DDISPLAYMODE desktop{};           // as the host reported it at start
    std::vector<D3DDISPLAYMODE> modes;  // D3DFMT_X8R8G8B8, sorted by width, height, rate
};

// A snapshot of the host's displays, primary first; never empty (a host that
// reports no display gives one 1024x768 adapter at 60 Hz).
std::vector<Adapter> ReadAdapters();

// The desktop mode of display `ordinal` now; `fallback` when the host no
// longer lists it.
D3DDISPLAYMODE CurrentDesktopMode(UINT ordinal, const D3DDISPLAYMODE& fallback);

// HAL and REF are registered; SW and anything else is not.
bool IsRegisteredDeviceType(D3DDEVTYPE type);

// Worker threads of a device type: HAL all cores, REF one.
unsigned ThreadCountOf(D3DDEVTYPE type);

// What a device of a registered type on this adapter can do.
D3DCAPS9 DeviceCapsOf(UINT ordinal, D3DDEVTYPE type);

D3DADAPTER_IDENTIFIER9 IdentifierOf(const Adapter& adapter, DWORD flags);

}  // namespace umbra::d3d9
