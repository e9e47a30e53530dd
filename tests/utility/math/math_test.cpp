// Vector and matrix math: the conventions (row vectors, left-handed, depth 0..1)
// checked on points whose images can be worked out by hand.
#include <d3dx9.h>

#include <gtest/gtest.h>

namespace {

void expectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}

D3DXVECTOR3 coord(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

}  // namespace

TEST(Math, RotationsTurnClockwiseLookingDownTheAxis) {
    struct Case {
        D3DXMATRIX* (*rotation)(D3DXMATRIX*, FLOAT);
        D3DXVECTOR3 in, out;
    };
    const Case cases[] = {
        {D3DXMatrixRotationX, {0, 1, 0}, {0, 0, 1}},
        {D3DXMatrixRotationY, {1, 0, 0}, {0, 0, -1}},
        {D3DXMatrixRotationY, {0, 0, 1}, {1, 0, 0}},
        {D3DXMatrixRotationZ, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        D3DXMATRIX m;
        c.rotation(&m, D3DX_PI / 2);
        expectNear(coord(c.in, m), c.out);
    }
}

TEST(Math, MultiplyAppliesTheLeftMatrixFirstAndMayAliasItsOutput) {
    D3DXMATRIX t, s;
    D3DXMatrixTranslation(&t, 1, 2, 3);
    D3DXMatrixScaling(&s, 2, 3, 4);
    D3DXMATRIX ts;
    D3DXMatrixMultiply(&ts, &t, &s);
    expectNear(coord({1, 1, 1}, ts), {4, 9, 16});
    EXPECT_EQ(ts._41, 2.0f);  // the translation sits in the fourth row
    D3DXMatrixMultiply(&t, &t, &s);
    EXPECT_EQ(t, ts);
    EXPECT_EQ(t, D3DXMATRIX(D3DXMATRIX(t) * D3DXMATRIX(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1))));
}

TEST(Math, InverseUndoesTheMatrixAndRefusesASingularOne) {
    D3DXMATRIX r, t, m, inv, product;
    D3DXMatrixRotationYawPitchRoll(&r, 0.3f, -1.1f, 2.0f);
    D3DXMatrixTranslation(&t, 5, -7, 2);
    m = r * t;
    ASSERT_EQ(D3DXMatrixInverse(&inv, nullptr, &m), &inv);
    product = m * inv;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(product(i, j), i == j ? 1.0f : 0.0f, 1e-5f);

    D3DXMATRIX singular;
    D3DXMatrixScaling(&singular, 1, 0, 1);
    D3DXMATRIX untouched = t;
    FLOAT det = 99;
    EXPECT_EQ(D3DXMatrixInverse(&untouched, &det, &singular), nullptr);
    EXPECT_EQ(det, 0.0f);
    EXPECT_EQ(untouched, t);

    D3DXMatrixScaling(&m, 2, 3, 4);
    D3DXMatrixInverse(&inv, &det, &m);
    EXPECT_FLOAT_EQ(det, 24.0f);
}

TEST(Math, LookAtPutsTheTargetAheadOnPositiveZ) {
    const D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    expectNear(coord(at, view), {0, 0, 5});
    expectNear(coord({1, 2, 0}, view), {1, 2, 5});

    const D3DXVECTOR3 side(10, 0, 0);
    D3DXMatrixLookAtLH(&view, &side, &at, &up);
    expectNear(coord({0, 0, 1}, view), {1, 0, 10});  // looking down -x, +z is to the right
}

TEST(Math, PerspectiveMapsNearToDepthZeroAndFarToOne) {
    D3DXMATRIX proj;
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 2, 2.0f, 1.0f, 100.0f);
    expectNear(coord({0, 0, 1}, proj), {0, 0, 0});
    expectNear(coord({0, 0, 100}, proj), {0, 0, 1});
    expectNear(coord({10, 5, 5}, proj), {1, 1, coord({0, 0, 5}, proj).z});  // 90 degrees vertically, aspect 2

    D3DXVECTOR4 h;
    const D3DXVECTOR3 p(1, 2, 10);
    D3DXVec3Transform(&h, &p, &proj);
    EXPECT_FLOAT_EQ(h.w, 10.0f);  // all four components, w is the view depth
    EXPECT_FLOAT_EQ(h.x, 0.5f);
}

TEST(Math, VectorHelpers) {
    D3DXVECTOR3 zero(0, 0, 0), n(1, 1, 1);
    D3DXVec3Normalize(&n, &zero);
    EXPECT_EQ(n, zero);
    const D3DXVECTOR3 v(3, 0, 4);
    D3DXVec3Normalize(&n, &v);
    expectNear(n, {0.6f, 0, 0.8f});
    EXPECT_FLOAT_EQ(D3DXVec3Length(&v), 5.0f);
    EXPECT_FLOAT_EQ(D3DXVec3LengthSq(&v), 25.0f);

    const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0);
    D3DXVECTOR3 c;
    expectNear(*D3DXVec3Cross(&c, &x, &y), {0, 0, 1});
    EXPECT_EQ(D3DXVec3Dot(&x, &y), 0.0f);

    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, 5, 5, 5);
    D3DXVec3TransformNormal(&c, &x, &t);
    expectNear(c, x);  // directions ignore the translation
}
