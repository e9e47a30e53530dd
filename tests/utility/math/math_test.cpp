// Vector and matrix math: the conventions (row vectors, left-handed, depth 0..1)
// checked on points whose images can be worked out by hand.
#include <d3dx9.h>

#include <gtest/gtest.h>

namespace {

// Compares with an absolute tolerance of 1e-5 for each component, which suits the small values
// used here. Both pointers must reach at least count floats.
void ExpectNear(const FLOAT* got, const FLOAT* want, int count) {
    for (int i = 0; i < count; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << "component " << i;
}

// The D3DX types convert to a pointer to their first float, which is what the array version
// receives.
void ExpectNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want) { ExpectNear(got, want, 3); }

// Transforms (x, y, z, 1) and divides by the resulting w, so perspective results arrive as
// finished x, y and depth.
D3DXVECTOR3 Coord(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

}  // namespace

// A quarter turn sends one axis exactly onto another, so a wrong sign or a transposed matrix shows
// as a flipped component: about y, +x must go to -z and +z to +x.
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
        ExpectNear(Coord(c.in, m), c.out);
    }
}

// Moving (1, 1, 1) by (1, 2, 3) gives (2, 3, 4), and scaling that by (2, 3, 4) gives (4, 9, 16).
// The other order would give (3, 5, 7).
TEST(Math, MultiplyAppliesTheLeftMatrixFirstAndMayAliasItsOutput) {
    D3DXMATRIX t, s;
    D3DXMatrixTranslation(&t, 1, 2, 3);
    D3DXMatrixScaling(&s, 2, 3, 4);
    D3DXMATRIX ts;
    D3DXMatrixMultiply(&ts, &t, &s);
    ExpectNear(Coord({1, 1, 1}, ts), {4, 9, 16});
    EXPECT_EQ(ts._41, 2.0f);  // the translation sits in the fourth row
    // The output is also the left operand, so a product that wrote its elements in place would
    // read its own results. The exact comparison with ts shows that it does not.
    D3DXMatrixMultiply(&t, &t, &s);
    EXPECT_EQ(t, ts);
    // Multiplying by the identity through the operator must change no element at all.
    EXPECT_EQ(t, D3DXMATRIX(D3DXMATRIX(t) * D3DXMATRIX(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1))));
}

// Covers three outcomes: a rotation with a translation that inverts, a singular matrix that is
// refused, and a determinant with a known value.
TEST(Math, InverseUndoesTheMatrixAndRefusesASingularOne) {
    D3DXMATRIX r, t, m, inv, product;
    D3DXMatrixRotationYawPitchRoll(&r, 0.3f, -1.1f, 2.0f);
    D3DXMatrixTranslation(&t, 5, -7, 2);
    m = r * t;
    // The determinant is optional, and success is reported by returning the output pointer.
    ASSERT_EQ(D3DXMatrixInverse(&inv, nullptr, &m), &inv);
    product = m * inv;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(product(i, j), i == j ? 1.0f : 0.0f, 1e-5f);

    D3DXMATRIX singular;
    D3DXMatrixScaling(&singular, 1, 0, 1);
    // Holds a known matrix, to show that a refused inverse leaves its output alone. The
    // determinant is still written: 99 becomes 0.
    D3DXMATRIX untouched = t;
    FLOAT det = 99;
    EXPECT_EQ(D3DXMatrixInverse(&untouched, &det, &singular), nullptr);
    EXPECT_EQ(det, 0.0f);
    EXPECT_EQ(untouched, t);

    // The determinant of a scaling is the product of its factors, 2 * 3 * 4 = 24.
    D3DXMatrixScaling(&m, 2, 3, 4);
    D3DXMatrixInverse(&inv, &det, &m);
    EXPECT_FLOAT_EQ(det, 24.0f);
}

// The first camera looks along +z, so x and y pass through and z just gains the 5 units between
// the eye and the origin.
TEST(Math, LookAtPutsTheTargetAheadOnPositiveZ) {
    const D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    ExpectNear(Coord(at, view), {0, 0, 5});
    ExpectNear(Coord({1, 2, 0}, view), {1, 2, 5});

    const D3DXVECTOR3 side(10, 0, 0);
    // The right axis is up cross forward: (0, 1, 0) x (-1, 0, 0) = (0, 0, 1). This is why a point
    // on +z gets a positive view x.
    D3DXMatrixLookAtLH(&view, &side, &at, &up);
    ExpectNear(Coord({0, 0, 1}, view), {1, 0, 10});  // looking down -x, +z is to the right
}

