// The shape makers: counts, size, closed surfaces wound clockwise from
// outside, unit normals pointing out, and the arguments they refuse.
#include "headless_mesh.h"

#include <cmath>
#include <functional>

namespace {

// Laid out as D3DFVF_XYZ | D3DFVF_NORMAL stores a vertex, 24 bytes with the position first. The
// test below casts the locked vertex buffer to this type, so a field added here would shift the
// reads after the first vertex.
struct Vertex {
    D3DXVECTOR3 position, normal;
};

struct Shape {
    const char* name;
    // The dimensions are bound inside the lambda, so the test can call any shape with just the
    // device and the two outputs.
    std::function<HRESULT(IDirect3DDevice9*, ID3DXMesh**, ID3DXBuffer**)> make;
    DWORD vertices, faces;
    D3DXVECTOR3 min, max;
    // A point inside the solid near p, from which the surface at p faces away.
    std::function<D3DXVECTOR3(const D3DXVECTOR3& p)> inside;
    // The surface's own normal at a vertex (one of them where sharp edges meet).
    std::function<bool(const Vertex& v)> normalFits;
};

// Serves the solids that are convex and centred on the origin, where a line from the centre leaves
// through the surface at p.
D3DXVECTOR3 Origin(const D3DXVECTOR3&) { return {0, 0, 0}; }

// The tolerance is an absolute distance, which suits the unit normals compared here.
bool Near(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 d = a - b;
    return D3DXVec3Length(&d) < 1e-5f;
}

// Takes its argument by value so that it can normalise in place; D3DXVec3Normalize returns its
// output pointer.
D3DXVECTOR3 Unit(D3DXVECTOR3 v) { return *D3DXVec3Normalize(&v, &v); }

// On a box, the normal is the axis of the face the vertex lies on.
bool FitsBox(const Vertex& v, const D3DXVECTOR3& half) {
    // A corner belongs to three sides, so the search tries six candidate normals and takes the one
    // that fits. With half = (1, 2, 3), the vertex (1, 2, 3) with normal (0, 1, 0) matches at axis
    // 1, side +1, as 2 == 1 * 2. The comparison is exact because these sizes and axes have exact
    // float values.
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {1.0f, -1.0f}) {
            D3DXVECTOR3 n(0, 0, 0);
            n[axis] = side;
            if (v.normal == n && v.position[axis] == side * half[axis]) return true;
        }
    return false;
}

// On a cylinder from radius r1 at z = -length / 2 to r2 at +length / 2: a cap's
// axis, or the side's normal leaning towards the narrow end.
bool FitsCylinder(const Vertex& v, float r1, float r2, float length) {
    const D3DXVECTOR3 up(0, 0, 1);
    // The height is tested with the normal, so a cap's normal on the wrong end is not taken as a
    // match.
    if (Near(v.normal, up) && v.position.z == length / 2) return true;
    if (Near(v.normal, -up) && v.position.z == -length / 2) return true;
    const D3DXVECTOR3 radial = Unit(D3DXVECTOR3(v.position.x, v.position.y, 0));
    // The side drops r1 - r2 in radius over the length, so its normal is the radial direction
    // times length plus the axis times that drop. For radii 2 and 1 and length 2 this is radial *
    // 2 + up, about 0.894 outwards and 0.447 up. Equal radii leave the radial direction alone.
    return Near(v.normal, Unit(radial * length + up * (r1 - r2)));
}

// The nearest point on the ring through the middle of the tube. The 3 is the ring radius passed to
// D3DXCreateTorus below and must change with it. On the inner rim, p = (2, 0, 0) gives (3, 0, 0),
// so outwards is -x there; the origin would give the opposite sign.
D3DXVECTOR3 TubeCentre(const D3DXVECTOR3& p) { return Unit(D3DXVECTOR3(p.x, p.y, 0)) * 3; }

