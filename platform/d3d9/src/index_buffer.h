// IDirect3DIndexBuffer9: 16- or 32-bit indices for indexed draws.
#pragma once

#include "buffer.h"

namespace umbra::d3d9 {

// Adds the index format to the shared buffer template, which supplies the usage, pool and memory
// that GetDesc reports beside it.
class Direct3DIndexBuffer9 final
    : public Buffer<IDirect3DIndexBuffer9, D3DRTYPE_INDEXBUFFER, IID_IDirect3DIndexBuffer9> {
public:
    Direct3DIndexBuffer9(Direct3DDevice9* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
        : Buffer(device, length, usage, pool), format_(format) {}

    // IDirect3DIndexBuffer9
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* pDesc) override {
        if (!pDesc) return D3DERR_INVALIDCALL;
        *pDesc = D3DINDEXBUFFER_DESC{format_, D3DRTYPE_INDEXBUFFER, Usage(), Pool(), Memory().Size()};
        return D3D_OK;
    }

    // Internal methods
    D3DFORMAT Format() const { return format_; }

private:
    // Kept here because the template's constructor takes only the device, length, usage and pool.
    D3DFORMAT format_;
};

}  // namespace umbra::d3d9
