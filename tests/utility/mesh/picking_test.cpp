// Bounds of positions and ray picking, against shapes placed by hand.
#include "headless_mesh.h"

namespace {

// Checks the bounding and ray-picking functions against shapes simple enough to work out by hand.
// The first tests take bare positions, a box, a sphere and one triangle, and the later ones cast
// rays at whole meshes made through HeadlessMeshTest. Most tests run a table of named rays through
// one loop, where the trace name tells which row failed. Outputs often start with values a correct
// call would not leave, so an output that was never written is noticed.
struct Padded {
    D3DXVECTOR3 position;
    float pad;
};

// Two unit squares facing -z, at z = 2 (attribute 0) and z = 5 (attribute 1),
// each as two triangles.
constexpr float kSquares[] = {0, 0, 2, 0, 1, 2, 1, 0, 2, 1, 1, 2, 0, 0, 5, 0, 1, 5, 1, 0, 5, 1, 1, 5};
// Faces 0 and 1 form the near square, 2 and 3 the far one. In each square the even face covers x +
// y below 1 and the odd face the rest, which tells which face a ray should hit.
constexpr uint32_t kSquareIndices[] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
constexpr DWORD kSquareAttributes[] = {0, 0, 1, 1};

}  // namespace

TEST(Bounds, BoxAndSphereAroundPositionsAtAStride) {
    // The padding makes the stride 16 and not 12, and its 99 would spoil the bounds if it were
    // read as a coordinate. The points are uneven on purpose of the sphere check: the middle of
    // their box is (1, -1, 5), while their mean is (1, 0, 5).
    const Padded points[] = {{{1, 2, 3}, 99}, {{-1, 0, 7}, 99}, {{3, -4, 5}, 99}, {{1, 2, 5}, 99}};
    D3DXVECTOR3 lo, hi, centre;
    FLOAT radius = 0;
    ASSERT_EQ(D3DXComputeBoundingBox(&points[0].position, 4, sizeof(Padded), &lo, &hi), S_OK);
    EXPECT_EQ(lo, D3DXVECTOR3(-1, -4, 3));
    EXPECT_EQ(hi, D3DXVECTOR3(3, 2, 7));
    ASSERT_EQ(D3DXComputeBoundingSphere(&points[0].position, 4, sizeof(Padded), &centre, &radius), S_OK);
    EXPECT_EQ(centre, D3DXVECTOR3(1, 0, 5));                   // the mean of the four
    EXPECT_FLOAT_EQ(radius, std::sqrt(2.0f * 2 + 4 * 4 + 0));  // (3, -4, 5) is the farthest

    // A stride below the 12 bytes of a vector is refused even for a single point, where no step is
    // ever taken.
    ASSERT_EQ(D3DXComputeBoundingSphere(&points[0].position, 1, 0, &centre, &radius), D3DERR_INVALIDCALL);
    // Each row spoils one argument of a good call: a null input, no points, a stride of 8 that is
    // shorter than a vector, and a null output.
    const struct {
        const D3DXVECTOR3* first;
        DWORD count, stride;
        D3DXVECTOR3 *lo, *hi;
    } bad[] = {
        {nullptr, 4, 16, &lo, &hi},
        {&points[0].position, 0, 16, &lo, &hi},
        {&points[0].position, 4, 8, &lo, &hi},
        {&points[0].position, 4, 16, nullptr, &hi},
    };
    for (const auto& b : bad)
        EXPECT_EQ(D3DXComputeBoundingBox(b.first, b.count, b.stride, b.lo, b.hi), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXComputeBoundingSphere(&points[0].position, 4, 16, &centre, nullptr), D3DERR_INVALIDCALL);
}