// A vertical angle of 90 degrees gives a y scale of 1, and aspect 2 halves it for x. The point
// (10, 5, 5) becomes (5, 5) before the divide by 5, hence (1, 1).
TEST(Math, PerspectiveMapsNearToDepthZeroAndFarToOne) {
    D3DXMATRIX proj;
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 2, 2.0f, 1.0f, 100.0f);
    ExpectNear(Coord({0, 0, 1}, proj), {0, 0, 0});
    ExpectNear(Coord({0, 0, 100}, proj), {0, 0, 1});
    // Depth depends on z alone here, so the expected value is taken from the point on the axis at
    // the same distance.
    ExpectNear(Coord({10, 5, 5}, proj), {1, 1, Coord({0, 0, 5}, proj).z});  // 90 degrees vertically, aspect 2

    D3DXVECTOR4 h;
    const D3DXVECTOR3 p(1, 2, 10);
    // Without the divide, x stays 1 * 0.5 = 0.5; TransformCoord would have returned 0.05.
    D3DXVec3Transform(&h, &p, &proj);
    EXPECT_FLOAT_EQ(h.w, 10.0f);  // all four components, w is the view depth
    EXPECT_FLOAT_EQ(h.x, 0.5f);
}

TEST(Math, VectorHelpers) {
    // n starts as ones, so the zero vector found after the call must have been written by it.
    D3DXVECTOR3 zero(0, 0, 0), n(1, 1, 1);
    D3DXVec3Normalize(&n, &zero);
    EXPECT_EQ(n, zero);
    // A 3-4-5 triangle: length 5, squared length 25, and unit components 3/5 and 4/5.
    const D3DXVECTOR3 v(3, 0, 4);
    D3DXVec3Normalize(&n, &v);
    ExpectNear(n, {0.6f, 0, 0.8f});
    EXPECT_FLOAT_EQ(D3DXVec3Length(&v), 5.0f);
    EXPECT_FLOAT_EQ(D3DXVec3LengthSq(&v), 25.0f);

    const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0);
    D3DXVECTOR3 c;
    ExpectNear(*D3DXVec3Cross(&c, &x, &y), {0, 0, 1});
    EXPECT_EQ(D3DXVec3Dot(&x, &y), 0.0f);

    D3DXMATRIX t;
    D3DXMatrixTranslation(&t, 5, 5, 5);
    // Uses just the upper 3x3 part of the matrix, as if w were 0; TransformCoord would give (6, 5,
    // 5).
    D3DXVec3TransformNormal(&c, &x, &t);
    ExpectNear(c, x);  // directions ignore the translation
}

namespace {

// The type of the first argument picks the overload, so a braced list of four numbers can stand
// for either a quaternion or a plane.
void ExpectNear(const D3DXQUATERNION& got, const D3DXQUATERNION& want) { ExpectNear(got, want, 4); }
void ExpectNear(const D3DXPLANE& got, const D3DXPLANE& want) { ExpectNear(got, want, 4); }

// Keeps the w that Coord divides away.
D3DXVECTOR4 Homogeneous(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR4 out;
    D3DXVec3Transform(&out, &v, &m);
    return out;
}

// Sine and cosine of 45 degrees. A quaternion stores half its angle, so these are the parts of a
// 90 degree turn.
constexpr FLOAT kHalfRoot2 = 0.70710678f;

}  // namespace

