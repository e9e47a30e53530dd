// IDirect3DSurface9 (see surface.h). Locking flushes the device's recorded
// draws first, because the renderer may still write or read this memory.
#include "surface.h"

#include "device.h"
#include "format.h"
#include "texture.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace umbra::d3d9 {

// Allocates pixel memory and wraps it in surfaces that an application can lock or draw into
// through GDI. One zeroed block backs a whole mip chain; each storage sees its own part through a
// span and shares ownership of the block. LockRect and GetDC exclude one another through IsLocked,
// and both flush the device's rendering before the pixels change hands. The GDI view is a 32-bit
// copy: GetDC fills it, ReleaseDC writes it back, and the destructor only frees it.
std::shared_ptr<SurfaceStorage> MakeSurfaceStorage(D3DFORMAT format, UINT width, UINT height, UINT samples,
                                                   bool maskable) {
    // The sample planes lie as a volume's slices would.
    auto chain = MakeMipChainStorage(format, width, height, 1, samples);
    // Empty means a format without a row size, a zero width, height or sample count, or a failed
    // allocation.
    if (chain.empty()) return nullptr;
    // The sample count was passed as the depth to get one slice per sample. The surface itself is
    // flat, so depth goes back to 1 and a sample plane is reached through the slice index.
    chain[0]->depth = 1;
    chain[0]->samples = samples;
    chain[0]->maskable = maskable;
    return chain[0];
}

std::vector<std::shared_ptr<SurfaceStorage>> MakeMipChainStorage(D3DFORMAT format, UINT width, UINT height, UINT levels,
                                                                 UINT depth, UINT faces) {
    std::vector<std::shared_ptr<SurfaceStorage>> chain;
    if (RowPitch(format, 1) == 0 || width == 0 || height == 0 || depth == 0) return chain;
    size_t total = 0;
    // All levels of one face come before the next face, so a storage sits at index face * levels +
    // level; the cube texture relies on this order.
    for (UINT face = 0; face < faces; ++face) {
        for (UINT level = 0; level < levels; ++level) {
            auto storage = std::make_shared<SurfaceStorage>();
            storage->format = format;
            // Extents stop at 1: an 8x2 top level is followed by 4x1, 2x1 and 1x1.
            storage->width = std::max(1u, width >> level);
            storage->height = std::max(1u, height >> level);
            storage->depth = std::max(1u, depth >> level);
            storage->pitch = RowPitch(format, storage->width);
            storage->slicePitch = storage->pitch * RowCount(format, storage->height);
            total += size_t(storage->slicePitch) * storage->depth;
            chain.push_back(std::move(storage));
        }
    }
    // The trailing parentheses zero the array, and nothrow turns a failed pixel allocation into
    // the empty result below.
    std::shared_ptr<uint8_t[]> memory(new (std::nothrow) uint8_t[total]());
    if (!memory) return {};
    size_t offset = 0;
    // Offsets are handed out in a second pass, once the total is known and the block exists. With
    // unpadded rows, a 4x4 chain of 32-bit texels has levels of 64, 16 and 4 bytes at offsets 0,
    // 64 and 80.
    for (auto& storage : chain) {
        const size_t size = size_t(storage->slicePitch) * storage->depth;
        storage->memory = memory;
        storage->bits = std::span<uint8_t>(memory.get() + offset, size);
        offset += size;
    }
    return chain;
}

Direct3DSurface9::Direct3DSurface9(Direct3DDevice9* device, DeviceObject* container, bool implicit,
                                   std::shared_ptr<SurfaceStorage> storage, const Kind& kind)
    : Resource(device, container, implicit, kind.pool), storage_(std::move(storage)), kind_(kind) {}

Direct3DSurface9::~Direct3DSurface9() { CloseGdiView(); }

// IDirect3DSurface9

HRESULT Direct3DSurface9::GetContainer(REFIID riid, void** ppContainer) {
    if (!ppContainer) return D3DERR_INVALIDCALL;
    // A surface without a container passes the query to the device, so the caller can reach
    // IDirect3DDevice9 through it.
    IUnknown* container = Container() ? Container()->AsUnknown() : static_cast<IUnknown*>(Device());
    return container->QueryInterface(riid, ppContainer);
}

HRESULT Direct3DSurface9::GetDesc(D3DSURFACE_DESC* pDesc) {
    if (!pDesc) return D3DERR_INVALIDCALL;
    pDesc->Format = storage_->format;
    pDesc->Type = D3DRTYPE_SURFACE;
    pDesc->Usage = kind_.usage;
    pDesc->Pool = kind_.pool;
    pDesc->MultiSampleType = kind_.multisample;
    pDesc->MultiSampleQuality = kind_.multisampleQuality;
    pDesc->Width = storage_->width;
    pDesc->Height = storage_->height;
    return D3D_OK;
}

