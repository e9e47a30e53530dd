// IDirect3DIndexBuffer9 (see index_buffer.h).
#include "index_buffer.h"

namespace umbra::d3d9 {

// Wraps a block of memory as an index buffer: construction sizes the block, Lock and Unlock pass
// straight to it, and GetDesc reports its size with the recorded usage and format.
Direct3DIndexBuffer9::Direct3DIndexBuffer9(Direct3DDevice9* device, UINT length, DWORD usage, D3DFORMAT format,
                                           D3DPOOL pool)
    : Resource(device, nullptr, false, pool), memory_(length), usage_(usage), format_(format) {}

// IDirect3DIndexBuffer9

HRESULT Direct3DIndexBuffer9::Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) {
    // Flags is not passed on, so the memory sees only the offset and size.
    return memory_.Lock(OffsetToLock, SizeToLock, ppbData);
}

HRESULT Direct3DIndexBuffer9::Unlock() { return memory_.Unlock(); }

HRESULT Direct3DIndexBuffer9::GetDesc(D3DINDEXBUFFER_DESC* pDesc) {
    if (!pDesc) return D3DERR_INVALIDCALL;
    *pDesc = D3DINDEXBUFFER_DESC{format_, D3DRTYPE_INDEXBUFFER, usage_, Pool(), memory_.Size()};
    return D3D_OK;
}

// Internal methods

bool Direct3DIndexBuffer9::Implements(REFIID riid) const {
    // IDirect3DResource9 is a base of IDirect3DIndexBuffer9, so both names are accepted.
    return IsEqualGUID(riid, IID_IDirect3DIndexBuffer9) || IsEqualGUID(riid, IID_IDirect3DResource9);
}

}  // namespace umbra::d3d9
