// Bounding boxes and spheres of vertex positions, and whether a ray meets them.
#include <d3dx9mesh.h>

#include <algorithm>
#include <cmath>

namespace {

// Fits boxes and spheres around positions that sit inside larger vertices, and tests rays against
// such volumes. The two fitting functions check their input, step through the buffer by its
// stride, and write their results only once the whole buffer has been read. The two probes work
// from the volume alone and answer yes or no for a ray that runs forward from its origin.
const D3DXVECTOR3& PositionAt(const D3DXVECTOR3* first, DWORD stride, DWORD i) {
    // Widening i first keeps the byte offset from wrapping at 32 bits in a 64-bit build.
    return *reinterpret_cast<const D3DXVECTOR3*>(reinterpret_cast<const BYTE*>(first) + size_t(i) * stride);
}

// Rejecting a zero count lets the callers read the first vertex and divide by the count without
// further checks.
bool ValidPositions(const D3DXVECTOR3* first, DWORD count, DWORD stride) {
    return first && count > 0 && stride >= sizeof(D3DXVECTOR3);
}

}  // namespace

HRESULT WINAPI D3DXComputeBoundingBox(const D3DXVECTOR3* pFirstPosition, DWORD NumVertices, DWORD dwStride,
                                      D3DXVECTOR3* pMin, D3DXVECTOR3* pMax) {
    if (!ValidPositions(pFirstPosition, NumVertices, dwStride) || !pMin || !pMax) return D3DERR_INVALIDCALL;
    // Starting from the first vertex needs no artificial extreme values, and the loop can begin at
    // 1.
    D3DXVECTOR3 lo = *pFirstPosition, hi = lo;
    for (DWORD i = 1; i < NumVertices; ++i) {
        const D3DXVECTOR3& p = PositionAt(pFirstPosition, dwStride, i);
        D3DXVec3Minimize(&lo, &lo, &p);
        D3DXVec3Maximize(&hi, &hi, &p);
    }
    *pMin = lo;
    *pMax = hi;
    return S_OK;
}

HRESULT WINAPI D3DXComputeBoundingSphere(const D3DXVECTOR3* pFirstPosition, DWORD NumVertices, DWORD dwStride,
                                         D3DXVECTOR3* pCenter, FLOAT* pRadius) {
    if (!ValidPositions(pFirstPosition, NumVertices, dwStride) || !pCenter || !pRadius) return D3DERR_INVALIDCALL;
    // Sums in double, since a long run of float additions would lose the low bits.
    double sum[3] = {};
    for (DWORD i = 0; i < NumVertices; ++i) {
        const D3DXVECTOR3& p = PositionAt(pFirstPosition, dwStride, i);
        sum[0] += p.x;
        sum[1] += p.y;
        sum[2] += p.z;
    }
    // The centre is the mean of the positions, so the sphere encloses them but need not be the
    // smallest. Points at x = 0, 0, 3 give centre 1 and radius 2, where 1.5 would do.
    const D3DXVECTOR3 centre(FLOAT(sum[0] / NumVertices), FLOAT(sum[1] / NumVertices), FLOAT(sum[2] / NumVertices));
    FLOAT radiusSq = 0;
    for (DWORD i = 0; i < NumVertices; ++i) {
        const D3DXVECTOR3 d = PositionAt(pFirstPosition, dwStride, i) - centre;
        radiusSq = std::max(radiusSq, D3DXVec3LengthSq(&d));
    }
    *pCenter = centre;
    *pRadius = std::sqrt(radiusSq);
    return S_OK;
}

BOOL WINAPI D3DXBoxBoundProbe(const D3DXVECTOR3* pMin, const D3DXVECTOR3* pMax, const D3DXVECTOR3* pRayPosition,
                              const D3DXVECTOR3* pRayDirection) {
    // The slabs between the box's faces: the ray is inside all three at once
    // for t in [enter, leave].
    float enter = 0, leave = INFINITY;
    // Because enter begins at 0, a box wholly behind the origin fails: lo = 1, hi = 3, o = 0, d =
    // -1 gives t from -3 to -1, so leave = -1 is below enter.
    for (int axis = 0; axis < 3; ++axis) {
        const float lo = (*pMin)[axis], hi = (*pMax)[axis], o = (*pRayPosition)[axis], d = (*pRayDirection)[axis];
        // A ray parallel to the slab never crosses its faces; it stays inside or outside, and
        // dividing by d could give NaN. Touching a face counts as inside.
        if (d == 0) {
            if (o < lo || o > hi) return FALSE;
            continue;
        }
        float t0 = (lo - o) / d, t1 = (hi - o) / d;
        // A negative direction meets the hi face first.
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return FALSE;
    }
    return TRUE;
}

BOOL WINAPI D3DXSphereBoundProbe(const D3DXVECTOR3* pCenter, FLOAT Radius, const D3DXVECTOR3* pRayPosition,
                                 const D3DXVECTOR3* pRayDirection) {
    // |o + t d - c|^2 = r^2 has a root t >= 0.
    const D3DXVECTOR3 oc = *pRayPosition - *pCenter;
    // b is half the linear coefficient of the quadratic, so the discriminant below needs no factor
    // 4.
    const float a = D3DXVec3LengthSq(pRayDirection), b = D3DXVec3Dot(&oc, pRayDirection);
    const float c = D3DXVec3LengthSq(&oc) - Radius * Radius;
    if (c <= 0) return TRUE;  // starts inside
    // From outside, both roots have the same sign, so b >= 0 means the sphere lies behind or
    // beside the ray. With o = (-5,0,0), d = (1,0,0) and radius 1 at the origin, b = -5, c = 24
    // and 25 - 24 >= 0 is a hit.
    if (b >= 0 || a == 0) return FALSE;
    return b * b - a * c >= 0;
}