std::vector<Shape> Shapes() {
    // Sharp edges need separate vertices. The box has 6 sides of 4 corners. The cylinder of 6
    // slices and 3 stacks has 4 side rings, 2 more for the caps and 2 cap centres: 6 * 6 + 2. Its
    // faces are 36 on the side and 12 on the caps. A sphere shares its vertices: 2 poles and 3
    // rings of 8. The hexagonal cylinder reaches 1 along x but just sin 60 degrees along y, where
    // no corner lies.
    return {
        {"box",
         [](auto d, auto m, auto a) { return D3DXCreateBox(d, 2, 4, 6, m, a); },
         24,
         12,
         {-1, -2, -3},
         {1, 2, 3},
         Origin,
         [](const Vertex& v) {
             return FitsBox(v, {1, 2, 3});
         }},
        {"sphere",
         [](auto d, auto m, auto a) { return D3DXCreateSphere(d, 2, 8, 4, m, a); },
         2 + 8 * 3,
         2 * 8 * 3,
         {-2, -2, -2},
         {2, 2, 2},
         Origin,
         [](const Vertex& v) { return Near(v.normal, v.position / 2); }},
        {"sphere of two stacks",
         [](auto d, auto m, auto a) { return D3DXCreateSphere(d, 1, 4, 2, m, a); },
         6,
         8,
         {-1, -1, -1},
         {1, 1, 1},
         Origin,
         [](const Vertex& v) { return Near(v.normal, v.position); }},
        {"cylinder",
         [](auto d, auto m, auto a) { return D3DXCreateCylinder(d, 1, 1, 4, 6, 3, m, a); },
         6 * 6 + 2,
         2 * 6 * 4,
         {-1, -std::sin(D3DX_PI / 3), -2},
         {1, std::sin(D3DX_PI / 3), 2},
         Origin,
         [](const Vertex& v) { return FitsCylinder(v, 1, 1, 4); }},
        {"cone frustum",
         [](auto d, auto m, auto a) { return D3DXCreateCylinder(d, 2, 1, 2, 4, 1, m, a); },
         4 * 4 + 2,
         2 * 4 * 2,
         {-2, -2, -1},
         {2, 2, 1},
         Origin,
         [](const Vertex& v) { return FitsCylinder(v, 2, 1, 2); }},
        {"torus",
         [](auto d, auto m, auto a) { return D3DXCreateTorus(d, 1, 3, 4, 8, m, a); },
         4 * 8,
         2 * 4 * 8,
         {-4, -4, -1},
         {4, 4, 1},
         TubeCentre,
         [](const Vertex& v) { return Near(v.normal, v.position - TubeCentre(v.position)); }},
    };
}

// The result is not normalised, since the caller looks at its sign alone. In Direct3D's
// left-handed space, corners that run clockwise as seen from outside give a cross product that
// points outwards.
D3DXVECTOR3 FaceNormal(const Vertex* v, const WORD* corner) {
    const D3DXVECTOR3 e1 = v[corner[1]].position - v[corner[0]].position;
    const D3DXVECTOR3 e2 = v[corner[2]].position - v[corner[0]].position;
    D3DXVECTOR3 n;
    return *D3DXVec3Cross(&n, &e1, &e2);
}

}  // namespace

using ShapeTest = HeadlessMeshTest;

