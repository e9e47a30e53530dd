// Matrix functions of the utility library. Row vectors and left-handed
// coordinates: v' = v * M, translation in the fourth row.
#include <d3dx9math.h>

namespace {

D3DXMATRIX Identity() { return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }

// Cofactor expansion in double precision; the matrix of cofactors is returned
// transposed (the adjugate), with the determinant.
double Adjugate(const D3DXMATRIX& m, double adj[4][4]) {
    // The elements are widened first, so the triple products below are formed in double and lose
    // little when they cancel.
    double a[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) a[r][c] = m.m[r][c];
    // Copies the rows and columns that are kept into s and returns its determinant. cc restarts
    // with each row, while rr advances only after a kept one; skipCol 0 moves columns 1, 2, 3 to
    // 0, 1, 2.
    auto minor3 = [&](int skipRow, int skipCol) {
        double s[3][3];
        for (int r = 0, rr = 0; r < 4; ++r) {
            if (r == skipRow) continue;
            for (int c = 0, cc = 0; c < 4; ++c) {
                if (c == skipCol) continue;
                s[rr][cc++] = a[r][c];
            }
            ++rr;
        }
        return s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) - s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
               s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
    };
    // Writing to [c][r] transposes as it goes, so D3DXMatrixInverse can divide element by element.
    // Signs alternate like a chessboard, starting with plus at row 0, column 0.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) adj[c][r] = ((r + c) % 2 ? -1.0 : 1.0) * minor3(r, c);
    // Each element of row 0 meets its own cofactor, found in column 0 after the transpose.
    double det = 0;
    for (int c = 0; c < 4; ++c) det += a[0][c] * adj[c][0];
    return det;
}

}  // namespace

D3DXMATRIX* WINAPI D3DXMatrixIdentity(D3DXMATRIX* out) {
    *out = Identity();
    return out;
}

BOOL WINAPI D3DXMatrixIsIdentity(const D3DXMATRIX* m) { return *m == Identity(); }

FLOAT WINAPI D3DXMatrixDeterminant(const D3DXMATRIX* m) {
    // Adjugate fills this in any case; only its return value is used.
    double adj[4][4];
    return static_cast<FLOAT>(Adjugate(*m, adj));
}