// All checks come before the flush and before `locked_` is set, so a refused lock changes neither
// the lock state nor the dirty region. The output is cleared early, so a refusal after that leaves
// a null pointer and a zero pitch.
HRESULT Direct3DSurface9::LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) {
    if (!pLockedRect) return D3DERR_INVALIDCALL;
    pLockedRect->pBits = nullptr;
    pLockedRect->Pitch = 0;
    if (!kind_.lockable || IsLocked() || storage_->samples > 1) return D3DERR_INVALIDCALL;
    // Direct3D 9 does not check a lock's rectangle and points at its top-left
    // corner, even for empty and inverted rectangles; one that reaches outside
    // the surface is refused here, because writing through it would run past
    // the surface's memory.
    LONG left = 0, top = 0;
    const D3DFORMAT format = storage_->format;
    if (pRect) {
        const LONG w = LONG(storage_->width), h = LONG(storage_->height);
        for (LONG x : {pRect->left, pRect->right})
            if (x < 0 || x > w) return D3DERR_INVALIDCALL;
        for (LONG y : {pRect->top, pRect->bottom})
            if (y < 0 || y > h) return D3DERR_INVALIDCALL;
        // The range test lets left equal the width, where no texel starts: on a 64x64 surface a
        // left of 64 is refused, though a right of 64 is fine.
        if (pRect->left == w || pRect->top == h) return D3DERR_INVALIDCALL;
        // A compressed surface locks whole blocks: every side on a block
        // boundary or the surface's edge.
        if (IsBlockFormat(format)) {
            // On a surface 10 texels wide, right edges of 8 and 10 pass and 6 does not.
            auto aligned = [](LONG v, LONG edge) { return v % 4 == 0 || v == edge; };
            if (pRect->left % 4 || pRect->top % 4 || !aligned(pRect->right, w) || !aligned(pRect->bottom, h))
                return D3DERR_INVALIDCALL;
        }
        left = pRect->left;
        top = pRect->top;
    }
    Device()->FlushRendering();
    locked_ = true;
    // The region is recorded at lock time, since UnlockRect knows neither the rectangle nor the
    // flags.
    if (texture_ && !(Flags & (D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE))) {
        // D3DBOX lists Front and Back last, so 0, 1 is the single slice of a flat level.
        const D3DBOX box =
            pRect ? D3DBOX{UINT(pRect->left), UINT(pRect->top), UINT(pRect->right), UINT(pRect->bottom), 0, 1}
                  : D3DBOX{};
        texture_->AddDirty(face_, level_, pRect ? &box : nullptr);
    }
    pLockedRect->Pitch = INT(storage_->pitch);
    // Rows of a block format are rows of blocks: with 8-byte blocks, left 8 and top 4 give row 1,
    // byte 16.
    if (IsBlockFormat(format))
        pLockedRect->pBits = storage_->Row(UINT(top / 4)) + size_t(left / 4) * BlockBytes(format);
    else
        pLockedRect->pBits = storage_->Row(UINT(top)) + size_t(left) * BytesPerPixel(format);
    return D3D_OK;
}

HRESULT Direct3DSurface9::UnlockRect() {
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    return D3D_OK;
}

// GDI draws into the formats Direct3D 9 gives a DC for, in any pool (GDI
// itself keeps a 32-bit copy, which ReleaseDC writes back).
HRESULT Direct3DSurface9::GetDC(HDC* phdc) {
    if (!phdc) return D3DERR_INVALIDCALL;
    switch (storage_->format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: break;
    default: return D3DERR_INVALIDCALL;
    }
    if (IsLocked() || IsDepthStencil() || storage_->samples > 1) return D3DERR_INVALIDCALL;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = LONG(storage_->width);
    info.bmiHeader.biHeight = -LONG(storage_->height);  // top-down, as the surface
    info.bmiHeader.biPlanes = 1;
    // Rows of 32-bit pixels need no padding in a DIB, so CopyForGdi can step through the bitmap by
    // width alone.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    GdiView view;
    void* bits = nullptr;
    view.bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    view.dc = view.bitmap ? CreateCompatibleDC(nullptr) : nullptr;
    if (!view.dc) {
        // `dc_` does not hold the bitmap yet, so nothing else would free it.
        if (view.bitmap) DeleteObject(view.bitmap);
        return D3DERR_INVALIDCALL;
    }
    view.bits = static_cast<uint32_t*>(bits);
    // The DC's first bitmap is kept because CloseGdiView must select it again before deleting
    // ours.
    view.previous = SelectObject(view.dc, view.bitmap);
    // Queued draws must land before the copy is taken, or ReleaseDC would write older pixels over
    // them.
    Device()->FlushRendering();
    // Has to come before CopyForGdi, which writes through `dc_.bits`.
    dc_ = view;
    CopyForGdi(true);
    *phdc = dc_.dc;
    return D3D_OK;
}

HRESULT Direct3DSurface9::ReleaseDC(HDC hdc) {
    if (!dc_.dc || hdc != dc_.dc) return D3DERR_INVALIDCALL;
    // The copy back must come first, as CloseGdiView deletes the bitmap that holds the pixels.
    CopyForGdi(false);
    CloseGdiView();
    return D3D_OK;
}

// Internal methods

// 32-bit pixels keep every byte, the alpha (or unused) one included, as GDI
// would find them in the surface itself; 16-bit ones are converted.
void Direct3DSurface9::CopyForGdi(bool toGdi) {
    const UINT bytes = BytesPerPixel(storage_->format);
    for (UINT y = 0; y < storage_->height; ++y) {
        uint8_t* row = storage_->Row(y);
        uint32_t* gdi = dc_.bits + size_t(y) * storage_->width;
        // The storage's rows lie a pitch apart and the bitmap's lie width * 4 bytes apart, so even
        // equal pixel sizes are copied row by row.
        if (bytes == 4) {
            if (toGdi)
                std::memcpy(gdi, row, size_t(storage_->width) * 4);
            else
                std::memcpy(row, gdi, size_t(storage_->width) * 4);
            continue;
        }
        for (UINT x = 0; x < storage_->width; ++x) {
            if (toGdi)
                gdi[x] = ReadColor(storage_->format, row + x * bytes);
            else
                WriteColor(storage_->format, row + x * bytes, gdi[x]);
        }
    }
}

void Direct3DSurface9::CloseGdiView() {
    // Lets the destructor call this whether or not a DC is out.
    if (!dc_.dc) return;
    SelectObject(dc_.dc, dc_.previous);
    DeleteDC(dc_.dc);
    DeleteObject(dc_.bitmap);
    dc_ = {};
}

// Stricter than LockRect: empty and inverted rectangles are refused as well. `out` is written only
// on success.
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