TEST_F(ShapeTest, ShapesAreClosedWoundClockwiseFromOutsideWithUnitNormalsPointingOut) {
    for (const Shape& s : Shapes()) {
        SCOPED_TRACE(s.name);
        ID3DXMesh* mesh = nullptr;
        ID3DXBuffer* adjacency = nullptr;
        ASSERT_EQ(s.make(device_, &mesh, &adjacency), D3D_OK);
        EXPECT_EQ(mesh->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));
        // The options must match exactly, so D3DXMESH_32BIT is absent and the indices can be read
        // as WORD below.
        EXPECT_EQ(mesh->GetOptions(), DWORD(D3DXMESH_MANAGED));
        ASSERT_EQ(mesh->GetNumVertices(), s.vertices);
        ASSERT_EQ(mesh->GetNumFaces(), s.faces);
        ASSERT_NE(adjacency, nullptr);
        // Three neighbours per face, each a four-byte DWORD.
        ASSERT_EQ(adjacency->GetBufferSize(), s.faces * 3 * 4);

        Vertex* v = nullptr;
        WORD* index = nullptr;
        ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v)), D3D_OK);
        ASSERT_EQ(mesh->LockIndexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&index)), D3D_OK);
        D3DXVECTOR3 lo, hi;
        ASSERT_EQ(D3DXComputeBoundingBox(&v[0].position, s.vertices, sizeof(Vertex), &lo, &hi), D3D_OK);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(lo[axis], s.min[axis], 1e-5f) << "axis " << axis;
            EXPECT_NEAR(hi[axis], s.max[axis], 1e-5f) << "axis " << axis;
        }
        for (DWORD i = 0; i < s.vertices; ++i) {
            EXPECT_NEAR(D3DXVec3Length(&v[i].normal), 1.0f, 1e-5f) << "vertex " << i;
            // For a correct surface this vector points outwards, so a positive dot product with
            // the normal shows that the normal does too.
            const D3DXVECTOR3 out = v[i].position - s.inside(v[i].position);
            EXPECT_GT(D3DXVec3Dot(&out, &v[i].normal), 0.0f) << "vertex " << i;
            EXPECT_TRUE(s.normalFits(v[i])) << "vertex " << i;
        }

        const DWORD* neighbours = static_cast<const DWORD*>(adjacency->GetBufferPointer());
        for (DWORD f = 0; f < s.faces; ++f) {
            const WORD* corner = &index[f * 3];
            // The winding's normal agrees with the normals of the face's corners.
            const D3DXVECTOR3 n = FaceNormal(v, corner);
            for (int k = 0; k < 3; ++k) EXPECT_GT(D3DXVec3Dot(&n, &v[corner[k]].normal), 0.0f) << "face " << f;
            // Closed, and every neighbour runs the shared edge the other way round.
            for (int k = 0; k < 3; ++k) {
                // Entry k is the face across the edge from corner k to corner k + 1, with corner 2
                // wrapping round to 0.
                const DWORD g = neighbours[f * 3 + k];
                // An edge without a neighbour holds 0xFFFFFFFF and fails here. This has to be an
                // ASSERT, because g is used to index the index buffer next.
                ASSERT_LT(g, s.faces) << "face " << f << " is open at edge " << k;
                // Edges are matched by position rather than index: two sides that meet at a sharp
                // edge have their own vertices there, with different normals.
                const D3DXVECTOR3 a = v[corner[k]].position, b = v[corner[(k + 1) % 3]].position;
                bool reversed = false;
                for (int l = 0; l < 3; ++l)
                    reversed |= v[index[g * 3 + l]].position == b && v[index[g * 3 + (l + 1) % 3]].position == a;
                EXPECT_TRUE(reversed) << "faces " << f << " and " << g;
            }
        }
        mesh->UnlockIndexBuffer();
        mesh->UnlockVertexBuffer();
        adjacency->Release();
        mesh->Release();
    }
}

TEST_F(ShapeTest, ShapesRefuseImpossibleArguments) {
    using Make = std::function<HRESULT(IDirect3DDevice9*, ID3DXMesh**)>;
    const std::pair<const char*, Make> cases[] = {
        {"box of negative width", [](auto d, auto m) { return D3DXCreateBox(d, -1, 1, 1, m, nullptr); }},
        {"sphere of negative radius", [](auto d, auto m) { return D3DXCreateSphere(d, -1, 8, 8, m, nullptr); }},
        {"sphere of one slice", [](auto d, auto m) { return D3DXCreateSphere(d, 1, 1, 8, m, nullptr); }},
        {"sphere of one stack", [](auto d, auto m) { return D3DXCreateSphere(d, 1, 8, 1, m, nullptr); }},
        {"cylinder of negative length",
         [](auto d, auto m) { return D3DXCreateCylinder(d, 1, 1, -1, 8, 1, m, nullptr); }},
        {"cylinder of no stacks", [](auto d, auto m) { return D3DXCreateCylinder(d, 1, 1, 1, 8, 0, m, nullptr); }},
        {"torus of two sides", [](auto d, auto m) { return D3DXCreateTorus(d, 1, 2, 2, 8, m, nullptr); }},
        {"torus of two rings", [](auto d, auto m) { return D3DXCreateTorus(d, 1, 2, 8, 2, m, nullptr); }},
        {"torus of negative radius", [](auto d, auto m) { return D3DXCreateTorus(d, -1, 2, 8, 8, m, nullptr); }},
        {"box without a device", [](auto, auto m) { return D3DXCreateBox(nullptr, 1, 1, 1, m, nullptr); }},
        {"sphere of NaN radius", [](auto d, auto m) { return D3DXCreateSphere(d, NAN, 8, 8, m, nullptr); }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        // Starts out non-null so that the check below can tell a cleared output from an untouched
        // one.
        ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(1);
        EXPECT_EQ(make(device_, &mesh), D3DERR_INVALIDCALL);
        EXPECT_EQ(mesh, nullptr);
    }
    // Stands apart from the table because the loop passes a valid output pointer to each case.
    EXPECT_EQ(D3DXCreateBox(device_, 1, 1, 1, nullptr, nullptr), D3DERR_INVALIDCALL);
}
