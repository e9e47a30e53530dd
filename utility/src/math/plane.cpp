// Plane functions of the utility library: a x + b y + c z + d = 0.
#include <d3dx9math.h>

// Builds, normalises, intersects and transforms planes stored as four coefficients. Three points
// are reduced to one point and a unit normal, so both constructors share one formula for d, and
// degenerate input gives an all-zero plane.
D3DXPLANE* WINAPI D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal) {
    *out = D3DXPLANE(normal->x, normal->y, normal->z, -D3DXVec3Dot(point, normal));
    return out;
}

D3DXPLANE* WINAPI D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b,
                                      const D3DXVECTOR3* c) {
    // Points (0,0,0), (1,0,0), (0,1,0) give normal (0,0,1); swapping b and c flips it.
    const D3DXVECTOR3 ab = *b - *a, ac = *c - *a;
    D3DXVECTOR3 normal;
    D3DXVec3Cross(&normal, &ab, &ac);
    D3DXVec3Normalize(&normal, &normal);
    return D3DXPlaneFromPointNormal(out, a, &normal);
}

D3DXPLANE* WINAPI D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p) {
    const FLOAT len = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
    *out = len > 0 ? *p / len : D3DXPLANE(0, 0, 0, 0);
    return out;
}

// Treats a and b as an endless line, so t may lie outside 0..1. A parallel line returns null and
// leaves out unwritten.
D3DXVECTOR3* WINAPI D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* a,
                                           const D3DXVECTOR3* b) {
    const D3DXVECTOR3 direction = *b - *a;
    const FLOAT along = D3DXPlaneDotNormal(p, &direction);
    if (along == 0.0f) return nullptr;
    const FLOAT t = -D3DXPlaneDotCoord(p, a) / along;
    *out = *a + direction * t;
    return out;
}

// Multiplies the coefficients as a row vector; to follow points moved by a matrix, m must be that
// matrix's inverse transpose.
D3DXPLANE* WINAPI D3DXPlaneTransform(D3DXPLANE* out, const D3DXPLANE* p, const D3DXMATRIX* m) {
    const D3DXVECTOR4 v(p->a, p->b, p->c, p->d);
    D3DXVECTOR4 r;
    D3DXVec4Transform(&r, &v, m);
    *out = D3DXPLANE(r.x, r.y, r.z, r.w);
    return out;
}
