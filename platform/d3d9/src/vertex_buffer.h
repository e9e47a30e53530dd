// IDirect3DVertexBuffer9: vertex data for the streams.
#pragma once

#include "buffer.h"

namespace umbra::d3d9 {

// Adds to the shared Buffer the one thing particular to vertex data, the flexible vertex format
// given at creation. GetDesc reports it beside the size, usage and pool that the base keeps.
class Direct3DVertexBuffer9 final
    : public Buffer<IDirect3DVertexBuffer9, D3DRTYPE_VERTEXBUFFER, IID_IDirect3DVertexBuffer9> {
public:
    Direct3DVertexBuffer9(Direct3DDevice9* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
        : Buffer(device, length, usage, pool), fvf_(fvf) {}

    // IDirect3DVertexBuffer9
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* pDesc) override {
        if (!pDesc) return D3DERR_INVALIDCALL;
        *pDesc = D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, Usage(), Pool(), Memory().Size(), fvf_};
        return D3D_OK;
    }

    // Internal methods
    DWORD Fvf() const { return fvf_; }

private:
    // Set by the constructor only and not validated there.
    DWORD fvf_;
};

}  // namespace umbra::d3d9
