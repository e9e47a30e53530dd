// The vertex and the index buffer: their bytes with the Lock and
// Unlock rules, and the resource around them. The renderer copies what a draw
// reads during the draw call, so a lock never has to wait for it, and DISCARD
// can hand back the same memory.
#pragma once

#include "resource.h"

#include <d3d9.h>

#include <cstdint>
#include <vector>

namespace umbra::d3d9 {

class BufferMemory {
public:
    explicit BufferMemory(UINT size) : bytes_(size, 0) {}

    HRESULT Lock(UINT offset, UINT size, void** data) {
        if (!data) return D3DERR_INVALIDCALL;
        *data = nullptr;
        // DISCARD and NOOVERWRITE need no work here: the renderer never reads
        // a buffer after its draw call returned. Size 0 means to the end.
        if (offset > bytes_.size() || (size && size > bytes_.size() - offset)) return D3DERR_INVALIDCALL;
        ++locks_;
        *data = bytes_.data() + offset;
        return D3D_OK;
    }

    HRESULT Unlock() {
        if (locks_ == 0) return D3DERR_INVALIDCALL;
        --locks_;
        return D3D_OK;
    }

    const uint8_t* Data() const { return bytes_.data(); }
    uint8_t* Data() { return bytes_.data(); }
    UINT Size() const { return UINT(bytes_.size()); }

private:
    std::vector<uint8_t> bytes_;
    UINT locks_ = 0;  // buffer locks nest
};

// Both buffer interfaces: `I` of resource type `kType`, described by `Desc`.
// What each holds beside its bytes is one value, its layout: the index format
// of an index buffer, the vertex format (FVF) of a vertex buffer.
template <class I, class Desc, D3DRESOURCETYPE kType, const IID& kIid>
class Buffer final : public Resource<I> {
public:
    static constexpr bool kIndices = kType == D3DRTYPE_INDEXBUFFER;

    Buffer(Direct3DDevice9* device, UINT length, DWORD usage, DWORD layout, D3DPOOL pool)
        : Resource<I>(device, nullptr, false, pool), memory_(length), usage_(usage), layout_(layout) {}

    // IDirect3DResource9
    D3DRESOURCETYPE GetType() override { return kType; }

    // IDirect3DVertexBuffer9 and IDirect3DIndexBuffer9
    HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override {
        return memory_.Lock(OffsetToLock, SizeToLock, ppbData);
    }
    HRESULT Unlock() override { return memory_.Unlock(); }
    HRESULT GetDesc(Desc* pDesc) override {
        if (!pDesc) return D3DERR_INVALIDCALL;
        if constexpr (kIndices)
            *pDesc = Desc{D3DFORMAT(layout_), kType, usage_, this->Pool(), memory_.Size()};
        else
            *pDesc = Desc{D3DFMT_VERTEXDATA, kType, usage_, this->Pool(), memory_.Size(), layout_};
        return D3D_OK;
    }

    // Internal methods
    const BufferMemory& Memory() const { return memory_; }
    BufferMemory& Memory() { return memory_; }
    D3DFORMAT Format() const requires kIndices { return D3DFORMAT(layout_); }
    DWORD Fvf() const requires(!kIndices) { return layout_; }

private:
    bool Implements(REFIID riid) const override {
        return IsEqualGUID(riid, kIid) || IsEqualGUID(riid, IID_IDirect3DResource9);
    }

    BufferMemory memory_;
    DWORD usage_;
    DWORD layout_;
};

// IDirect3DIndexBuffer9: 16- or 32-bit indices for indexed draws.
using Direct3DIndexBuffer9 =
    Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC, D3DRTYPE_INDEXBUFFER, IID_IDirect3DIndexBuffer9>;
// IDirect3DVertexBuffer9: vertex data for the streams.
using Direct3DVertexBuffer9 =
    Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC, D3DRTYPE_VERTEXBUFFER, IID_IDirect3DVertexBuffer9>;

}  // namespace umbra::d3d9