TEST(Math, ProjectionsMapTheCornersOfTheirViewVolumes) {
    // Every volume below is 4 wide and 2 high at its near plane z = 1 (or -1
    // right-handed) and reaches to 11; its corners land on the unit cube.
    struct Case {
        const char* name;
        D3DXMATRIX matrix;
        D3DXVECTOR3 in, out;
        FLOAT w;  // the homogeneous w: 1 for ortho, the distance ahead for perspective
    };
    // The cases copy these matrices, so all ten must be filled in before the table is built.
    D3DXMATRIX m[10];
    // x is scaled by 2 / 4 and depth is (z - 1) / 10, so (1, 0, 6) lands on (0.5, 0, 0.5).
    D3DXMatrixOrthoLH(&m[0], 4, 2, 1, 11);
    D3DXMatrixOrthoRH(&m[1], 4, 2, 1, 11);
    // The range 0 to 4 is scaled by 0.5 and shifted by -1, so x = 0 gives -1 and x = 4 gives 1.
    D3DXMatrixOrthoOffCenterLH(&m[2], 0, 4, 0, 2, 1, 11);
    D3DXMatrixOrthoOffCenterRH(&m[3], 0, 4, 0, 2, 1, 11);
    // The volume widens with distance: at z = 11 its left edge is -2 * 11 = -22, which scales to
    // -11 and divides by w = 11 to -1.
    D3DXMatrixPerspectiveLH(&m[4], 4, 2, 1, 11);
    D3DXMatrixPerspectiveRH(&m[5], 4, 2, 1, 11);
    // The shift is multiplied by z as well: for the far corner, 44 * 0.5 - 11 = 11, and 11 / 11 =
    // 1.
    D3DXMatrixPerspectiveOffCenterLH(&m[6], 0, 4, 0, 2, 1, 11);
    D3DXMatrixPerspectiveOffCenterRH(&m[7], 0, 4, 0, 2, 1, 11);
    // At distance 1 a 90 degree angle reaches 1 up and, with aspect 2, 2 sideways, which is the
    // same 4 by 2 near plane as above.
    D3DXMatrixPerspectiveFovLH(&m[8], D3DX_PI / 2, 2, 1, 11);
    D3DXMatrixPerspectiveFovRH(&m[9], D3DX_PI / 2, 2, 1, 11);
    const Case cases[] = {
        {"OrthoLH near", m[0], {2, 1, 1}, {1, 1, 0}, 1},
        {"OrthoLH far", m[0], {-2, -1, 11}, {-1, -1, 1}, 1},
        {"OrthoLH middle", m[0], {1, 0, 6}, {0.5f, 0, 0.5f}, 1},
        {"OrthoRH near", m[1], {2, 1, -1}, {1, 1, 0}, 1},
        {"OrthoRH far", m[1], {-2, -1, -11}, {-1, -1, 1}, 1},
        {"OrthoOffCenterLH near", m[2], {4, 2, 1}, {1, 1, 0}, 1},
        {"OrthoOffCenterLH far", m[2], {0, 0, 11}, {-1, -1, 1}, 1},
        {"OrthoOffCenterRH near", m[3], {4, 2, -1}, {1, 1, 0}, 1},
        {"OrthoOffCenterRH far", m[3], {0, 0, -11}, {-1, -1, 1}, 1},
        {"PerspectiveLH near", m[4], {2, 1, 1}, {1, 1, 0}, 1},
        {"PerspectiveLH far", m[4], {-22, -11, 11}, {-1, -1, 1}, 11},
        {"PerspectiveRH near", m[5], {2, 1, -1}, {1, 1, 0}, 1},
        {"PerspectiveRH far", m[5], {-22, -11, -11}, {-1, -1, 1}, 11},
        {"PerspectiveOffCenterLH near", m[6], {4, 2, 1}, {1, 1, 0}, 1},
        {"PerspectiveOffCenterLH far", m[6], {0, 0, 11}, {-1, -1, 1}, 11},
        {"PerspectiveOffCenterLH far corner", m[6], {44, 22, 11}, {1, 1, 1}, 11},
        {"PerspectiveOffCenterRH near", m[7], {4, 2, -1}, {1, 1, 0}, 1},
        {"PerspectiveOffCenterRH far", m[7], {0, 0, -11}, {-1, -1, 1}, 11},
        {"PerspectiveFovLH near", m[8], {2, 1, 1}, {1, 1, 0}, 1},
        {"PerspectiveFovRH near", m[9], {2, 1, -1}, {1, 1, 0}, 1},
        {"PerspectiveFovRH far", m[9], {22, -11, -11}, {1, -1, 1}, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(Coord(c.in, c.matrix), c.out);
        // A matrix multiplied as a whole by some factor passes the check above, because the divide
        // cancels the factor. Its w would be wrong, so it is compared separately.
        EXPECT_NEAR(Homogeneous(c.in, c.matrix).w, c.w, 1e-5f);
    }
}

TEST(Math, LookAtRightHandedPutsTheTargetAheadOnNegativeZ) {
    const D3DXVECTOR3 eye(0, 0, 5), at(0, 0, 0), up(0, 1, 0);
    D3DXMATRIX view;
    D3DXMatrixLookAtRH(&view, &eye, &at, &up);
    ExpectNear(Coord(at, view), {0, 0, -5});
    ExpectNear(Coord({1, 2, 0}, view), {1, 2, -5});

    const D3DXVECTOR3 side(10, 0, 0);
    // The z axis points from the target back to the eye, (1, 0, 0), and right is up cross that,
    // (0, 0, -1). The target side therefore has negative view z.
    D3DXMatrixLookAtRH(&view, &side, &at, &up);
    ExpectNear(Coord({0, 0, -1}, view), {1, 0, -10});  // looking down -x, -z is to the right
}

// The viewport maps x to 10 + (x + 1) * 100, y to 20 + (1 - y) * 50 and depth to 0.25 + z * 0.5.
// For (1, 1, 0) that gives (210, 20, 0.25): y is flipped, since pixels count downwards.
TEST(Math, ProjectGoesToViewportPixelsAndUnprojectComesBack) {
    const D3DVIEWPORT9 viewport = {10, 20, 200, 100, 0.25f, 0.75f};
    struct Case {
        D3DXVECTOR3 clip, pixel;
    };
    const Case cases[] = {
        {{0, 0, 0.5f}, {110, 70, 0.5f}},
        {{1, 1, 0}, {210, 20, 0.25f}},
        {{-1, -1, 1}, {10, 120, 0.75f}},
    };
    for (const Case& c : cases) {
        D3DXVECTOR3 got, back;
        // A null matrix counts as the identity, so these inputs are already clip coordinates and
        // the viewport step is tested alone.
        EXPECT_EQ(D3DXVec3Project(&got, &c.clip, &viewport, nullptr, nullptr, nullptr), &got);
        ExpectNear(got, c.pixel);
        ASSERT_EQ(D3DXVec3Unproject(&back, &c.pixel, &viewport, nullptr, nullptr, nullptr), &back);
        ExpectNear(back, c.clip);
    }

    // Through a whole camera: world, then view, then projection.
    D3DXMATRIX world, view, proj;
    D3DXMatrixTranslation(&world, 0, 0, 4);
    const D3DXVECTOR3 eye(0, 0, -1), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveLH(&proj, 4, 2, 1, 11);
    // World moves z from -4 to 0 and the view adds 1, giving (2, 1, 1). The projection takes that
    // to (1, 1, 0), the top right corner of the viewport.
    const D3DXVECTOR3 corner(2, 1, -4);  // at the near plane's top-right corner once moved
    D3DXVECTOR3 pixel, back;
    D3DXVec3Project(&pixel, &corner, &viewport, &proj, &view, &world);
    ExpectNear(pixel, {210, 20, 0.25f});
    D3DXVec3Unproject(&back, &pixel, &viewport, &proj, &view, &world);
    ExpectNear(back, corner);
    // A null viewport skips the pixel mapping, so the projected coordinates come back as they are.
    D3DXVec3Project(&pixel, &corner, nullptr, &proj, &view, &world);
    ExpectNear(pixel, {1, 1, 0});

    // Flattening z cannot be undone, so Unproject must return null and leave the sevens in its
    // output.
    D3DXMATRIX flat;
    D3DXMatrixScaling(&flat, 1, 1, 0);
    back = D3DXVECTOR3(7, 7, 7);
    EXPECT_EQ(D3DXVec3Unproject(&back, &pixel, &viewport, &flat, nullptr, nullptr), nullptr);
    EXPECT_EQ(back, D3DXVECTOR3(7, 7, 7));
}

// Ties the quaternion functions to the matrix ones: products must compose in the same left-first
// order, and conversions must describe the same turns.
TEST(Math, QuaternionsFromAxesAnglesAndMatrices) {
    const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 2);
    const FLOAT s = kHalfRoot2;
    D3DXQUATERNION q, qx, qy;
    // The axis has length 2; used as given, it would double the vector part and the result would
    // not be a unit quaternion.
    ExpectNear(*D3DXQuaternionRotationAxis(&q, &z, D3DX_PI / 2), {0, 0, s, s});  // the axis is normalised
    D3DXQuaternionRotationAxis(&qx, &x, D3DX_PI / 2);
    D3DXQuaternionRotationAxis(&qy, &y, D3DX_PI / 2);

    // x then y, worked out by hand; the point (0, 1, 0) goes to (0, 0, 1), then to (1, 0, 0).
    D3DXQUATERNION product;
    // The sign of z reveals the order: x then y gives -0.5, while y then x would give +0.5.
    EXPECT_EQ(D3DXQuaternionMultiply(&product, &qx, &qy), &product);
    ExpectNear(product, {0.5f, 0.5f, -0.5f, 0.5f});
    ExpectNear(qx * qy, product);
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &product);
    ExpectNear(Coord({0, 1, 0}, m), {1, 0, 0});
    D3DXQuaternionMultiply(&qx, &qx, &qy);  // the output may alias an input
    ExpectNear(qx, product);

    // Yaw about y, pitch about x, roll about z, in the matrix function's order.
    ExpectNear(*D3DXQuaternionRotationYawPitchRoll(&q, D3DX_PI / 2, 0, 0), {0, s, 0, s});
    ExpectNear(*D3DXQuaternionRotationYawPitchRoll(&q, 0, D3DX_PI / 2, 0), {s, 0, 0, s});
    ExpectNear(*D3DXQuaternionRotationYawPitchRoll(&q, 0, 0, D3DX_PI / 2), {0, 0, s, s});
    // Pitch is applied before yaw, so two quarter turns equal the x then y product from above.
    ExpectNear(*D3DXQuaternionRotationYawPitchRoll(&q, D3DX_PI / 2, D3DX_PI / 2, 0), product);

    // Every branch of the matrix conversion: a large w, then a large x, y or z.
    struct Case {
        D3DXMATRIX* (*rotation)(D3DXMATRIX*, FLOAT);
        FLOAT angle;
        D3DXQUATERNION want;
    };
    // At a half turn w is 0, so a conversion that divides by w has to take another path. The last
    // three are close to that: for -2.5 about x, the half angle 1.25 gives w of about 0.32 against
    // x of about -0.95.
    const Case cases[] = {
        {D3DXMatrixRotationZ, D3DX_PI / 2, {0, 0, s, s}},
        {D3DXMatrixRotationX, D3DX_PI, {1, 0, 0, 0}},
        {D3DXMatrixRotationY, D3DX_PI, {0, 1, 0, 0}},
        {D3DXMatrixRotationZ, D3DX_PI, {0, 0, 1, 0}},
        {D3DXMatrixRotationX, -2.5f, {-std::sin(1.25f), 0, 0, std::cos(1.25f)}},
        {D3DXMatrixRotationY, 2.8f, {0, std::sin(1.4f), 0, std::cos(1.4f)}},
        {D3DXMatrixRotationZ, 3.0f, {0, 0, std::sin(1.5f), std::cos(1.5f)}},
    };
    for (const Case& c : cases) {
        c.rotation(&m, c.angle);
        D3DXQuaternionRotationMatrix(&q, &m);
        // The conversion may return either sign, so the result is flipped to the side of the
        // expected value before comparing.
        if (D3DXQuaternionDot(&q, &c.want) < 0) q = -q;  // q and -q are one rotation
        ExpectNear(q, c.want);
    }

    D3DXVECTOR3 axis;
    FLOAT angle = 0;
    const D3DXQUATERNION turn(0, 0, s, s);
    // The axis comes back as the raw vector part, with length 0.707 here rather than 1, so callers
    // who need a unit axis must normalise it.
    D3DXQuaternionToAxisAngle(&turn, &axis, &angle);
    ExpectNear(axis, {0, 0, s});
    EXPECT_NEAR(angle, D3DX_PI / 2, 1e-5f);
}

