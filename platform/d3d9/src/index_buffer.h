// IDirect3DIndexBuffer9: 16- or 32-bit indices for indexed draws.
#pragma once

#include "buffer_memory.h"
#include "resource.h"

namespace umbra::d3d9 {

class Direct3DIndexBuffer9 final : public Resource<IDirect3DIndexBuffer9> {
public:
    Direct3DIndexBuffer9(Direct3DDevice9* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);

    // IDirect3DResource9
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }

    // IDirect3DIndexBuffer9
    HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* pDesc) override;

    // Internal methods
    const BufferMemory& Memory() const { return memory_; }
    D3DFORMAT Format() const { return format_; }

private:
    bool Implements(REFIID riid) const override;

    BufferMemory memory_;
    DWORD usage_;
    D3DFORMAT format_;
};

}  // namespace umbra::d3d9
