// Ray picking: a ray against one triangle, and against the faces of a mesh.
#include "mesh/geometry.h"

#include <algorithm>
#include <cstring>

using namespace umbra::d3dx;

namespace {

// Moller and Trumbore's test: solve o + t d = p0 + u e1 + v e2 by Cramer's rule.
bool RayTriangle(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2, const D3DXVECTOR3& o,
                 const D3DXVECTOR3& d, D3DXINTERSECTINFO& hit) {
    // With p0 = (0,0,0), p1 = (1,0,0), p2 = (0,1,0), a ray from (0.25,0.25,-1) along (0,0,1) gives
    // pv = (-1,0,0), det = -1, u = 0.25, v = 0.25 and t = 1. A negative det is accepted, so
    // triangles are hit from either side.
    const D3DXVECTOR3 e1 = p1 - p0, e2 = p2 - p0;
    D3DXVECTOR3 pv, qv;
    D3DXVec3Cross(&pv, &d, &e2);
    const float det = D3DXVec3Dot(&e1, &pv);
    if (det == 0.0f) return false;  // parallel to the plane, or a degenerate triangle
    const float inv = 1.0f / det;
    const D3DXVECTOR3 tv = o - p0;
    const float u = D3DXVec3Dot(&tv, &pv) * inv;
    if (u < 0.0f || u > 1.0f) return false;
    D3DXVec3Cross(&qv, &tv, &e1);
    const float v = D3DXVec3Dot(&d, &qv) * inv;
    if (v < 0.0f || u + v > 1.0f) return false;
    // The distance is in multiples of d, which is not normalised here: doubling the direction
    // halves t. Negative values lie behind the origin and are refused.
    const float t = D3DXVec3Dot(&e2, &qv) * inv;
    if (t < 0.0f) return false;
    // hit is written only once the tests have passed, and its FaceIndex is left as the caller set
    // it.
    hit.U = u;
    hit.V = v;
    hit.Dist = t;
    return true;
}

// Every hit on the faces for which `take` says yes, nearest first, into the outputs.
template <class Take>
HRESULT IntersectFaces(LPD3DXBASEMESH mesh, const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir, Take take, BOOL* pHit,
                       DWORD* pFaceIndex, FLOAT* pU, FLOAT* pV, FLOAT* pDist, LPD3DXBUFFER* ppAllHits,
                       DWORD* pCountOfHits) {
    if (ppAllHits) *ppAllHits = nullptr;
    if (!mesh || !rayPos || !rayDir || !pHit) return D3DERR_INVALIDCALL;
    MeshGeometry g;
    if (HRESULT hr = ReadGeometry(mesh, g); FAILED(hr)) return hr;
    std::vector<D3DXINTERSECTINFO> hits;
    for (DWORD f = 0; f < g.numFaces; ++f) {
        D3DXINTERSECTINFO hit{f, 0, 0, 0};
        // take runs first, so faces it turns down cost no position reads or ray test.
        if (take(f) && RayTriangle(g.Position(g.indices[f * 3]), g.Position(g.indices[f * 3 + 1]),
                                   g.Position(g.indices[f * 3 + 2]), *rayPos, *rayDir, hit))
            hits.push_back(hit);
    }
    // A stable sort keeps hits at equal distance in face order, so a ray through a shared edge
    // reports the lower face number first.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const D3DXINTERSECTINFO& a, const D3DXINTERSECTINFO& b) { return a.Dist < b.Dist; });
    *pHit = !hits.empty();
    // On a miss the face, U, V and distance outputs keep their old values; *pHit and the count
    // tell the caller not to read them.
    if (!hits.empty()) {
        if (pFaceIndex) *pFaceIndex = hits[0].FaceIndex;
        if (pU) *pU = hits[0].U;
        if (pV) *pV = hits[0].V;
        if (pDist) *pDist = hits[0].Dist;
    }
    if (pCountOfHits) *pCountOfHits = static_cast<DWORD>(hits.size());
    // The buffer is made only when something was hit, and belongs to the caller. Otherwise
    // *ppAllHits stays null from the first line.
    if (ppAllHits && !hits.empty()) {
        const DWORD bytes = static_cast<DWORD>(hits.size() * sizeof(D3DXINTERSECTINFO));
        if (HRESULT hr = D3DXCreateBuffer(bytes, ppAllHits); FAILED(hr)) return hr;
        std::memcpy((*ppAllHits)->GetBufferPointer(), hits.data(), bytes);
    }
    return S_OK;
}

}  // namespace

BOOL WINAPI D3DXIntersectTri(const D3DXVECTOR3* p0, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                             const D3DXVECTOR3* pRayPos, const D3DXVECTOR3* pRayDir, FLOAT* pU, FLOAT* pV,
                             FLOAT* pDist) {
    // The three outputs are optional and stay untouched when the ray misses.
    D3DXINTERSECTINFO hit{};
    if (!RayTriangle(*p0, *p1, *p2, *pRayPos, *pRayDir, hit)) return FALSE;
    if (pU) *pU = hit.U;
    if (pV) *pV = hit.V;
    if (pDist) *pDist = hit.Dist;
    return TRUE;
}

HRESULT WINAPI D3DXIntersect(LPD3DXBASEMESH pMesh, const D3DXVECTOR3* pRayPos, const D3DXVECTOR3* pRayDir, BOOL* pHit,
                             DWORD* pFaceIndex, FLOAT* pU, FLOAT* pV, FLOAT* pDist, LPD3DXBUFFER* ppAllHits,
                             DWORD* pCountOfHits) {
    // The predicate accepts all faces, so the whole mesh is tested.
    return IntersectFaces(
        pMesh, pRayPos, pRayDir, [](DWORD) { return true; }, pHit, pFaceIndex, pU, pV, pDist, ppAllHits, pCountOfHits);
}

HRESULT WINAPI D3DXIntersectSubset(LPD3DXBASEMESH pMesh, DWORD AttribId, const D3DXVECTOR3* pRayPos,
                                   const D3DXVECTOR3* pRayDir, BOOL* pHit, DWORD* pFaceIndex, FLOAT* pU, FLOAT* pV,
                                   FLOAT* pDist, LPD3DXBUFFER* ppAllHits, DWORD* pCountOfHits) {
    // Cleared here as well as in IntersectFaces, because the early returns below never get that
    // far.
    if (ppAllHits) *ppAllHits = nullptr;
    ID3DXMesh* mesh = nullptr;
    // Attribute ids are reached through ID3DXMesh, not the base interface, so a mesh that does not
    // offer it is refused. The reference gained here is given back at the end on success and
    // failure alike.
    if (!pMesh || FAILED(pMesh->QueryInterface(IID_ID3DXMesh, reinterpret_cast<void**>(&mesh))))
        return D3DERR_INVALIDCALL;
    DWORD* attributes = nullptr;
    HRESULT hr = mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes);
    if (SUCCEEDED(hr)) {
        // Copying the ids lets the attribute buffer be unlocked before the geometry is read and
        // the faces are tested.
        const std::vector<DWORD> ids(attributes, attributes + mesh->GetNumFaces());
        mesh->UnlockAttributeBuffer();
        hr = IntersectFaces(
            pMesh, pRayPos, pRayDir, [&](DWORD f) { return ids[f] == AttribId; }, pHit, pFaceIndex, pU, pV, pDist,
            ppAllHits, pCountOfHits);
    }
    mesh->Release();
    return hr;
}
