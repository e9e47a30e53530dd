// The occluder's shadow volume: every face of the mesh plus a zero-area quad on
// every shared edge, each vertex carrying its face's normal. The effect's vertex
// program extrudes it; this class only builds and draws the triangle list, the
// caps (the mesh's own faces) a hair behind in depth and the sides as they are.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

// One vertex of the volume: position and the unnormalised normal of its face.
struct ShadowVertex {
    D3DVECTOR position;
    D3DVECTOR normal;
};

#define SHADOWVERTEX_FVF (D3DFVF_XYZ | D3DFVF_NORMAL)

class CShadowVolume {
public:
    CShadowVolume() = default;
    ~CShadowVolume();
    CShadowVolume(const CShadowVolume&) = delete;
    CShadowVolume& operator=(const CShadowVolume&) = delete;

    // Builds the volume from a copy of the mesh with positions and normals only.
    HRESULT Build(IDirect3DDevice9* device, ID3DXMesh* mesh);

    // Builds the volume from numFaces triangles of 16-bit indices into vertices
    // whose first 12 bytes are the position, vertexStride bytes apart.
    HRESULT BuildFromTriangles(const void* vertices, DWORD vertexStride, const WORD* indices, DWORD numFaces);

    HRESULT Draw(IDirect3DDevice9* device);
    void Clear();

    const ShadowVertex* Vertices() const { return m_pVolumeVertices; }
    DWORD NumFaces() const { return m_dwNumFaces; }
    DWORD NumCaps() const { return m_dwNumCaps; }

private:
    ShadowVertex* m_pVolumeVertices = nullptr;  // 3 vertices per triangle, room for 4 x faces
    DWORD m_dwNumFaces = 0;                     // triangles written
    DWORD m_dwNumCaps = 0;                      // of those, the mesh's own faces at the head
};
