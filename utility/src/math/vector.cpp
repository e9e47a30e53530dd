// Vector functions of the utility library: normalising, transforming by a
// matrix (row vector on the left), and projecting to and from a viewport.
#include <d3dx9math.h>

#include <initializer_list>

namespace {

// world * view * projection, a null matrix counting as the identity.
D3DXMATRIX WorldViewProjection(const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    // World comes first because vectors stand on the left, so the leftmost matrix acts first.
    for (const D3DXMATRIX* step : {world, view, projection})
        if (step) m *= *step;
    return m;
}

}  // namespace

D3DXVECTOR2* WINAPI D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) {
    FLOAT len = D3DXVec2Length(v);
    *out = len > 0 ? *v / len : D3DXVECTOR2(0, 0);
    return out;
}

// Zero input gives zero output. D3DXPlaneFromPoints and D3DXQuaternionRotationAxis depend on this
// for degenerate input.
D3DXVECTOR3* WINAPI D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    FLOAT len = D3DXVec3Length(v);
    *out = len > 0 ? *v / len : D3DXVECTOR3(0, 0, 0);
    return out;
}

D3DXVECTOR4* WINAPI D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v) {
    FLOAT len = D3DXVec4Length(v);
    *out = len > 0 ? *v / len : D3DXVECTOR4(0, 0, 0, 0);
    return out;
}

// The input is read before the result is stored, so out may be v itself.
D3DXVECTOR4* WINAPI D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
    const D3DXVECTOR4 in = *v;
    *out = D3DXVECTOR4(in.x * m->_11 + in.y * m->_21 + in.z * m->_31 + in.w * m->_41,
                       in.x * m->_12 + in.y * m->_22 + in.z * m->_32 + in.w * m->_42,
                       in.x * m->_13 + in.y * m->_23 + in.z * m->_33 + in.w * m->_43,
                       in.x * m->_14 + in.y * m->_24 + in.z * m->_34 + in.w * m->_44);
    return out;
}

D3DXVECTOR4* WINAPI D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    // With w = 1 the fourth row, which holds the translation, is added in full.
    const D3DXVECTOR4 in(*v, 1.0f);
    return D3DXVec4Transform(out, &in, m);
}

// Divides by the transformed w, which is 1 for an affine matrix but varies with depth under
// perspective. The caller must keep away from points whose w becomes 0.
D3DXVECTOR3* WINAPI D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    D3DXVECTOR4 h;
    D3DXVec3Transform(&h, v, m);
    *out = D3DXVECTOR3(h.x / h.w, h.y / h.w, h.z / h.w);
    return out;
}

// Leaves out the fourth row, so directions turn and scale but do not move. Surface normals under
// uneven scale need the inverse transpose as m.
D3DXVECTOR3* WINAPI D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    const D3DXVECTOR3 in = *v;
    *out = D3DXVECTOR3(in.x * m->_11 + in.y * m->_21 + in.z * m->_31, in.x * m->_12 + in.y * m->_22 + in.z * m->_32,
                       in.x * m->_13 + in.y * m->_23 + in.z * m->_33);
    return out;
}

D3DXVECTOR3* WINAPI D3DXVec3Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport,
                                    const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
    const D3DXMATRIX m = WorldViewProjection(projection, view, world);
    D3DXVECTOR3 p;
    D3DXVec3TransformCoord(&p, v, &m);
    if (viewport) {
        // Maps -1..1 onto the viewport: with X = 0 and Width = 800, p.x = 0 lands at 400. Without
        // a viewport the result stays in projected coordinates.
        p.x = viewport->X + (1.0f + p.x) * viewport->Width / 2.0f;
        // Screen y grows downwards, hence the minus sign: p.y = 1 is the top edge.
        p.y = viewport->Y + (1.0f - p.y) * viewport->Height / 2.0f;
        p.z = viewport->MinZ + p.z * (viewport->MaxZ - viewport->MinZ);
    }
    *out = p;
    return out;
}

D3DXVECTOR3* WINAPI D3DXVec3Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DVIEWPORT9* viewport,
                                      const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
    D3DXMATRIX inverse = WorldViewProjection(projection, view, world);
    // A product that cannot be inverted returns null before out is written.
    if (!D3DXMatrixInverse(&inverse, nullptr, &inverse)) return nullptr;
    D3DXVECTOR3 p = *v;
    if (viewport) {
        // These steps undo D3DXVec3Project one by one: x = 400 in a width of 800 gives 2 * 400 /
        // 800 - 1 = 0. Width, Height and the depth range must not be zero.
        p.x = 2.0f * (p.x - viewport->X) / viewport->Width - 1.0f;
        p.y = 1.0f - 2.0f * (p.y - viewport->Y) / viewport->Height;
        p.z = (p.z - viewport->MinZ) / (viewport->MaxZ - viewport->MinZ);
    }
    return D3DXVec3TransformCoord(out, &p, &inverse);
}
