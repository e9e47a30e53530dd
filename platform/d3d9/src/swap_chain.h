// IDirect3DSwapChain9: the device's implicit swap chain, or an additional
// one for another window (which the application holds, and which blocks
// Reset while it lives), with its back buffer and presentation parameters;
// presenting goes through the device.
#pragma once

#include "device_object.h"
#include "surface.h"

namespace umbra::d3d9 {

class Direct3DSwapChain9 final : public DeviceChild<IDirect3DSwapChain9> {
public:
    Direct3DSwapChain9(Direct3DDevice9* device, const D3DPRESENT_PARAMETERS& parameters, bool implicit = true);
    ~Direct3DSwapChain9() override;

    // IDirect3DSwapChain9
    HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                    const RGNDATA* pDirtyRegion, DWORD dwFlags) override;
    HRESULT GetFrontBufferData(IDirect3DSurface9* pDestSurface) override;
    HRESULT GetBackBuffer(UINT iBackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface9** ppBackBuffer) override;
    HRESULT GetRasterStatus(D3DRASTER_STATUS* pRasterStatus) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE* pMode) override;
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return DeviceOf(ppDevice); }
    HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* pPresentationParameters) override;

    // Internal methods
    // False when the back buffer cannot be made (a format we cannot store).
    bool Valid() const { return backBuffer_ != nullptr; }
    Direct3DSurface9* BackBuffer() const { return backBuffer_; }
    const D3DPRESENT_PARAMETERS& Parameters() const { return parameters_; }

private:
    bool Implements(REFIID riid) const override { return IsEqualGUID(riid, IID_IDirect3DSwapChain9); }

    D3DPRESENT_PARAMETERS parameters_;
    Direct3DSurface9* backBuffer_ = nullptr;  // owned
};

}  // namespace umbra::d3d9
