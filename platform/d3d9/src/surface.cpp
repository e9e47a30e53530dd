// IDirect3DSurface9 (see surface.h). Locking flushes the device's recorded
// draws first, because the renderer may still write or read this memory.
#include "surface.h"

#include "device.h"
#include "format.h"

#include <algorithm>
#include <new>

namespace umbra::d3d9 {

std::shared_ptr<SurfaceStorage> MakeSurfaceStorage(D3DFORMAT format, UINT width, UINT height) {
    auto chain = MakeMipChainStorage(format, width, height, 1);
    return chain.empty() ? nullptr : chain[0];
}

std::vector<std::shared_ptr<SurfaceStorage>> MakeMipChainStorage(D3DFORMAT format, UINT width, UINT height,
                                                                 UINT levels) {
    std::vector<std::shared_ptr<SurfaceStorage>> chain;
    const UINT bytes = BytesPerPixel(format);
    if (bytes == 0 || width == 0 || height == 0) return chain;
    size_t total = 0;
    for (UINT level = 0; level < levels; ++level) {
        auto storage = std::make_shared<SurfaceStorage>();
        storage->format = format;
        storage->width = std::max(1u, width >> level);
        storage->height = std::max(1u, height >> level);
        storage->pitch = (storage->width * bytes + 3) & ~3u;
        total += size_t(storage->pitch) * storage->height;
        chain.push_back(std::move(storage));
    }
    std::shared_ptr<uint8_t[]> memory(new (std::nothrow) uint8_t[total]());
    if (!memory) return {};
    size_t offset = 0;
    for (auto& storage : chain) {
        const size_t size = size_t(storage->pitch) * storage->height;
        storage->memory = memory;
        storage->bits = std::span<uint8_t>(memory.get() + offset, size);
        offset += size;
    }
    return chain;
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
