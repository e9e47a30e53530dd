// ID3DXBuffer: a reference-counted, zero-filled block of bytes owned by the
// buffer itself. Meshes, loaders and the effect compiler hand results out in it.
#include <d3dx9core.h>

#include "common/com_object.h"

#include <new>
#include <vector>

namespace {

class Buffer final : public umbra::d3dx::ComObject<ID3DXBuffer> {
public:
    explicit Buffer(size_t size) : bytes_(size) {}

    // ID3DXBuffer
    LPVOID GetBufferPointer() override { return bytes_.empty() ? nullptr : bytes_.data(); }
    DWORD GetBufferSize() override { return static_cast<DWORD>(bytes_.size()); }

private:
    bool Implements(REFIID riid) const override { return riid == IID_ID3DXBuffer; }

    std::vector<unsigned char> bytes_;
};

}  // namespace

HRESULT WINAPI D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer) {
    if (!ppBuffer) return D3DERR_INVALIDCALL;
    *ppBuffer = nullptr;
    try {
        *ppBuffer = new Buffer(NumBytes);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}
