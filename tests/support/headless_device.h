// Present parameters for a device on a test window of the headless host.
#pragma once

#include <d3d9.h>

namespace umbra_test {

// One X8R8G8B8 back buffer of `width` x `height` on `window`, windowed,
// discarded and presented at once; no depth buffer.
inline D3DPRESENT_PARAMETERS WindowedParameters(HWND window, UINT width, UINT height)
{
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    p.Windowed = TRUE;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return p;
}

}  // namespace umbra_test
