// What every resource shares (IDirect3DResource9): its device, private data
// attached by the application, and a priority that only managed resources
// keep. Surfaces, textures and buffers build on it.
#pragma once

#include "device_object.h"

#include <d3d9.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace umbra::d3d9 {

// Private data: bytes, or an interface that is held while attached.
class PrivateData {
public:
    PrivateData() = default;
    PrivateData(const PrivateData&) = delete;
    PrivateData& operator=(const PrivateData&) = delete;
    ~PrivateData();

    HRESULT Set(REFGUID guid, const void* data, DWORD size, DWORD flags);
    HRESULT Get(REFGUID guid, void* data, DWORD* size) const;
    HRESULT Free(REFGUID guid);

private:
    struct Entry {
        GUID guid;
        std::vector<uint8_t> bytes;
        IUnknown* object = nullptr;
    };
    std::vector<Entry> entries_;
};

template <class I>
class Resource : public DeviceChild<I> {
public:
    // IDirect3DResource9
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return this->DeviceOf(ppDevice); }
    HRESULT SetPrivateData(REFGUID refguid, const void* pData, DWORD SizeOfData, DWORD Flags) override {
        return privateData_.Set(refguid, pData, SizeOfData, Flags);
    }
    HRESULT GetPrivateData(REFGUID refguid, void* pData, DWORD* pSizeOfData) override {
        return privateData_.Get(refguid, pData, pSizeOfData);
    }
    HRESULT FreePrivateData(REFGUID refguid) override { return privateData_.Free(refguid); }
    DWORD SetPriority(DWORD PriorityNew) override {
        if (pool_ != D3DPOOL_MANAGED) return 0;
        DWORD old = priority_;
        priority_ = PriorityNew;
        return old;
    }
    DWORD GetPriority() override { return pool_ == D3DPOOL_MANAGED ? priority_ : 0; }
    void PreLoad() override {}

    // Internal methods
    D3DPOOL Pool() const { return pool_; }

protected:
    Resource(Direct3DDevice9* device, DeviceObject* container, bool implicit, D3DPOOL pool)
        : DeviceChild<I>(device, container, implicit, !implicit && pool == D3DPOOL_DEFAULT), pool_(pool) {}

private:
    D3DPOOL pool_;
    DWORD priority_ = 0;
    PrivateData privateData_;
};

}  // namespace umbra::d3d9