// The squared length of (1, 2, 3, 4) is 1 + 4 + 9 + 16 = 30, so its inverse is the conjugate
// divided by 30, not the conjugate alone.
TEST(Math, QuaternionArithmetic) {
    const FLOAT s = kHalfRoot2;
    const D3DXQUATERNION q(1, 2, 3, 4), identity(0, 0, 0, 1), turn(0, 0, s, s);
    D3DXQUATERNION out;
    ExpectNear(*D3DXQuaternionConjugate(&out, &q), {-1, -2, -3, 4});
    ExpectNear(*D3DXQuaternionInverse(&out, &q), {-1 / 30.0f, -2 / 30.0f, -3 / 30.0f, 4 / 30.0f});
    ExpectNear(q * out, identity);
    const D3DXQUATERNION zero(0, 0, 0, 0), unnormalised(0, 0, 3, 4);
    // A zero quaternion has no inverse; the result is zero instead of a division by zero.
    ExpectNear(*D3DXQuaternionInverse(&out, &zero), zero);
    ExpectNear(*D3DXQuaternionNormalize(&out, &unnormalised), {0, 0, 0.6f, 0.8f});
    EXPECT_FLOAT_EQ(D3DXQuaternionLength(&unnormalised), 5.0f);
    EXPECT_FLOAT_EQ(D3DXQuaternionLengthSq(&q), 30.0f);
    EXPECT_TRUE(D3DXQuaternionIsIdentity(D3DXQuaternionIdentity(&out)));
    EXPECT_FALSE(D3DXQuaternionIsIdentity(&turn));

    // The logarithm of a unit quaternion is its axis times half the angle, with w 0: 90 degrees
    // gives pi / 4.
    ExpectNear(*D3DXQuaternionLn(&out, &turn), {0, 0, D3DX_PI / 4, 0});
    // Reads the logarithm left in out by the line above and overwrites it, so this checks both the
    // round trip and an aliased output.
    ExpectNear(*D3DXQuaternionExp(&out, &out), turn);
    // The identity has no axis to divide by, and the zero vector on the next line has no length;
    // both must still give finite results.
    ExpectNear(*D3DXQuaternionLn(&out, &identity), zero);
    ExpectNear(*D3DXQuaternionExp(&out, &zero), identity);
}