D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    // The temporary allows calls where out is also a or b. Under v * M, a acts on the vector
    // before b.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] =
                a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] + a->m[i][3] * b->m[3][j];
    *out = r;
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
    // The temporary allows transposing a matrix in place.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
    *out = r;
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixInverse(D3DXMATRIX* out, FLOAT* determinant, const D3DXMATRIX* m) {
    double adj[4][4];
    const double det = Adjugate(*m, adj);
    // The determinant is optional and is written even when the inverse then fails.
    if (determinant) *determinant = static_cast<FLOAT>(det);
    // Only an exact zero counts as singular; a tiny determinant still gives an inverse, with large
    // elements. On the null return out is unchanged.
    if (det == 0.0 || !std::isfinite(det)) return nullptr;
    // Everything needed from m is already in adj, so out may be m itself.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out->m[r][c] = static_cast<FLOAT>(adj[r][c] / det);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixScaling(D3DXMATRIX* out, FLOAT sx, FLOAT sy, FLOAT sz) {
    *out = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixTranslation(D3DXMATRIX* out, FLOAT x, FLOAT y, FLOAT z) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationX(D3DXMATRIX* out, FLOAT angle) {
    // Positive angles, in radians, turn +y towards +z; the first row and column leave x alone.
    const FLOAT c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationY(D3DXMATRIX* out, FLOAT angle) {
    // Positive angles turn +z towards +x, which puts the minus sign in the first row.
    const FLOAT c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationZ(D3DXMATRIX* out, FLOAT angle) {
    // Positive angles turn +x towards +y.
    const FLOAT c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, FLOAT angle) {
    D3DXVECTOR3 n;
    // The axis may have any length but zero. For (0, 0, 1) the matrix below reduces to that of
    // D3DXMatrixRotationZ.
    D3DXVec3Normalize(&n, axis);
    const FLOAT c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    *out = D3DXMATRIX(t * n.x * n.x + c, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y, 0, t * n.x * n.y - s * n.z,
                      t * n.y * n.y + c, t * n.y * n.z + s * n.x, 0, t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x,
                      t * n.z * n.z + c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
    // Expects a unit quaternion; at any other nonzero length the rows are no longer unit vectors,
    // and D3DXMatrixTransformation could not undo the turn by transposing.
    const FLOAT x = q->x, y = q->y, z = q->z, w = q->w;
    *out = D3DXMATRIX(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0, 2 * (x * y - z * w),
                      1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0, 2 * (x * z + y * w), 2 * (y * z - x * w),
                      1 - 2 * (x * x + y * y), 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, FLOAT yaw, FLOAT pitch, FLOAT roll) {
    // Roll acts first, in the object's own axes, and yaw last; the order of the product below is
    // what fixes this.
    D3DXMATRIX z, x, y;
    D3DXMatrixRotationZ(&z, roll);
    D3DXMatrixRotationX(&x, pitch);
    D3DXMatrixRotationY(&y, yaw);
    *out = z * x * y;
    return out;
}

namespace {

// The view matrix whose rows hold the camera's axes; forward is the camera's +z.
D3DXMATRIX* LookAlong(D3DXMATRIX* out, const D3DXVECTOR3& eye, const D3DXVECTOR3& forward, const D3DXVECTOR3& up) {
    D3DXVECTOR3 zaxis, xaxis, yaxis, cross;
    D3DXVec3Normalize(&zaxis, &forward);
    // The order up, then zaxis gives +x for up = +y and forward = +z. An up vector parallel to
    // forward gives a zero cross product and a matrix without usable x and y axes.
    D3DXVec3Cross(&cross, &up, &zaxis);
    D3DXVec3Normalize(&xaxis, &cross);
    // The axes are laid out as columns, so multiplying a row vector measures it along each axis.
    // The negative dot products in the fourth row cancel the eye position, so eye itself maps to
    // the origin.
    D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
    *out = D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0, xaxis.y, yaxis.y, zaxis.y, 0, xaxis.z, yaxis.z, zaxis.z, 0,
                      -D3DXVec3Dot(&xaxis, &eye), -D3DXVec3Dot(&yaxis, &eye), -D3DXVec3Dot(&zaxis, &eye), 1);
    return out;
}

}  // namespace

D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                                      const D3DXVECTOR3* up) {
    // The camera's +z points from eye to at, so points ahead get positive z.
    return LookAlong(out, *eye, *at - *eye, *up);
}

D3DXMATRIX* WINAPI D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                                      const D3DXVECTOR3* up) {
    // The camera's +z points from at back to eye, so points ahead get negative z, as the RH
    // projections expect.
    return LookAlong(out, *eye, *eye - *at, *up);
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf) {
    // The cotangent of half the angle scales y, so a point on the upper edge of the view lands at
    // 1 after the divide by w. aspect is width over height.
    const FLOAT yScale = 1.0f / std::tan(fovy / 2), xScale = yScale / aspect;
    // The 1 in the fourth column copies view z into w. zn must be above zero: at 0, q is 1 and the
    // fourth row vanishes, so every depth comes out as 1.
    const FLOAT q = zf / (zf - zn);
    *out = D3DXMATRIX(xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, q, 1, 0, 0, -zn * q, 0);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf) {
    const FLOAT yScale = 1.0f / std::tan(fovy / 2), xScale = yScale / aspect;
    // Here w is -z, positive for points ahead, and the depth range is still 0 at -zn to 1 at -zf.
    const FLOAT q = zf / (zn - zf);
    *out = D3DXMATRIX(xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, q, -1, 0, 0, zn * q, 0);
    return out;
}

// The off-centre forms hold every other one: a centred volume has l = -r, b = -t.
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* out, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                                    FLOAT zf) {
    // l, r, b and t are measured on the near plane. The third row shifts the centre in proportion
    // to z, so the shift survives the divide: with l = -1, r = 3, zn = 1, the point x = 3 on that
    // plane gives 1.5 - 0.5 = 1, and x = -1 gives -1.
    const FLOAT q = zf / (zf - zn);
    *out = D3DXMATRIX(2 * zn / (r - l), 0, 0, 0, 0, 2 * zn / (t - b), 0, 0, (l + r) / (l - r), (t + b) / (b - t), q, 1,
                      0, 0, -zn * q, 0);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveOffCenterRH(D3DXMATRIX* out, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                                    FLOAT zf) {
    // The shift terms have the opposite sign to the LH form because they are multiplied by a
    // negative z.
    const FLOAT q = zf / (zn - zf);
    *out = D3DXMATRIX(2 * zn / (r - l), 0, 0, 0, 0, 2 * zn / (t - b), 0, 0, (l + r) / (r - l), (t + b) / (t - b), q, -1,
                      0, 0, zn * q, 0);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveLH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
    // w and h are the size of the volume at the near plane, not at the far one. With l = -r and b
    // = -t the shift terms are zero.
    return D3DXMatrixPerspectiveOffCenterLH(out, -w / 2, w / 2, -h / 2, h / 2, zn, zf);
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveRH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
    return D3DXMatrixPerspectiveOffCenterRH(out, -w / 2, w / 2, -h / 2, h / 2, zn, zf);
}

// Nothing is divided by z, so the shift sits in the fourth row: with l = 0 and r = 200, x = 200
// gives 2 - 1 = 1 and x = 0 gives -1. Each pair of bounds must differ.
D3DXMATRIX* WINAPI D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn, FLOAT zf) {
    *out = D3DXMATRIX(2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, 1 / (zf - zn), 0, (l + r) / (l - r),
                      (t + b) / (b - t), zn / (zn - zf), 1);
    return out;
}

// Only the z scale differs from the LH form: z = -zn gives 0 and z = -zf gives 1.
D3DXMATRIX* WINAPI D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* out, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn, FLOAT zf) {
    *out = D3DXMATRIX(2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, 1 / (zn - zf), 0, (l + r) / (l - r),
                      (t + b) / (b - t), zn / (zn - zf), 1);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixOrthoLH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
    return D3DXMatrixOrthoOffCenterLH(out, -w / 2, w / 2, -h / 2, h / 2, zn, zf);
}

