// Vector and matrix functions of the utility library. Row vectors and
// left-handed coordinates: v' = v * M, translation in the fourth row.
#include <d3dx9math.h>

namespace {

D3DXMATRIX identity() { return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }

// Cofactor expansion in double precision; the matrix of cofactors is returned
// transposed (the adjugate), with the determinant.
double adjugate(const D3DXMATRIX& m, double adj[4][4]) {
    // Working on a double copy keeps rounding low where large products nearly cancel.
    double a[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) a[r][c] = m.m[r][c];
    // Determinant of the 3x3 matrix left when one row and one column are dropped. rr moves on only
    // for kept rows: with skipRow 1, rows 0, 2 and 3 land in 0, 1 and 2.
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
    // The swapped indices do the transposing, and the sign is negative where r + c is odd: the
    // cofactor of row 0, column 1 is negated and stored in adj[1][0].
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) adj[c][r] = ((r + c) % 2 ? -1.0 : 1.0) * minor3(r, c);
    // Expansion along row 0, whose cofactors sit in column 0 of adj. For a scaling by 2, 3, 4 the
    // first cofactor is 12 and det is 2 * 12 = 24.
    double det = 0;
    for (int c = 0; c < 4; ++c) det += a[0][c] * adj[c][0];
    return det;
}

}  // namespace

D3DXVECTOR2* WINAPI D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) {
    // A zero vector has no direction and comes back as zero, which avoids a division by zero.
    FLOAT len = D3DXVec2Length(v);
    *out = len > 0 ? *v / len : D3DXVECTOR2(0, 0);
    return out;
}

D3DXVECTOR3* WINAPI D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    // The zero result for a zero vector carries on into callers: a rotation axis or camera axis
    // without length stays zero.
    FLOAT len = D3DXVec3Length(v);
    *out = len > 0 ? *v / len : D3DXVECTOR3(0, 0, 0);
    return out;
}

D3DXVECTOR4* WINAPI D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v) {
    // All four components count towards the length, w included.
    FLOAT len = D3DXVec4Length(v);
    *out = len > 0 ? *v / len : D3DXVECTOR4(0, 0, 0, 0);
    return out;
}

D3DXVECTOR4* WINAPI D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
    // The copy lets out be the same vector as v.
    const D3DXVECTOR4 in = *v;
    *out = D3DXVECTOR4(in.x * m->_11 + in.y * m->_21 + in.z * m->_31 + in.w * m->_41,
                       in.x * m->_12 + in.y * m->_22 + in.z * m->_32 + in.w * m->_42,
                       in.x * m->_13 + in.y * m->_23 + in.z * m->_33 + in.w * m->_43,
                       in.x * m->_14 + in.y * m->_24 + in.z * m->_34 + in.w * m->_44);
    return out;
}

D3DXVECTOR4* WINAPI D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    // With w = 1 the fourth row is added in full, so the point is translated.
    const D3DXVECTOR4 in(*v, 1.0f);
    return D3DXVec4Transform(out, &in, m);
}

D3DXVECTOR3* WINAPI D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    // Dividing by w brings a projected point back to three coordinates; h.w must not be zero.
    // Under an affine matrix w stays 1 and the division changes nothing.
    D3DXVECTOR4 h;
    D3DXVec3Transform(&h, v, m);
    *out = D3DXVECTOR3(h.x / h.w, h.y / h.w, h.z / h.w);
    return out;
}

D3DXVECTOR3* WINAPI D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    // The fourth row is left out, so directions turn and scale but do not move. The result is not
    // normalized, and under uneven scaling a surface normal needs the inverse transpose passed as
    // m.
    const D3DXVECTOR3 in = *v;
    *out = D3DXVECTOR3(in.x * m->_11 + in.y * m->_21 + in.z * m->_31, in.x * m->_12 + in.y * m->_22 + in.z * m->_32,
                       in.x * m->_13 + in.y * m->_23 + in.z * m->_33);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixIdentity(D3DXMATRIX* out) {
    *out = identity();
    return out;
}

BOOL WINAPI D3DXMatrixIsIdentity(const D3DXMATRIX* m) { return *m == identity(); }

FLOAT WINAPI D3DXMatrixDeterminant(const D3DXMATRIX* m) {
    // The adjugate is only scratch space here; the determinant is narrowed to float at the end.
    double adj[4][4];
    return static_cast<FLOAT>(adjugate(*m, adj));
}