TEST(Bounds, ProbesMeetTheBoxOrSphereOnlyAheadOfTheRay) {
    const D3DXVECTOR3 lo(-1, -1, -1), hi(1, 1, 1), centre(0, 0, 0);
    struct Case {
        const char* name;
        D3DXVECTOR3 from, direction;
        bool box, sphere;
    };
    // The corner row separates the two shapes: 0.9 is inside the box on both axes, but 0.81 + 0.81
    // = 1.62 is more than the squared radius of 1. The slanting ray has a direction longer than 1
    // and enters the box at x = -1 after two steps, with y = 0.4.
    const Case cases[] = {
        {"straight at it", {0, 0, -5}, {0, 0, 1}, true, true},
        {"away from it", {0, 0, -5}, {0, 0, -1}, false, false},
        {"from inside", {0, 0, 0}, {1, 0, 0}, true, true},
        {"past a corner the sphere does not reach", {0.9f, 0.9f, -5}, {0, 0, 1}, true, false},
        {"beside both", {2, 0, -5}, {0, 0, 1}, false, false},
        {"parallel to a face, outside", {0, 1.5f, -5}, {0, 0, 1}, false, false},
        {"slanting through", {-3, 0, 0}, {1, 0.2f, 0}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(D3DXBoxBoundProbe(&lo, &hi, &c.from, &c.direction), c.box ? TRUE : FALSE);
        EXPECT_EQ(D3DXSphereBoundProbe(&centre, 1, &c.from, &c.direction), c.sphere ? TRUE : FALSE);
    }
}

TEST(Picking, TriangleHitsGiveBarycentricsAndDistanceInDirectionUnits) {
    const D3DXVECTOR3 p0(0, 0, 2), p1(0, 1, 2), p2(1, 0, 2);
    struct Case {
        const char* name;
        D3DXVECTOR3 from, direction;
        bool hit;
        float u, v, dist;
    };
    // The hit is p0 + u(p1 - p0) + v(p2 - p0), so (0.25, 0.5) gives u = 0.5 from its y and v =
    // 0.25 from its x. Distance counts in lengths of the direction: doubling the direction halves
    // it from 2 to 1. A hit from behind counts as well, so faces aren't culled by side.
    const Case cases[] = {
        {"inside", {0.25f, 0.5f, 0}, {0, 0, 1}, true, 0.5f, 0.25f, 2},
        {"a longer direction", {0.25f, 0.5f, 0}, {0, 0, 2}, true, 0.5f, 0.25f, 1},
        {"from behind", {0.25f, 0.25f, 4}, {0, 0, -1}, true, 0.25f, 0.25f, 2},
        {"on a corner", {0, 0, 0}, {0, 0, 1}, true, 0, 0, 2},
        {"beside it", {0.75f, 0.75f, 0}, {0, 0, 1}, false, 0, 0, 0},
        {"behind the ray", {0.25f, 0.25f, 3}, {0, 0, 1}, false, 0, 0, 0},
        {"parallel", {0.25f, 0.25f, 0}, {1, 0, 0}, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FLOAT u = -1, v = -1, dist = -1;
        ASSERT_EQ(D3DXIntersectTri(&p0, &p1, &p2, &c.from, &c.direction, &u, &v, &dist), c.hit ? TRUE : FALSE);
        // On a miss only the return value is checked; u, v and the distance are left unspecified.
        if (!c.hit) continue;
        EXPECT_FLOAT_EQ(u, c.u);
        EXPECT_FLOAT_EQ(v, c.v);
        EXPECT_FLOAT_EQ(dist, c.dist);
    }
}

using PickingMesh = HeadlessMeshTest;

TEST_F(PickingMesh, IntersectFindsTheNearestFaceAndListsEveryHitInOrder) {
    ID3DXMesh* mesh = MakeMesh(D3DFVF_XYZ, kSquares, kSquareIndices, kSquareAttributes);
    struct Case {
        const char* name;
        D3DXVECTOR3 from, direction;
        std::vector<DWORD> faces;  // nearest first
        std::vector<float> dists;
        float u, v;  // of the nearest hit
    };
    // In the second row, face 3 has corners (1,0), (0,1), (1,1), so (0.75, 0.75) needs u = 0.25 to
    // bring x down from 1 and then v = 0.5 for y. In the third row the near square is behind the
    // ray, and the far one is 2 away, or 4 steps of 0.5.
    const Case cases[] = {
        {"through both squares", {0.25f, 0.5f, 0}, {0, 0, 1}, {0, 2}, {2, 5}, 0.5f, 0.25f},
        {"from the far side", {0.75f, 0.75f, 10}, {0, 0, -1}, {3, 1}, {5, 8}, 0.25f, 0.5f},
        {"from between them", {0.25f, 0.5f, 3}, {0, 0, 0.5f}, {2}, {4}, 0.5f, 0.25f},
        {"beside them", {2, 2, 0}, {0, 0, 1}, {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BOOL hit = -1;
        DWORD face = 99, count = 99;
        FLOAT u = -1, v = -1, dist = -1;
        // A junk pointer, so the null check on a miss proves that the call itself cleared the
        // output.
        ID3DXBuffer* all = reinterpret_cast<ID3DXBuffer*>(1);
        ASSERT_EQ(D3DXIntersect(mesh, &c.from, &c.direction, &hit, &face, &u, &v, &dist, &all, &count), S_OK);
        EXPECT_EQ(hit, c.faces.empty() ? FALSE : TRUE);
        // Has to stop the test when it fails, because count later bounds the reads from the
        // expected lists.
        ASSERT_EQ(count, c.faces.size());
        if (c.faces.empty()) {
            EXPECT_EQ(all, nullptr);
            continue;
        }
        EXPECT_EQ(face, c.faces[0]);
        EXPECT_FLOAT_EQ(dist, c.dists[0]);
        EXPECT_FLOAT_EQ(u, c.u);
        EXPECT_FLOAT_EQ(v, c.v);
        ASSERT_NE(all, nullptr);
        ASSERT_EQ(all->GetBufferSize(), count * sizeof(D3DXINTERSECTINFO));
        // Points into the buffer's own memory, so the buffer may only be released after the loop.
        const auto* hits = static_cast<const D3DXINTERSECTINFO*>(all->GetBufferPointer());
        for (DWORD i = 0; i < count; ++i) {
            EXPECT_EQ(hits[i].FaceIndex, c.faces[i]);
            EXPECT_FLOAT_EQ(hits[i].Dist, c.dists[i]);
        }
        all->Release();
    }

    // One subset only; the outputs other than the hit flag may be left out.
    const D3DXVECTOR3 from(0.25f, 0.5f, 0), ahead(0, 0, 1);
    BOOL hit = FALSE;
    DWORD face = 99;
    // The nearest face overall is 0, but it belongs to attribute 0. The result is 2, a number
    // within the whole mesh and not within the subset.
    ASSERT_EQ(D3DXIntersectSubset(mesh, 1, &from, &ahead, &hit, &face, nullptr, nullptr, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_TRUE(hit);
    EXPECT_EQ(face, 2u);
    // hit is still TRUE from the call before, so FALSE shows that a subset without faces succeeds
    // and writes the flag.
    ASSERT_EQ(D3DXIntersectSubset(mesh, 7, &from, &ahead, &hit, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_FALSE(hit);

    // The hit flag, the mesh and the ray's start are required, and each of these three calls
    // leaves out one of them.
    EXPECT_EQ(D3DXIntersect(mesh, &from, &ahead, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXIntersect(nullptr, &from, &ahead, &hit, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXIntersect(mesh, nullptr, &ahead, &hit, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    mesh->Release();
}

TEST_F(PickingMesh, IntersectPicksAShapeWhereTheRayEntersIt) {
    ID3DXMesh* sphere = nullptr;
    ASSERT_EQ(D3DXCreateSphere(device_, 2, 16, 8, &sphere, nullptr), D3D_OK);
    const D3DXVECTOR3 from(0, 0, -10), ahead(0, 0, 1);  // through both poles
    BOOL hit = FALSE;
    FLOAT dist = 0;
    DWORD count = 0;
    ASSERT_EQ(D3DXIntersect(sphere, &from, &ahead, &hit, nullptr, nullptr, nullptr, &dist, nullptr, &count), S_OK);
    EXPECT_TRUE(hit);
    // The sphere has radius 2, so its near pole is at z = -2, 8 units from the start at z = -10.
    EXPECT_NEAR(dist, 8.0f, 1e-5f);
    EXPECT_GE(count, 2u);  // in at one pole, out at the other (a pole is shared by several faces)
    sphere->Release();
}