TEST(Math, SlerpTurnsAtConstantSpeedTheShortWayRound) {
    // Halfway through a 90 degree turn is 45 degrees, whose half angle is pi / 8.
    const FLOAT c = std::cos(D3DX_PI / 8), s = std::sin(D3DX_PI / 8);
    // other has a negative dot product with the identity, which is the case where one end must be
    // negated to take the short way.
    const D3DXQUATERNION identity(0, 0, 0, 1), turn(0, 0, kHalfRoot2, kHalfRoot2), other = -turn;
    struct Case {
        D3DXQUATERNION b;
        FLOAT t;
        D3DXQUATERNION want;
    };
    const Case cases[] = {
        {turn, 0, identity},
        {turn, 1, turn},
        {turn, 0.5f, {0, 0, s, c}},  // half of 90 degrees
        {turn, 0.25f, {0, 0, std::sin(D3DX_PI / 16), std::cos(D3DX_PI / 16)}},
        {other, 0.5f, {0, 0, s, c}},  // -turn is the same rotation: not the long way round
        {identity, 0.5f, identity},   // no angle between them
    };
    for (const Case& k : cases) {
        D3DXQUATERNION out;
        // When both ends are equal the sine of the angle between them is 0, so the usual weights
        // cannot be formed by dividing by it.
        EXPECT_EQ(D3DXQuaternionSlerp(&out, &identity, &k.b, k.t), &out);
        ExpectNear(out, k.want);
    }
}

