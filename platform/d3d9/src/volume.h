// IDirect3DVolume9: one level of a volume texture over one SurfaceStorage
// with its depth slices; its texture owns it.
#pragma once

#include "pipeline/pipeline.h"
#include "resource.h"

#include <memory>

namespace umbra::d3d9 {

class TextureObject;

class Direct3DVolume9 final : public DeviceChild<IDirect3DVolume9> {
public:
    Direct3DVolume9(Direct3DDevice9* device, DeviceObject* container, std::shared_ptr<SurfaceStorage> storage,
                    D3DPOOL pool, DWORD usage);

    // IDirect3DVolume9
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return DeviceOf(ppDevice); }
    HRESULT SetPrivateData(REFGUID refguid, const void* pData, DWORD SizeOfData, DWORD Flags) override {
        return privateData_.Set(refguid, pData, SizeOfData, Flags);
    }
    HRESULT GetPrivateData(REFGUID refguid, void* pData, DWORD* pSizeOfData) override {
        return privateData_.Get(refguid, pData, pSizeOfData);
    }
    HRESULT FreePrivateData(REFGUID refguid) override { return privateData_.Free(refguid); }
    HRESULT GetContainer(REFIID riid, void** ppContainer) override;
    HRESULT GetDesc(D3DVOLUME_DESC* pDesc) override;
    HRESULT LockBox(D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox, DWORD Flags) override;
    HRESULT UnlockBox() override;

    // Internal methods
    const std::shared_ptr<SurfaceStorage>& Storage() const { return storage_; }
    // The texture whose dirty region the locks of this level (`level`) add to.
    void ReportLocksTo(TextureObject* texture, UINT level) {
        texture_ = texture;
        level_ = level;
    }

private:
    bool Implements(REFIID riid) const override { return IsEqualGUID(riid, IID_IDirect3DVolume9); }

    std::shared_ptr<SurfaceStorage> storage_;
    D3DPOOL pool_;
    DWORD usage_;
    bool locked_ = false;
    PrivateData privateData_;
    TextureObject* texture_ = nullptr;
    UINT level_ = 0;
};

}  // namespace umbra::d3d9
