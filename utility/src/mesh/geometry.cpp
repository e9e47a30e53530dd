// Copies of a mesh's vertices and indices through ID3DXBaseMesh.
#include "mesh/geometry.h"

#include <cstring>
#include <new>

namespace umbra::d3dx {

// Takes the first three components of the position element, so a fourth one in a FLOAT4 position
// is dropped. The result of Find is dereferenced untested, which relies on ReadGeometry having
// succeeded on this object.
D3DXVECTOR3 MeshGeometry::Position(DWORD v) const {
    const D3DXVECTOR4 p = ReadElement(Vertex(v), *Find(D3DDECLUSAGE_POSITION));
    return D3DXVECTOR3(p.x, p.y, p.z);
}

HRESULT ReadGeometry(ID3DXBaseMesh* mesh, MeshGeometry& out) {
    if (!mesh) return D3DERR_INVALIDCALL;
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    if (HRESULT hr = mesh->GetDeclaration(declaration); FAILED(hr)) return hr;
    out.declaration = MeshDeclaration(declaration);
    out.stride = mesh->GetNumBytesPerVertex();
    out.numVertices = mesh->GetNumVertices();
    out.numFaces = mesh->GetNumFaces();
    const D3DVERTEXELEMENT9* position = out.Find(D3DDECLUSAGE_POSITION);
    if (!position || (position->Type != D3DDECLTYPE_FLOAT3 && position->Type != D3DDECLTYPE_FLOAT4) ||
        VertexSize(out.declaration) > out.stride)
        return D3DERR_INVALIDCALL;
    // Both arrays are sized before a buffer is locked, so running out of memory here leaves no
    // lock behind.
    try {
        out.vertices.resize(size_t(out.numVertices) * out.stride);
        out.indices.resize(size_t(out.numFaces) * 3);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    void* p = nullptr;
    if (HRESULT hr = mesh->LockVertexBuffer(D3DLOCK_READONLY, &p); FAILED(hr)) return hr;
    std::memcpy(out.vertices.data(), p, out.vertices.size());
    mesh->UnlockVertexBuffer();
    if (HRESULT hr = mesh->LockIndexBuffer(D3DLOCK_READONLY, &p); FAILED(hr)) return hr;
    // Indices end up 32 bits wide whatever the mesh stores; a 16-bit buffer is widened one entry
    // at a time.
    if (mesh->GetOptions() & D3DXMESH_32BIT)
        std::memcpy(out.indices.data(), p, out.indices.size() * 4);
    else
        for (size_t i = 0; i < out.indices.size(); ++i) out.indices[i] = static_cast<const uint16_t*>(p)[i];
    mesh->UnlockIndexBuffer();
    // Callers use these values as subscripts through Vertex and Position, so one bad index rejects
    // the whole mesh.
    for (uint32_t i : out.indices)
        if (i >= out.numVertices) return D3DERR_INVALIDCALL;
    return S_OK;
}

// Copies geometry.vertices.size() bytes, so the mesh must have the stride and vertex count it had
// when the geometry was read.
HRESULT WriteVertices(ID3DXBaseMesh* mesh, const MeshGeometry& geometry) {
    void* p = nullptr;
    if (HRESULT hr = mesh->LockVertexBuffer(0, &p); FAILED(hr)) return hr;
    std::memcpy(p, geometry.vertices.data(), geometry.vertices.size());
    return mesh->UnlockVertexBuffer();
}

}  // namespace umbra::d3dx
