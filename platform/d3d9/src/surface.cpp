// IDirect3DSurface9 (see surface.h). Locking flushes the device's recorded
// draws first, because the renderer may still write or read this memory.
#include "surface.h"

#include "device.h"
#include "format.h"

namespace umbra::d3d9 {

std::shared_ptr<SurfaceStorage> MakeSurfaceStorage(D3DFORMAT format, UINT width, UINT height) {
    UINT bytes = BytesPerPixel(format);
    if (bytes == 0 || width == 0 || height == 0) return nullptr;
    auto storage = std::make_shared<SurfaceStorage>();
    storage->format = format;
    storage->width = width;
    storage->height = height;
    storage->pitch = (width * bytes + 3) & ~3u;
    storage->bits.assign(size_t(storage->pitch) * height, 0);
    return storage;
}

Direct3DSurface9::Direct3DSurface9(Direct3DDevice9* device, DeviceObject* container, bool implicit,
                                   std::shared_ptr<SurfaceStorage> storage, const Kind& kind)
    : Resource(device, container, implicit, kind.pool), storage_(std::move(storage)), kind_(kind) {}

// IDirect3DSurface9

HRESULT Direct3DSurface9::GetContainer(REFIID riid, void** ppContainer) {
    if (!ppContainer) return D3DERR_INVALIDCALL;
    IUnknown* container = Container() ? Container()->AsUnknown() : static_cast<IUnknown*>(Device());
    return container->QueryInterface(riid, ppContainer);
}

HRESULT Direct3DSurface9::GetDesc(D3DSURFACE_DESC* pDesc) {
    if (!pDesc) return D3DERR_INVALIDCALL;
    pDesc->Format = storage_->format;
    pDesc->Type = D3DRTYPE_SURFACE;
    pDesc->Usage = kind_.usage;
    pDesc->Pool = kind_.pool;
    pDesc->MultiSampleType = D3DMULTISAMPLE_NONE;
    pDesc->MultiSampleQuality = 0;
    pDesc->Width = storage_->width;
    pDesc->Height = storage_->height;
    return D3D_OK;
}

HRESULT Direct3DSurface9::LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) {
    if (!pLockedRect) return D3DERR_INVALIDCALL;
    pLockedRect->pBits = nullptr;
    pLockedRect->Pitch = 0;
    RECT rect;
    if (!kind_.lockable || locked_ || !ResolveRect(pRect, &rect)) return D3DERR_INVALIDCALL;
    Device()->FlushRendering();
    locked_ = true;
    pLockedRect->Pitch = INT(storage_->pitch);
    pLockedRect->pBits = storage_->Row(UINT(rect.top)) + size_t(rect.left) * BytesPerPixel(storage_->format);
    return D3D_OK;
}

HRESULT Direct3DSurface9::UnlockRect() {
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    return D3D_OK;
}

HRESULT Direct3DSurface9::GetDC(HDC* phdc) {
    // Drawing with GDI into a surface is not offered.
    if (phdc) *phdc = nullptr;
    return D3DERR_INVALIDCALL;
}

HRESULT Direct3DSurface9::ReleaseDC(HDC) { return D3DERR_INVALIDCALL; }

// Internal methods

bool Direct3DSurface9::ResolveRect(const RECT* rect, RECT* out) const {
    if (!rect) {
        *out = RECT{0, 0, LONG(storage_->width), LONG(storage_->height)};
        return true;
    }
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        rect->right > LONG(storage_->width) || rect->bottom > LONG(storage_->height))
        return false;
    *out = *rect;
    return true;
}

bool Direct3DSurface9::Implements(REFIID riid) const {
    return IsEqualGUID(riid, IID_IDirect3DSurface9) || IsEqualGUID(riid, IID_IDirect3DResource9);
}

}  // namespace umbra::d3d9