TEST(Math, PlanesFromPointsNormalisedAndIntersected) {
    D3DXPLANE p;
    // Clockwise as seen from z < 0, so the normal faces that way.
    const D3DXVECTOR3 a(0, 0, 5), b(0, 1, 5), c(1, 0, 5);
    // (b - a) x (c - a) = (0, 1, 0) x (1, 0, 0) = (0, 0, -1), and d = 5 makes the plane equation
    // zero at z = 5.
    ExpectNear(*D3DXPlaneFromPoints(&p, &a, &b, &c), {0, 0, -1, 5});
    const D3DXVECTOR3 front(0, 0, 2);
    // The distance is positive on the side the normal faces: -2 + 5 = 3.
    EXPECT_FLOAT_EQ(D3DXPlaneDotCoord(&p, &front), 3.0f);
    // The three points lie on one line, so the cross product vanishes and all four coefficients
    // come out zero.
    const D3DXVECTOR3 line(2, 0, 5);
    ExpectNear(*D3DXPlaneFromPoints(&p, &a, &line, &c), {0, 0, 0, 0});

    // The normal has length 5, and d is divided by it too: 10 / 5 = 2. Otherwise the plane would
    // move.
    const D3DXPLANE raw(0, 3, 4, 10);
    ExpectNear(*D3DXPlaneNormalize(&p, &raw), {0, 0.6f, 0.8f, 2});
    // With no normal there is nothing to divide by; the result is all zeros, and even d is
    // cleared.
    const D3DXPLANE flat(0, 0, 0, 1);
    ExpectNear(*D3DXPlaneNormalize(&p, &flat), {0, 0, 0, 0});
    const D3DXVECTOR4 v(1, 1, 1, 2);
    const D3DXPLANE q(1, 2, 3, 4);
    // Dot uses d times w, 6 + 4 * 2 = 14, while DotNormal leaves d out and gives 6.
    EXPECT_FLOAT_EQ(D3DXPlaneDot(&q, &v), 14.0f);
    const D3DXVECTOR3 n(1, 1, 1);
    EXPECT_FLOAT_EQ(D3DXPlaneDotNormal(&q, &n), 6.0f);
    ExpectNear(*D3DXPlaneScale(&p, &q, 2), {2, 4, 6, 8});

    struct Case {
        D3DXVECTOR3 from, to;
        bool meets;
        D3DXVECTOR3 at;
    };
    // The plane y = 2. The first line climbs one unit per step and so meets it at twice its end
    // point.
    const D3DXPLANE twoUp(0, 1, 0, -2);
    const Case cases[] = {
        {{0, 0, 0}, {1, 1, 0}, true, {2, 2, 0}},  // a line, not a segment: past its end point
        {{0, 4, 1}, {0, 3, 1}, true, {0, 2, 1}},
        {{0, 0, 0}, {1, 0, 0}, false, {}},  // parallel
        {{0, 2, 0}, {1, 2, 0}, false, {}},  // in the plane
    };
    for (const Case& k : cases) {
        // The nines show that a line without a single meeting point leaves the output untouched,
        // besides returning null.
        D3DXVECTOR3 out(9, 9, 9);
        D3DXVECTOR3* got = D3DXPlaneIntersectLine(&out, &twoUp, &k.from, &k.to);
        if (k.meets) {
            EXPECT_EQ(got, &out);
            ExpectNear(out, k.at);
        } else {
            EXPECT_EQ(got, nullptr);
            EXPECT_EQ(out, D3DXVECTOR3(9, 9, 9));
        }
    }

    // A plane moves with the inverse transpose of the points' matrix.
    D3DXMATRIX move, inverseTranspose;
    D3DXMatrixTranslation(&move, 0, 3, 0);
    D3DXMatrixInverse(&inverseTranspose, nullptr, &move);
    D3DXMatrixTranspose(&inverseTranspose, &inverseTranspose);
    const D3DXPLANE ground(0, 1, 0, 0);
    // Lifting the ground y = 0 by 3 gives y - 3 = 0. The function expects the inverse transpose
    // ready-made; it is not derived from the move.
    ExpectNear(*D3DXPlaneTransform(&p, &ground, &inverseTranspose), {0, 1, 0, -3});
}

