// IDirect3DVertexDeclaration9: the layout of vertex data across streams. A
// declaration made from a flexible vertex format remembers the format, so
// that setting it sets the format again.
#pragma once

#include "device_object.h"

#include <vector>

namespace umbra::d3d9 {

class Direct3DVertexDeclaration9 final : public DeviceChild<IDirect3DVertexDeclaration9> {
public:
    // Validates the elements up to D3DDECL_END(); null when they are invalid.
    static Direct3DVertexDeclaration9* Create(Direct3DDevice9* device, const D3DVERTEXELEMENT9* elements);
    // The declaration SetFVF makes; null for a format that cannot be read.
    static Direct3DVertexDeclaration9* FromFvf(Direct3DDevice9* device, DWORD fvf);

    // IDirect3DVertexDeclaration9
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override { return DeviceOf(ppDevice); }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* pElement, UINT* pNumElements) override;

    // Internal methods
    const std::vector<D3DVERTEXELEMENT9>& Elements() const { return elements_; }  // without the end marker
    DWORD Fvf() const { return fvf_; }                                            // 0 for one the application declared

private:
    Direct3DVertexDeclaration9(Direct3DDevice9* device, std::vector<D3DVERTEXELEMENT9> elements, DWORD fvf);
    bool Implements(REFIID riid) const override { return IsEqualGUID(riid, IID_IDirect3DVertexDeclaration9); }

    std::vector<D3DVERTEXELEMENT9> elements_;
    DWORD fvf_;
};

}  // namespace umbra::d3d9
