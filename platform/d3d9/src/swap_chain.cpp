// IDirect3DSwapChain9 (see swap_chain.h).
#include "swap_chain.h"

#include "device.h"
#include "format.h"

#include <new>

namespace umbra::d3d9 {

// Owns a single back buffer surface, built from the stored presentation parameters, and leaves
// presenting and the display queries to the device. The constructor returns no error: when the
// storage or the surface cannot be made, the back buffer stays null, so Valid must be checked
// after construction.
Direct3DSwapChain9::Direct3DSwapChain9(Direct3DDevice9* device, const D3DPRESENT_PARAMETERS& parameters, bool implicit)
    : DeviceChild(device, nullptr, implicit, !implicit), parameters_(parameters) {
    auto storage =
        MakeSurfaceStorage(parameters.BackBufferFormat, parameters.BackBufferWidth, parameters.BackBufferHeight,
                           SampleCountOf(parameters.MultiSampleType, parameters.MultiSampleQuality),
                           parameters.MultiSampleType != D3DMULTISAMPLE_NONMASKABLE);
    if (!storage) return;
    Direct3DSurface9::Kind kind{D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                                (parameters.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0,
                                parameters.MultiSampleType, parameters.MultiSampleQuality};
    // The chain is the surface's container and its owner, which is why the destructor deletes the
    // surface instead of releasing it.
    backBuffer_ = new (std::nothrow) Direct3DSurface9(device, this, true, storage, kind);
}

Direct3DSwapChain9::~Direct3DSwapChain9() { delete backBuffer_; }

// IDirect3DSwapChain9

HRESULT Direct3DSwapChain9::Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                                    const RGNDATA*, DWORD) {
    return Device()->PresentSwapChain(*this, pSourceRect, pDestRect, hDestWindowOverride);
}

HRESULT Direct3DSwapChain9::GetFrontBufferData(IDirect3DSurface9* pDestSurface) {
    return Device()->GetFrontBufferData(0, pDestSurface);
}

// With a BackBufferCount of 2, indices 0 and 1 give the same surface and index 2 is refused, with
// the output set to null.
HRESULT Direct3DSwapChain9::GetBackBuffer(UINT iBackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface9** ppBackBuffer) {
    if (!ppBackBuffer) return D3DERR_INVALIDCALL;
    *ppBackBuffer = nullptr;
    // Every back buffer of the chain is the one surface that draws land in.
    if (iBackBuffer >= parameters_.BackBufferCount || Type != D3DBACKBUFFER_TYPE_MONO || !backBuffer_)
        return D3DERR_INVALIDCALL;
    // This reference belongs to the caller, who has to release it.
    backBuffer_->AddRef();
    *ppBackBuffer = backBuffer_;
    return D3D_OK;
}

HRESULT Direct3DSwapChain9::GetRasterStatus(D3DRASTER_STATUS* pRasterStatus) {
    return Device()->GetRasterStatus(0, pRasterStatus);
}

HRESULT Direct3DSwapChain9::GetDisplayMode(D3DDISPLAYMODE* pMode) { return Device()->GetDisplayMode(0, pMode); }

HRESULT Direct3DSwapChain9::GetPresentParameters(D3DPRESENT_PARAMETERS* pPresentationParameters) {
    if (!pPresentationParameters) return D3DERR_INVALIDCALL;
    *pPresentationParameters = parameters_;
    // The caller gets a copy, so changing it does not affect the chain.
    return D3D_OK;
}

}  // namespace umbra::d3d9
