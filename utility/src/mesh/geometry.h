// A copy of a mesh's vertices and indices, taken through its public interface,
// for the functions that compute over any mesh (normals, tangent frames,
// picking, bounds) and write some elements back.
#pragma once

#include "mesh/declaration.h"

#include <cstdint>
#include <vector>

namespace umbra::d3dx {

struct MeshGeometry {
    std::vector<D3DVERTEXELEMENT9> declaration;  // without the end marker
    UINT stride = 0;
    DWORD numVertices = 0;
    DWORD numFaces = 0;
    std::vector<std::byte> vertices;
    std::vector<uint32_t> indices;  // three per face

    std::byte* Vertex(DWORD v) { return vertices.data() + size_t(v) * stride; }
    const std::byte* Vertex(DWORD v) const { return vertices.data() + size_t(v) * stride; }
    const D3DVERTEXELEMENT9* Find(BYTE usage, BYTE usageIndex = 0) const {
        return FindElement(declaration, usage, usageIndex);
    }
    // The position of vertex v; the mesh has one (ReadGeometry checks).
    D3DXVECTOR3 Position(DWORD v) const;
};

// The mesh's geometry. D3DERR_INVALIDCALL for a null mesh, one without a
// three-component position, or indices that point past the vertices.
HRESULT ReadGeometry(ID3DXBaseMesh* mesh, MeshGeometry& out);
// Writes the vertices back (the index buffer is left alone).
HRESULT WriteVertices(ID3DXBaseMesh* mesh, const MeshGeometry& geometry);

}  // namespace umbra::d3dx