// A light with w = 1 is a position and one with w = 0 a direction. From height 10, the ray through
// (1, 5, 0) has fallen halfway, so it reaches the ground at x = 2.
TEST(Math, ShadowAndReflectionMatrices) {
    struct Case {
        const char* name;
        D3DXVECTOR4 light;
        D3DXPLANE plane;
        D3DXVECTOR3 in, out;
    };
    // With the plane at y = 1 the ray falls 9 units instead of 5, hence x = 9 / 5 = 1.8. The
    // slanted light moves (2, 0, 0) along (-1, 0, -1) twice to reach x = 0.
    const Case shadows[] = {
        {"point light over the ground", {0, 10, 0, 1}, {0, 1, 0, 0}, {1, 5, 0}, {2, 0, 0}},
        {"directional light from above", {0, 1, 0, 0}, {0, 1, 0, 0}, {3, 4, 5}, {3, 0, 5}},
        {"plane not normalised", {0, 10, 0, 1}, {0, 2, 0, -2}, {1, 5, 0}, {1.8f, 1, 0}},
        {"slanted light onto a wall", {-1, 0, -1, 0}, {1, 0, 0, 0}, {2, 0, 0}, {0, 0, -2}},
    };
    for (const Case& c : shadows) {
        SCOPED_TRACE(c.name);
        D3DXMATRIX m;
        EXPECT_EQ(D3DXMatrixShadow(&m, &c.light, &c.plane), &m);
        ExpectNear(Coord(c.in, m), c.out);
    }

    struct Mirror {
        D3DXPLANE plane;
        D3DXVECTOR3 in, out;
    };
    // The height 4 lies 3 above y = 1 and so goes to -2. Using the plane without normalising it
    // would scale that distance wrongly.
    const Mirror mirrors[] = {
        {{1, 0, 0, 0}, {1, 2, 3}, {-1, 2, 3}},
        {{0, 2, 0, -2}, {3, 4, 5}, {3, -2, 5}},  // y = 1, not normalised
        {{1, 1, 0, 0}, {1, 0, 7}, {0, -1, 7}},
    };
    for (const Mirror& c : mirrors) {
        D3DXMATRIX m;
        EXPECT_EQ(D3DXMatrixReflect(&m, &c.plane), &m);
        ExpectNear(Coord(c.in, m), c.out);
    }
}

