// What the vertex and the index buffer share: their bytes with the Lock and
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

// The resource part of both buffer interfaces, of resource type `kType` and
// interface `kIid`; each adds its description and what it holds (a vertex
// format, an index format).
template <class I, D3DRESOURCETYPE kType, const IID& kIid>
class Buffer : public Resource<I> {
public:
    // IDirect3DResource9
    D3DRESOURCETYPE GetType() override { return kType; }

    // IDirect3DVertexBuffer9 and IDirect3DIndexBuffer9
    HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override {
        return memory_.Lock(OffsetToLock, SizeToLock, ppbData);
    }
    HRESULT Unlock() override { return memory_.Unlock(); }

    // Internal methods
    const BufferMemory& Memory() const { return memory_; }
    BufferMemory& Memory() { return memory_; }

protected:
    Buffer(Direct3DDevice9* device, UINT length, DWORD usage, D3DPOOL pool)
        : Resource<I>(device, nullptr, false, pool), memory_(length), usage_(usage) {}

    DWORD Usage() const { return usage_; }

private:
    bool Implements(REFIID riid) const override {
        return IsEqualGUID(riid, kIid) || IsEqualGUID(riid, IID_IDirect3DResource9);
    }

    BufferMemory memory_;
    DWORD usage_;
};

}  // namespace umbra::d3d9
