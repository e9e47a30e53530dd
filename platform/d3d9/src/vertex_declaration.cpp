// IDirect3DVertexDeclaration9 (see vertex_declaration.h).
#include "vertex_declaration.h"

#include "pipeline/vertex_input.h"

#include <new>

namespace umbra::d3d9 {

// Builds declarations by two routes: Create checks an application's element array, and FromFvf
// expands a flexible vertex format. Both store the list without its end marker, which
// GetDeclaration puts back. A null result can mean refused input or a failed allocation.
Direct3DVertexDeclaration9* Direct3DVertexDeclaration9::Create(Direct3DDevice9* device,
                                                               const D3DVERTEXELEMENT9* elements) {
    std::vector<D3DVERTEXELEMENT9> list;
    for (UINT i = 0;; ++i) {
        // Stops an array without an end marker from being read on without limit.
        if (i >= MAXD3DDECLLENGTH) return nullptr;
        const D3DVERTEXELEMENT9& e = elements[i];
        // Comes before the checks, since the marker's stream number would fail the range test.
        if (e.Stream == 0xFF) break;
        // Offsets must be multiples of four: 12 passes, while 14 & 3 is 2 and is refused.
        if (e.Stream >= D3DMAXNUMSTREAMS || DeclTypeSize(e.Type) == 0 || e.Usage > MAXD3DDECLUSAGE ||
            e.UsageIndex > MAXD3DDECLUSAGEINDEX || (e.Offset & 3))
            return nullptr;
        // A usage and index pair may appear once in the whole declaration, even across different
        // streams.
        for (const auto& other : list)
            if (other.Usage == e.Usage && other.UsageIndex == e.UsageIndex) return nullptr;
        list.push_back(e);
    }
    return new (std::nothrow) Direct3DVertexDeclaration9(device, std::move(list), 0);
}

Direct3DVertexDeclaration9* Direct3DVertexDeclaration9::FromFvf(Direct3DDevice9* device, DWORD fvf) {
    std::vector<D3DVERTEXELEMENT9> list;
    if (!DeclarationFromFvf(fvf, list)) return nullptr;
    return new (std::nothrow) Direct3DVertexDeclaration9(device, std::move(list), fvf);
}

Direct3DVertexDeclaration9::Direct3DVertexDeclaration9(Direct3DDevice9* device, std::vector<D3DVERTEXELEMENT9> elements,
                                                       DWORD fvf)
    // One made from a format belongs to the device, which keeps it for the
    // next SetFVF of that format; the application holds none until it asks.
    : DeviceChild(device, nullptr, fvf != 0, false), elements_(std::move(elements)), fvf_(fvf) {}

HRESULT Direct3DVertexDeclaration9::GetDeclaration(D3DVERTEXELEMENT9* pElement, UINT* pNumElements) {
    if (!pNumElements) return D3DERR_INVALIDCALL;
    UINT count = UINT(elements_.size()) + 1;  // with the end marker
    // A null pElement asks for the count alone; otherwise the array needs room for the marker too,
    // so three elements take four entries.
    if (pElement) {
        for (UINT i = 0; i + 1 < count; ++i) pElement[i] = elements_[i];
        pElement[count - 1] = D3DVERTEXELEMENT9 D3DDECL_END();
    }
    *pNumElements = count;
    return D3D_OK;
}

}  // namespace umbra::d3d9
