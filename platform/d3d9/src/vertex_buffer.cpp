// IDirect3DVertexBuffer9 (see vertex_buffer.h).
#include "vertex_buffer.h"

namespace umbra::d3d9 {

// Serves a vertex buffer from memory_, which gets its length at construction. Lock and Unlock pass
// straight to it and return its result, so offsets and sizes are not checked here. GetDesc
// combines its size with the usage, format and pool given at creation.
Direct3DVertexBuffer9::Direct3DVertexBuffer9(Direct3DDevice9* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : Resource(device, nullptr, false, pool), memory_(length), usage_(usage), fvf_(fvf) {}

// IDirect3DVertexBuffer9

HRESULT Direct3DVertexBuffer9::Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) {
    return memory_.Lock(OffsetToLock, SizeToLock, ppbData);
}

HRESULT Direct3DVertexBuffer9::Unlock() { return memory_.Unlock(); }

HRESULT Direct3DVertexBuffer9::GetDesc(D3DVERTEXBUFFER_DESC* pDesc) {
    // A null pDesc is refused before anything is written.
    if (!pDesc) return D3DERR_INVALIDCALL;
    *pDesc = D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage_, Pool(), memory_.Size(), fvf_};
    return D3D_OK;
}

// Internal methods

bool Direct3DVertexBuffer9::Implements(REFIID riid) const {
    return IsEqualGUID(riid, IID_IDirect3DVertexBuffer9) || IsEqualGUID(riid, IID_IDirect3DResource9);
}

}  // namespace umbra::d3d9
