// IDirect3DVolume9 (see volume.h). Locking flushes the device's recorded
// draws first, because the renderer may still read this memory.
#include "volume.h"

#include "device.h"
#include "texture.h"

namespace umbra::d3d9 {

Direct3DVolume9::Direct3DVolume9(Direct3DDevice9* device, DeviceObject* container,
                                 std::shared_ptr<SurfaceStorage> storage, D3DPOOL pool, DWORD usage)
    : DeviceChild(device, container, true, false), storage_(std::move(storage)), pool_(pool), usage_(usage) {}

HRESULT Direct3DVolume9::GetContainer(REFIID riid, void** ppContainer) {
    if (!ppContainer) return D3DERR_INVALIDCALL;
    IUnknown* container = Container() ? Container()->AsUnknown() : static_cast<IUnknown*>(Device());
    return container->QueryInterface(riid, ppContainer);
}

HRESULT Direct3DVolume9::GetDesc(D3DVOLUME_DESC* pDesc) {
    if (!pDesc) return D3DERR_INVALIDCALL;
    *pDesc = D3DVOLUME_DESC{storage_->format, D3DRTYPE_VOLUME,  usage_,         pool_,
                            storage_->width,  storage_->height, storage_->depth};
    return D3D_OK;
}

// A box must lie inside the volume, and not be empty or inverted; writing
// through one that reaches outside would run past the volume's memory.
HRESULT Direct3DVolume9::LockBox(D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox, DWORD Flags) {
    if (!pLockedVolume) return D3DERR_INVALIDCALL;
    *pLockedVolume = {};
    if (locked_ || (pool_ == D3DPOOL_DEFAULT && !(usage_ & D3DUSAGE_DYNAMIC))) return D3DERR_INVALIDCALL;
    const SurfaceStorage& s = *storage_;
    if (pBox && (pBox->Left >= pBox->Right || pBox->Top >= pBox->Bottom || pBox->Front >= pBox->Back ||
                 pBox->Right > s.width || pBox->Bottom > s.height || pBox->Back > s.depth))
        return D3DERR_INVALIDCALL;
    Device()->FlushRendering();
    locked_ = true;
    if (texture_ && !(Flags & (D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE))) texture_->AddDirty(0, level_, pBox);
    pLockedVolume->RowPitch = INT(s.pitch);
    pLockedVolume->SlicePitch = INT(s.slicePitch);
    const D3DBOX b = pBox ? *pBox : D3DBOX{0, 0, s.width, s.height, 0, s.depth};
    pLockedVolume->pBits = storage_->bits.data() + size_t(b.Front) * s.slicePitch + size_t(b.Top) * s.pitch +
                           size_t(b.Left) * BytesPerPixel(s.format);
    return D3D_OK;
}

HRESULT Direct3DVolume9::UnlockBox() {
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    return D3D_OK;
}

}  // namespace umbra::d3d9