D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    // With row vectors the product applies a first and b second. Building it in r lets out be the
    // same matrix as a or b, whose elements are still needed until the last sum.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] =
                a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] + a->m[i][3] * b->m[3][j];
    *out = r;
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
    // Writing straight into out would overwrite elements not yet read when out and m are the same
    // matrix.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
    *out = r;
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixInverse(D3DXMATRIX* out, FLOAT* determinant, const D3DXMATRIX* m) {
    double adj[4][4];
    const double det = adjugate(*m, adj);
    // Stored before the test below, so a caller also gets the determinant of a singular matrix.
    if (determinant) *determinant = static_cast<FLOAT>(det);
    // On failure out keeps its old contents, so the null return has to be checked. The finite test
    // catches infinite or NaN elements that reached the determinant.
    if (det == 0.0 || !std::isfinite(det)) return nullptr;
    // The inverse is the adjugate over the determinant: scaling by 2, 3, 4 gives 12 / 24 = 0.5 in
    // the first element. m is no longer read here, so out may be m.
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
    // The angle is in radians. A quarter turn takes +y to +z, as the second row becomes (0, 0, 1).
    const FLOAT c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationY(D3DXMATRIX* out, FLOAT angle) {
    // The signs sit opposite to those of the X and Z forms: a quarter turn takes +z to +x, and +x
    // to -z.
    const FLOAT c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationZ(D3DXMATRIX* out, FLOAT angle) {
    // A quarter turn takes +x to +y.
    const FLOAT c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, FLOAT angle) {
    D3DXVECTOR3 n;
    // The formula holds only for a unit axis. A zero axis stays zero and leaves cos(angle) on the
    // diagonal, which is no rotation.
    D3DXVec3Normalize(&n, axis);
    const FLOAT c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    *out = D3DXMATRIX(t * n.x * n.x + c, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y, 0, t * n.x * n.y - s * n.z,
                      t * n.y * n.y + c, t * n.y * n.z + s * n.x, 0, t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x,
                      t * n.z * n.z + c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
    // q must have unit length, since nothing is normalized here. With x = y = 0 and z = w =
    // 0.7071, the first row is (0, 1, 0), the same quarter turn as D3DXMatrixRotationZ.
    const FLOAT x = q->x, y = q->y, z = q->z, w = q->w;
    *out = D3DXMATRIX(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0, 2 * (x * y - z * w),
                      1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0, 2 * (x * z + y * w), 2 * (y * z - x * w),
                      1 - 2 * (x * x + y * y), 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, FLOAT yaw, FLOAT pitch, FLOAT roll) {
    // The product reads in the order applied: roll about z, then pitch about x, then yaw about y.
    // Another order gives a different orientation.
    D3DXMATRIX z, x, y;
    D3DXMatrixRotationZ(&z, roll);
    D3DXMatrixRotationX(&x, pitch);
    D3DXMatrixRotationY(&y, yaw);
    *out = z * x * y;
    return out;
}

namespace {

// The view matrix whose rows hold the camera's axes; forward is the camera's +z.
D3DXMATRIX* lookAlong(D3DXMATRIX* out, const D3DXVECTOR3& eye, const D3DXVECTOR3& forward, const D3DXVECTOR3& up) {
    D3DXVECTOR3 zaxis, xaxis, yaxis, cross;
    D3DXVec3Normalize(&zaxis, &forward);
    // up need be neither unit length nor square to forward, but it must not be parallel to it: the
    // cross product would be zero, and xaxis and yaxis with it.
    D3DXVec3Cross(&cross, &up, &zaxis);
    D3DXVec3Normalize(&xaxis, &cross);
    // zaxis and xaxis are perpendicular unit vectors, so yaxis needs no normalizing. Each axis
    // fills a column, so v * M takes the dot product with each one, and the fourth row brings eye
    // to the origin: with eye (0, 0, -5) looking along +z it holds z = 5.
    D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
    *out = D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0, xaxis.y, yaxis.y, zaxis.y, 0, xaxis.z, yaxis.z, zaxis.z, 0,
                      -D3DXVec3Dot(&xaxis, &eye), -D3DXVec3Dot(&yaxis, &eye), -D3DXVec3Dot(&zaxis, &eye), 1);
    return out;
}

}  // namespace

D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                                      const D3DXVECTOR3* up) {
    // eye and at must differ, or forward has no direction.
    return lookAlong(out, *eye, *at - *eye, *up);
}

D3DXMATRIX* WINAPI D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                                      const D3DXVECTOR3* up) {
    // The reversed difference makes the camera look along its own -z.
    return lookAlong(out, *eye, *eye - *at, *up);
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf) {
    // fovy is the whole vertical angle, hence the half. At 90 degrees yScale is 1, and an aspect
    // of 2 makes xScale 0.5.
    const FLOAT yScale = 1.0f / std::tan(fovy / 2), xScale = yScale / aspect;
    // Depth runs from 0 at zn to 1 at zf after the divide by w, which is the view z. With zn = 1
    // and zf = 2, q is 2: z = 1 gives (2 - 2) / 1 = 0 and z = 2 gives (4 - 2) / 2 = 1. zn and zf
    // must differ.
    const FLOAT q = zf / (zf - zn);
    *out = D3DXMATRIX(xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, q, 1, 0, 0, -zn * q, 0);
    return out;
}

D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, FLOAT fovy, FLOAT aspect, FLOAT zn, FLOAT zf) {
    const FLOAT yScale = 1.0f / std::tan(fovy / 2), xScale = yScale / aspect;
    // Visible points have negative z, so both q and w change sign: with zn = 1 and zf = 2, q is -2
    // and z = -2 gives (4 - 2) / 2 = 1.
    const FLOAT q = zf / (zn - zf);
    *out = D3DXMATRIX(xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, q, -1, 0, 0, zn * q, 0);
    return out;
}

// w stays 1, so depth is linear: with zn = 1 and zf = 5, z = 3 gives 0.75 - 0.25 = 0.5.
D3DXMATRIX* WINAPI D3DXMatrixOrthoLH(D3DXMATRIX* out, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
    *out = D3DXMATRIX(2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, 1 / (zf - zn), 0, 0, 0, zn / (zn - zf), 1);
    return out;
}

D3DXQUATERNION* WINAPI D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    // A zero quaternion stays zero, and D3DXMatrixRotationQuaternion turns that into the identity.
    const FLOAT len = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w);
    *out = len > 0 ? D3DXQUATERNION(q->x / len, q->y / len, q->z / len, q->w / len) : D3DXQUATERNION(0, 0, 0, 0);
    return out;
}

// d is chosen so that the point satisfies the plane equation: point (0, 3, 0) with normal (0, 1,
// 0) gives d = -3. The normal is kept at its own length, which scales distances measured with the
// plane.
D3DXPLANE* WINAPI D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point, const D3DXVECTOR3* normal) {
    *out = D3DXPLANE(normal->x, normal->y, normal->z, -D3DXVec3Dot(point, normal));
    return out;
}
