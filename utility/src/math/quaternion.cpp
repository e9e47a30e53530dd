// Quaternion functions of the utility library. Products are written in the
// order the rotations apply (a then b), which is the Hamilton product b a, so
// that they agree with the matrices of D3DXMatrixRotationQuaternion.
#include <d3dx9math.h>

#include <algorithm>

namespace {

// The Hamilton product p q.
D3DXQUATERNION Hamilton(const D3DXQUATERNION& p, const D3DXQUATERNION& q) {
    return D3DXQUATERNION(p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                          p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z);
}

}  // namespace

// A zero quaternion comes back as zero, which avoids NaN from dividing by its length.
D3DXQUATERNION* WINAPI D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    const FLOAT len = D3DXQuaternionLength(q);
    *out = len > 0 ? *q / len : D3DXQUATERNION(0, 0, 0, 0);
    return out;
}

// Dividing the conjugate by the squared length also inverts quaternions that are not of unit
// length: (0,0,0,2) gives (0,0,0,2) / 4 = (0,0,0,0.5).
D3DXQUATERNION* WINAPI D3DXQuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    const FLOAT lenSq = D3DXQuaternionLengthSq(q);
    D3DXQUATERNION conjugate;
    D3DXQuaternionConjugate(&conjugate, q);
    *out = lenSq > 0 ? conjugate / lenSq : D3DXQUATERNION(0, 0, 0, 0);
    return out;
}

// The arguments are swapped to get the order a then b. Hamilton returns by value before out is
// written, so out may be a or b.
D3DXQUATERNION* WINAPI D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b) {
    *out = Hamilton(*b, *a);
    return out;
}

// The axis may have any length, since it is normalised first. A half turn about z gives (0,0,1,0);
// a zero axis leaves only the w part.
D3DXQUATERNION* WINAPI D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, FLOAT angle) {
    D3DXVECTOR3 n;
    D3DXVec3Normalize(&n, axis);
    const FLOAT s = std::sin(angle / 2);
    *out = D3DXQUATERNION(n.x * s, n.y * s, n.z * s, std::cos(angle / 2));
    return out;
}

D3DXQUATERNION* WINAPI D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m) {
    // From the largest of w, x, y, z, which keeps the division well away from 0.
    const FLOAT trace = m->_11 + m->_22 + m->_33;
    D3DXQUATERNION q;
    // For a pure rotation trace + 1 is 4w², so s is 4w. The identity has trace 3, hence s = 4 and
    // w = 1. A matrix with scale breaks this relation.
    if (trace > 0) {
        const FLOAT s = 2 * std::sqrt(trace + 1);
        q = {(m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s, s / 4};
    } else if (m->_11 >= m->_22 && m->_11 >= m->_33) {
        // Here s is 4x. A half turn about x has diagonal (1,-1,-1), so s = 2 * sqrt(4) = 4, x = 1
        // and w = 0. The next two branches do the same for y and z.
        const FLOAT s = 2 * std::sqrt(1 + m->_11 - m->_22 - m->_33);
        q = {s / 4, (m->_12 + m->_21) / s, (m->_13 + m->_31) / s, (m->_23 - m->_32) / s};
    } else if (m->_22 >= m->_33) {
        const FLOAT s = 2 * std::sqrt(1 - m->_11 + m->_22 - m->_33);
        q = {(m->_12 + m->_21) / s, s / 4, (m->_23 + m->_32) / s, (m->_31 - m->_13) / s};
    } else {
        const FLOAT s = 2 * std::sqrt(1 - m->_11 - m->_22 + m->_33);
        q = {(m->_13 + m->_31) / s, (m->_23 + m->_32) / s, s / 4, (m->_12 - m->_21) / s};
    }
    *out = q;
    return out;
}

// Roll about z applies first, then pitch about x, then yaw about y; the order of the product below
// matters.
D3DXQUATERNION* WINAPI D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, FLOAT yaw, FLOAT pitch, FLOAT roll) {
    const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    D3DXQUATERNION r, p, w;
    D3DXQuaternionRotationAxis(&r, &z, roll);
    D3DXQuaternionRotationAxis(&p, &x, pitch);
    D3DXQuaternionRotationAxis(&w, &y, yaw);
    *out = r * p * w;
    return out;
}

// The axis is the raw vector part, of length sin(angle / 2) for a unit quaternion, not a unit
// vector. Either output may be null.
void WINAPI D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DXVECTOR3* axis, FLOAT* angle) {
    if (axis) *axis = D3DXVECTOR3(q->x, q->y, q->z);
    // Rounding can push w just past 1, where acos would give NaN.
    if (angle) *angle = 2 * std::acos(std::clamp(q->w, -1.0f, 1.0f));
}

D3DXQUATERNION* WINAPI D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a, const D3DXQUATERNION* b,
                                           FLOAT t) {
    FLOAT cosine = D3DXQuaternionDot(a, b);
    // q and -q are the same rotation, so a negative dot product flips b to take the shorter arc.
    const FLOAT sign = cosine < 0 ? -1.0f : 1.0f;
    cosine *= sign;
    FLOAT wa = 1 - t, wb = t;
    // Close together the sine vanishes; the straight line is then as good.
    if (cosine < 0.9999f) {
        const FLOAT theta = std::acos(cosine), sine = std::sin(theta);
        wa = std::sin((1 - t) * theta) / sine;
        wb = std::sin(t * theta) / sine;
    }
    *out = *a * wa + *b * (wb * sign);
    return out;
}

// A unit quaternion (n sin θ, cos θ) becomes (n θ, 0). Near w = 1 the ratio θ / sin θ tends to 1,
// which stands in for 0 / 0.
D3DXQUATERNION* WINAPI D3DXQuaternionLn(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    const FLOAT theta = std::acos(std::clamp(q->w, -1.0f, 1.0f)), sine = std::sin(theta);
    const FLOAT k = sine > 1e-6f ? theta / sine : 1.0f;
    *out = D3DXQUATERNION(q->x * k, q->y * k, q->z * k, 0);
    return out;
}

// Undoes D3DXQuaternionLn by turning n θ back into (n sin θ, cos θ). The w of the input is
// ignored, and a zero vector gives the identity.
D3DXQUATERNION* WINAPI D3DXQuaternionExp(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    const FLOAT theta = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z);
    const FLOAT k = theta > 1e-6f ? std::sin(theta) / theta : 1.0f;
    *out = D3DXQUATERNION(q->x * k, q->y * k, q->z * k, std::cos(theta));
    return out;
}
