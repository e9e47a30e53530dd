// IDirect3DVertexBuffer9: vertex data for the streams.
#pragma once

#include "buffer_memory.h"
#include "resource.h"

namespace umbra::d3d9 {

class Direct3DVertexBuffer9 final : public Resource<IDirect3DVertexBuffer9> {
public:
    Direct3DVertexBuffer9(Direct3DDevice9* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);

    // IDirect3DResource9
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }

    // IDirect3DVertexBuffer9
    HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* pDesc) override;

    // Internal methods
    const BufferMemory& Memory() const { return memory_; }

private:
    bool Implements(REFIID riid) const override;

    BufferMemory memory_;
    DWORD usage_;
    DWORD fvf_;
};

}  // namespace umbra::d3d9
