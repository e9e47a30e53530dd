// Shadow volume builder: copies the mesh's faces and closes every edge two faces
// share with a quad of no area, so that a vertex program can open it into the
// volume's sides by moving the vertices of faces that turn away from the light.
#include "cshadowvolume.h"

#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace {

// Positions closer than this (squared distance) are the same point, so that
// vertices a mesh splits for its normals or texture coordinates still join.
constexpr float MATCH_TOLERANCE_SQ = 0.001f;

D3DVECTOR Subtract(const D3DVECTOR& a, const D3DVECTOR& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

D3DVECTOR Cross(const D3DVECTOR& a, const D3DVECTOR& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float DistanceSq(const D3DVECTOR& a, const D3DVECTOR& b) {
    const D3DVECTOR d = Subtract(a, b);
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Reads the corners' positions out of an interleaved vertex array.
struct CornerPositions {
    const BYTE* vertices;
    DWORD stride;
    const WORD* indices;

    D3DVECTOR operator()(DWORD corner) const {
        D3DVECTOR p;
        std::memcpy(&p, vertices + static_cast<size_t>(indices[corner]) * stride, sizeof(p));
        return p;
    }
};

}  // namespace

CShadowVolume::~CShadowVolume() { Clear(); }

HRESULT CShadowVolume::Build(IDirect3DDevice9* device, ID3DXMesh* mesh) {
    if (mesh == nullptr) return E_FAIL;
    ID3DXMesh* copy = nullptr;
    if (FAILED(mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, SHADOWVERTEX_FVF, device, &copy))) return E_FAIL;

    // A copy whose buffers cannot be read leaves the volume empty.
    void* vertices = nullptr;
    void* indices = nullptr;
    HRESULT hr = E_FAIL;
    if (SUCCEEDED(copy->LockVertexBuffer(0, &vertices))) {
        if (SUCCEEDED(copy->LockIndexBuffer(0, &indices))) {
            hr = BuildFromTriangles(vertices, sizeof(ShadowVertex), static_cast<const WORD*>(indices),
                                    copy->GetNumFaces());
            copy->UnlockIndexBuffer();
        }
        copy->UnlockVertexBuffer();
    }
    copy->Release();
    return hr;
}

HRESULT CShadowVolume::BuildFromTriangles(const void* vertices, DWORD vertexStride, const WORD* indices,
                                          DWORD numFaces) {
    Clear();
    const size_t capacity = 4 * static_cast<size_t>(numFaces);
    m_dwNumFaces = static_cast<DWORD>(capacity);
    m_pVolumeVertices = new (std::nothrow) ShadowVertex[3 * capacity];
    std::unique_ptr<D3DVECTOR[]> faceNormals(new (std::nothrow) D3DVECTOR[numFaces]);
    if (m_pVolumeVertices == nullptr || faceNormals == nullptr) {
        m_dwNumFaces = 0;
        return E_OUTOFMEMORY;
    }

    const CornerPositions positionOf{static_cast<const BYTE*>(vertices), vertexStride, indices};
    ShadowVertex* out = m_pVolumeVertices;

    // The faces themselves, in the mesh's order and winding.
    for (DWORD i = 0; i < numFaces; ++i) {
        const D3DVECTOR p0 = positionOf(3 * i), p1 = positionOf(3 * i + 1), p2 = positionOf(3 * i + 2);
        faceNormals[i] = Cross(Subtract(p1, p0), Subtract(p2, p1));
        *out++ = {p0, faceNormals[i]};
        *out++ = {p1, faceNormals[i]};
        *out++ = {p2, faceNormals[i]};
    }

    // A quad for every pair of faces with exactly two corners in common. An edge
    // shared by more than two faces yields more quads than a closed surface has
    // room for; those beyond the array are counted but not written.
    size_t triangles = numFaces;
    size_t written = numFaces;
    for (DWORD i = 0; i < numFaces; ++i) {
        for (DWORD j = i + 1; j < numFaces; ++j) {
            DWORD a[2] = {}, b[2] = {};
            int matches = 0;
            for (DWORD k = 0; k < 3; ++k) {
                for (DWORD l = 0; l < 3; ++l) {
                    if (DistanceSq(positionOf(3 * i + k), positionOf(3 * j + l)) < MATCH_TOLERANCE_SQ) {
                        if (matches < 2) {
                            a[matches] = 3 * i + k;
                            b[matches] = 3 * j + l;
                        }
                        ++matches;
                    }
                }
            }
            if (matches != 2) continue;

            // Run the edge as face i does: corners (0,2) become the edge 2 -> 0.
            if (a[1] - a[0] != 1) {
                std::swap(a[0], a[1]);
                std::swap(b[0], b[1]);
            }
            triangles += 2;
            if (written + 2 > capacity) continue;
            *out++ = {positionOf(a[1]), faceNormals[i]};
            *out++ = {positionOf(a[0]), faceNormals[i]};
            *out++ = {positionOf(b[0]), faceNormals[j]};
            *out++ = {positionOf(a[1]), faceNormals[i]};
            *out++ = {positionOf(b[0]), faceNormals[j]};
            *out++ = {positionOf(b[1]), faceNormals[j]};
            written += 2;
        }
    }

    // Only a closed surface, every edge between exactly two faces, fills the array.
    if (triangles != capacity) OutputDebugStringA("face == m_dwNumFaces\n");
    m_dwNumFaces = static_cast<DWORD>(written);
    return S_OK;
}

HRESULT CShadowVolume::Draw(IDirect3DDevice9* device) {
    device->SetFVF(SHADOWVERTEX_FVF);
    if (m_pVolumeVertices == nullptr || m_dwNumFaces == 0) return S_OK;
    return device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, m_dwNumFaces, m_pVolumeVertices, sizeof(ShadowVertex));
}

void CShadowVolume::Clear() {
    delete[] m_pVolumeVertices;
    m_pVolumeVertices = nullptr;
    m_dwNumFaces = 0;
}