D3DXMATRIX* WINAPI D3DXMatrixOrthoRH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
    return D3DXMatrixOrthoOffCenterRH(out, -w / 2, w / 2, -h / 2, h / 2, zn, zf);
}

D3DXMATRIX* WINAPI D3DXMatrixShadow(D3DXMATRIX* out, const D3DXVECTOR4* light, const D3DXPLANE* plane) {
    // A point X goes to (P.X) L - (P.L) X, which lies on the plane and on the
    // line through X and the light; as rows: m[i][j] = P[i] L[j] - (P.L) [i == j].
    D3DXPLANE p;
    D3DXPlaneNormalize(&p, plane);
    const FLOAT l[4] = {light->x, light->y, light->z, light->w};
    const FLOAT pl[4] = {p.a, p.b, p.c, p.d};
    // The plane is y = 0 and the light (0, 10, 0, 1) in this example: d is -10, and the point (1,
    // 5, 0, 1) becomes (-10, 0, 0, -5), which is (2, 0, 0) after the divide by w. That divide is
    // needed for a point light; light w = 0 stands for a direction.
    const FLOAT d = -D3DXPlaneDot(&p, light);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = pl[i] * l[j] + (i == j ? d : 0.0f);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixReflect(D3DXMATRIX* out, const D3DXPLANE* plane) {
    // X goes to X - 2 (P.X) n.
    D3DXPLANE p;
    // The factor 2 mirrors correctly only with a unit normal. For the plane y = 2, pl is (0, 1, 0,
    // -2): y is scaled by -1 and shifted by 4, so y = 5 goes to -1.
    D3DXPlaneNormalize(&p, plane);
    const FLOAT pl[4] = {p.a, p.b, p.c, p.d};
    // The fourth column keeps its identity values, so w is unchanged.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = (j < 3 ? -2 * pl[i] * pl[j] : 0.0f) + (i == j ? 1.0f : 0.0f);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixTransformation(D3DXMATRIX* out, const D3DXVECTOR3* scalingCenter,
                                            const D3DXQUATERNION* scalingRotation, const D3DXVECTOR3* scaling,
                                            const D3DXVECTOR3* rotationCenter, const D3DXQUATERNION* rotation,
                                            const D3DXVECTOR3* translation) {
    // (Msc)^-1 (Msr)^-1 Ms Msr Msc (Mrc)^-1 Mr Mrc Mt, in the order applied.
    D3DXMATRIX m = Identity(), step;
    // Without scaling, the scaling centre and rotation are ignored as well.
    if (scaling) {
        const D3DXVECTOR3 centre = scalingCenter ? *scalingCenter : D3DXVECTOR3(0, 0, 0);
        D3DXMATRIX turn = Identity(), unturn = Identity();
        if (scalingRotation) {
            D3DXMatrixRotationQuaternion(&turn, scalingRotation);
            // The transpose is the inverse of a pure rotation, so scalingRotation must be a unit
            // quaternion.
            D3DXMatrixTranspose(&unturn, &turn);
        }
        // Moving the centre to the origin and back keeps it fixed: scaling by 2 about x = 1 takes
        // x = 3 to 2, then 4, then 5.
        m *= *D3DXMatrixTranslation(&step, -centre.x, -centre.y, -centre.z);
        m *= unturn;
        m *= *D3DXMatrixScaling(&step, scaling->x, scaling->y, scaling->z);
        m *= turn;
        m *= *D3DXMatrixTranslation(&step, centre.x, centre.y, centre.z);
    }
    // The rotation centre is applied to points that are already scaled, and it is ignored when
    // there is no rotation.
    if (rotation) {
        const D3DXVECTOR3 centre = rotationCenter ? *rotationCenter : D3DXVECTOR3(0, 0, 0);
        m *= *D3DXMatrixTranslation(&step, -centre.x, -centre.y, -centre.z);
        m *= *D3DXMatrixRotationQuaternion(&step, rotation);
        m *= *D3DXMatrixTranslation(&step, centre.x, centre.y, centre.z);
    }
    // Coming last, the translation is neither scaled nor turned.
    if (translation) m *= *D3DXMatrixTranslation(&step, translation->x, translation->y, translation->z);
    *out = m;
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixAffineTransformation(D3DXMATRIX* out, FLOAT scaling, const D3DXVECTOR3* rotationCenter,
                                                  const D3DXQUATERNION* rotation, const D3DXVECTOR3* translation) {
    // An equal scale on all axes is the same in any orientation, so no scaling rotation is passed;
    // with no centre either, it acts about the origin.
    const D3DXVECTOR3 uniform(scaling, scaling, scaling);
    return D3DXMatrixTransformation(out, nullptr, nullptr, &uniform, rotationCenter, rotation, translation);
}

HRESULT WINAPI D3DXMatrixDecompose(D3DXVECTOR3* outScale, D3DXQUATERNION* outRotation, D3DXVECTOR3* outTranslation,
                                   const D3DXMATRIX* m) {
    if (!outScale || !outRotation || !outTranslation || !m) return D3DERR_INVALIDCALL;
    // In a matrix built as scaling, rotation, translation, each of the first three rows is a
    // rotated axis times its scale, so the row's length is the scale. The rows are taken to be
    // perpendicular.
    D3DXVECTOR3 rows[3] = {{m->_11, m->_12, m->_13}, {m->_21, m->_22, m->_23}, {m->_31, m->_32, m->_33}};
    FLOAT scale[3];
    for (int i = 0; i < 3; ++i) {
        scale[i] = D3DXVec3Length(&rows[i]);
        // A zero row leaves its axis unknown and would divide by zero below. The outputs have not
        // been touched yet.
        if (scale[i] == 0.0f) return D3DERR_INVALIDCALL;
    }
    D3DXVECTOR3 cross;
    // A negative triple product means the matrix mirrors, which no quaternion can express. The
    // mirror is always put on x: diagonal (2, -3, 4) gives scales (-2, 3, 4) and a half turn about
    // z, whose product is the same matrix.
    if (D3DXVec3Dot(D3DXVec3Cross(&cross, &rows[0], &rows[1]), &rows[2]) < 0) scale[0] = -scale[0];
    D3DXMATRIX turn = Identity();
    // Dividing by the signed scale also flips row 0 of a mirrored matrix, leaving a proper
    // rotation for the quaternion.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) turn.m[i][j] = rows[i][j] / scale[i];
    D3DXQuaternionRotationMatrix(outRotation, &turn);
    *outScale = D3DXVECTOR3(scale[0], scale[1], scale[2]);
    *outTranslation = D3DXVECTOR3(m->_41, m->_42, m->_43);
    return S_OK;
}
