// The vertex and the index buffer: their bytes with the Lock and Unlock
// rules, and the resource around them. A recorded draw holds the bytes it
// reads until the renderer has drawn it, so a lock never has to wait for it:
// DISCARD hands out other bytes while a draw holds these, NOOVERWRITE and
// READONLY the same ones, and any other lock a copy that the draw does not see.
#pragma once

#include "resource.h"

#include <d3d9.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace umbra::d3d9 {

class BufferMemory {
public:
    explicit BufferMemory(UINT size) : bytes_(std::make_shared<uint8_t[]>(size)), size_(size) {}

    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) {
        if (!data) return D3DERR_INVALIDCALL;
        *data = nullptr;
        // Size 0 means to the end.
        if (offset > size_ || (size && size > size_ - offset)) return D3DERR_INVALIDCALL;
        if (!(flags & (D3DLOCK_NOOVERWRITE | D3DLOCK_READONLY))) Own(!(flags & D3DLOCK_DISCARD));
        ++locks_;
        *data = bytes_.get() + offset;
        return D3D_OK;
    }

    HRESULT Unlock() {
        if (locks_ == 0) return D3DERR_INVALIDCALL;
        --locks_;
        return D3D_OK;
    }

    const uint8_t* Data() const { return bytes_.get(); }
    // The bytes to write into, as a lock without flags gives them.
    uint8_t* WritableData() {
        Own(true);
        return bytes_.get();
    }
    UINT Size() const { return size_; }
    // What a recorded draw holds to keep the bytes as they are.
    std::shared_ptr<const void> Owner() const { return bytes_; }

private:
    // Makes the bytes this buffer's alone, keeping their content when asked:
    // a recorded draw that holds them keeps them, and the buffer goes on in
    // other bytes (a spare that no draw holds any more, when there is one).
    void Own(bool keepContent) {
        if (bytes_.use_count() == 1) return;
        std::shared_ptr<uint8_t[]> fresh;
        for (auto& spare : spares_)
            if (spare && spare.use_count() == 1) {
                fresh = std::move(spare);
                break;
            }
        if (!fresh) fresh = std::make_shared<uint8_t[]>(size_);
        if (keepContent) std::memcpy(fresh.get(), bytes_.get(), size_);
        // The held bytes become a spare once the draws let them go.
        auto slot = std::find(spares_.begin(), spares_.end(), nullptr);
        if (slot != spares_.end())
            *slot = std::move(bytes_);
        else if (spares_.size() < kSpares)
            spares_.push_back(std::move(bytes_));
        bytes_ = std::move(fresh);
    }

    static constexpr size_t kSpares = 3;
    std::shared_ptr<uint8_t[]> bytes_;
    std::vector<std::shared_ptr<uint8_t[]>> spares_;  // bytes draws held, for DISCARD to reuse
    UINT size_;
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
        return memory_.Lock(OffsetToLock, SizeToLock, ppbData, Flags);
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
