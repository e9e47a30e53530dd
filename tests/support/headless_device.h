// Devices on test windows of the headless host: their present parameters,
// their creation, and reading back what they drew.
#pragma once

#include "headless_host.h"

#include <d3d9.h>

#include <vector>

namespace umbra_test {

// One X8R8G8B8 back buffer of `width` x `height` on `window`, windowed,
// discarded and presented at once; no depth buffer.
inline D3DPRESENT_PARAMETERS WindowedParameters(HWND window, UINT width, UINT height) {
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

struct WindowedDevice {
    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
};

// A HAL device with software vertex processing and WindowedParameters on a new
// window of class `className` whose client area is `width` x `height`. The
// caller releases the device and the Direct3D object and destroys the window.
inline HRESULT CreateWindowedDevice(const char* className, UINT width, UINT height, WindowedDevice* out) {
    *out = WindowedDevice{};
    out->window = CreateTestWindow({.className = className,
                                    .style = WS_OVERLAPPEDWINDOW,
                                    .width = static_cast<int>(width),
                                    .height = static_cast<int>(height),
                                    .instance = GetModuleHandleA(nullptr)});
    if (!out->window) return E_FAIL;
    out->d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!out->d3d) return E_FAIL;
    D3DPRESENT_PARAMETERS pp = WindowedParameters(out->window, width, height);
    return out->d3d->CreateDevice(0, D3DDEVTYPE_HAL, out->window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                  &out->device);
}

// Render target 0 as BGRX pixels, rows top-down and `width` apart, copied
// through a system-memory surface; empty when any step fails.
inline std::vector<uint32_t> ReadRenderTarget(IDirect3DDevice9* device, UINT width, UINT height) {
    std::vector<uint32_t> pixels;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* copy = nullptr;
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(device->GetRenderTarget(0, &target)) &&
        SUCCEEDED(
            device->CreateOffscreenPlainSurface(width, height, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr)) &&
        SUCCEEDED(device->GetRenderTargetData(target, copy)) &&
        SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        pixels.resize(size_t(width) * height);
        for (UINT y = 0; y < height; ++y) {
            const auto* row =
                reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
            for (UINT x = 0; x < width; ++x) pixels[size_t(y) * width + x] = row[x];
        }
        copy->UnlockRect();
    }
    if (copy) copy->Release();
    if (target) target->Release();
    return pixels;
}

}  // namespace umbra_test