// Each null argument leaves its step out, so most cases isolate one step and the last one fixes
// the order of all three.
TEST(Math, TransformationScalesAndTurnsAboutTheirCentres) {
    const FLOAT s = kHalfRoot2;
    const D3DXQUATERNION quarterZ(0, 0, s, s);
    const D3DXVECTOR3 two(2, 2, 2), stretchX(2, 1, 1), aside(1, 0, 0), centre(1, 1, 0), up(0, 0, 5);
    struct Case {
        const char* name;
        const D3DXVECTOR3* scalingCenter;
        const D3DXQUATERNION* scalingRotation;
        const D3DXVECTOR3* scaling;
        const D3DXVECTOR3* rotationCenter;
        const D3DXQUATERNION* rotation;
        const D3DXVECTOR3* translation;
        D3DXVECTOR3 in, out;
    };
    // About the centre (1, 0, 0), x = 2 goes to 1 + (2 - 1) * 2 = 3. A quarter turn of the scaling
    // axes makes the x stretch act on y. In the last case (1, 0, 0) goes to (2, 0, 0), (0, 2, 0)
    // and then (1, 2, 0).
    const Case cases[] = {
        {"nothing", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, {1, 2, 3}, {1, 2, 3}},
        {"scaling about a centre", &aside, nullptr, &two, nullptr, nullptr, nullptr, {2, 0, 0}, {3, 0, 0}},
        {"the centre stays", &aside, nullptr, &two, nullptr, nullptr, nullptr, {1, 0, 0}, {1, 0, 0}},
        {"scaling along turned axes", nullptr, &quarterZ, &stretchX, nullptr, nullptr, nullptr, {0, 1, 0}, {0, 2, 0}},
        {"turned axes leave x alone", nullptr, &quarterZ, &stretchX, nullptr, nullptr, nullptr, {1, 0, 0}, {1, 0, 0}},
        {"rotation about a centre", nullptr, nullptr, nullptr, &centre, &quarterZ, nullptr, {2, 1, 0}, {1, 2, 0}},
        {"translation", nullptr, nullptr, nullptr, nullptr, nullptr, &up, {0, 0, 0}, {0, 0, 5}},
        {"scaling, then rotation, then translation",
         nullptr,
         nullptr,
         &two,
         nullptr,
         &quarterZ,
         &aside,
         {1, 0, 0},
         {1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DXMATRIX m;
        EXPECT_EQ(D3DXMatrixTransformation(&m, c.scalingCenter, c.scalingRotation, c.scaling, c.rotationCenter,
                                           c.rotation, c.translation),
                  &m);
        ExpectNear(Coord(c.in, m), c.out);
    }
    D3DXMATRIX m;
    // Takes one uniform factor instead of a vector; these two calls must repeat the combined case
    // and the turn about a centre from the table.
    D3DXMatrixAffineTransformation(&m, 2, nullptr, &quarterZ, &aside);
    ExpectNear(Coord({1, 0, 0}, m), {1, 2, 0});
    D3DXMatrixAffineTransformation(&m, 1, &centre, &quarterZ, nullptr);
    ExpectNear(Coord({2, 1, 0}, m), {1, 2, 0});
}

TEST(Math, DecomposeSplitsScalingRotationAndTranslation) {
    const FLOAT s = kHalfRoot2;
    D3DXMATRIX scale, turn, move;
    struct Case {
        const char* name;
        D3DXMATRIX matrix;
        D3DXVECTOR3 scale;
        D3DXQUATERNION rotation;
        D3DXVECTOR3 translation;
    };
    D3DXMatrixScaling(&scale, 2, 3, 4);
    D3DXMatrixRotationZ(&turn, D3DX_PI / 2);
    D3DXMatrixTranslation(&move, 5, 6, 7);
    // Scaling has to come first and translation last for the parts to be recovered as they were
    // put in. The product is a copy, so scale and move can be reused below.
    const D3DXMATRIX all = scale * turn * move;
    D3DXMatrixScaling(&scale, -1, 1, 1);
    D3DXMatrixTranslation(&move, 1, 2, 3);
    // A rotation cannot hold a reflection, so the minus sign must appear in the scale. A flip of y
    // with a half turn about z would give the same matrix; the table pins the split on x.
    const D3DXMATRIX mirror = scale * move;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    const Case cases[] = {
        {"identity", identity, {1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0}},
        {"all three", all, {2, 3, 4}, {0, 0, s, s}, {5, 6, 7}},
        {"a mirror", mirror, {-1, 1, 1}, {0, 0, 0, 1}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DXVECTOR3 gotScale, gotTranslation;
        D3DXQUATERNION gotRotation;
        ASSERT_EQ(D3DXMatrixDecompose(&gotScale, &gotRotation, &gotTranslation, &c.matrix), S_OK);
        ExpectNear(gotScale, c.scale);
        // No sign is adjusted here, so the conversion must return the quaternion with the very
        // sign listed.
        ExpectNear(gotRotation, c.rotation);
        ExpectNear(gotTranslation, c.translation);
    }

    D3DXVECTOR3 v;
    D3DXQUATERNION q;
    // A row of zeros has no direction left, so no rotation can be recovered from it.
    D3DXMatrixScaling(&scale, 1, 0, 1);
    // v serves as both scale and translation, which is harmless because just the return code is
    // checked.
    EXPECT_EQ(D3DXMatrixDecompose(&v, &q, &v, &scale), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXMatrixDecompose(nullptr, &q, &v, &identity), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXMatrixDecompose(&v, &q, &v, nullptr), D3DERR_INVALIDCALL);
}
