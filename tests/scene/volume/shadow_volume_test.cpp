// The shadow volume builder on meshes small enough to draw: which faces are found
// to share an edge, how the edge quads are wound, and that no mesh makes it write
// past its array.
#include "cshadowvolume.h"

#include "../recording_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Point {
    float x, y, z;
};

struct Mesh {
    std::vector<Point> points;
    std::vector<WORD> indices;
    DWORD Faces() const { return static_cast<DWORD>(indices.size() / 3); }
};

struct Built {
    std::vector<ShadowVertex> vertices;  // a copy, so that the volume can be cleared
    DWORD faces = 0;
    bool diagnostic = false;
};

Built Build(const Mesh& mesh) {
    CShadowVolume volume;
    testing::internal::CaptureStderr();
    const HRESULT hr = volume.BuildFromTriangles(mesh.points.data(), sizeof(Point), mesh.indices.data(), mesh.Faces());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(hr, S_OK);
    Built built;
    built.faces = volume.NumFaces();
    built.vertices.assign(volume.Vertices(), volume.Vertices() + 3 * built.faces);
    built.diagnostic = err.find("face == m_dwNumFaces") != std::string::npos;
    volume.Clear();
    return built;
}

bool Same(const D3DVECTOR& a, const Point& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool Same(const D3DVECTOR& a, const D3DVECTOR& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// A unit box, x and z in [-0.5, 0.5], y in [0, 1], four vertices of its own per
// side and two triangles per side, clockwise seen from outside: as .x files store it.
Mesh SplitBox() {
    Mesh box;
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {-0.5f, 0.5f}) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const WORD base = static_cast<WORD>(box.points.size());
            for (auto [cu, cv] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}) {
                float p[3];
                p[axis] = side;
                p[u] = cu;
                p[v] = cv;
                box.points.push_back({p[0], p[1] + 0.5f, p[2]});
            }
            // Corners in this order have their cross product along +axis; the
            // minus side runs them backwards so that every normal points out.
            const bool plus = side > 0;
            const WORD order[6] = {0, 1, 2, 0, 2, 3};
            for (int k = 0; k < 6; ++k)
                box.indices.push_back(static_cast<WORD>(base + (plus ? order[k] : order[5 - k])));
        }
    }
    return box;
}

}  // namespace

// One triangle has no shared edge: the volume is the triangle alone, flagged as
// not closed.
//   2
//   | \ .
//   0--1
TEST(ShadowVolume, SingleTriangleIsItsOwnVolumeAndFlaggedOpen) {
    const Built built = Build({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}});
    EXPECT_EQ(built.faces, 1u);
    EXPECT_TRUE(built.diagnostic);
    // The raw cross product (p1 - p0) x (p2 - p1).
    for (const ShadowVertex& v : built.vertices) EXPECT_TRUE(Same(v.normal, D3DVECTOR{0, 0, 1}));
}

// Two triangles of a square folded along the diagonal 1-2 (corner 3 lifted to
// z = 1, so that the two face normals differ) get one quad of two triangles,
// running the edge against each face's own direction.
//   2----3
//   | \  |
//   |  \ |
//   0----1
TEST(ShadowVolume, TwoTrianglesSharingAnEdgeGetOneQuad) {
    const Mesh square{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}}, {0, 2, 1, 1, 2, 3}};
    const Built built = Build(square);
    ASSERT_EQ(built.faces, 4u);
    EXPECT_TRUE(built.diagnostic);

    // Face 0 runs 0 -> 2 -> 1, so it runs the shared edge 2 -> 1 (corners 1, 2);
    // face 1 starts with 1, 2. Triangle 2 is (a1, a0, b0), triangle 3 (a1, b0, b1).
    const D3DVECTOR n0 = built.vertices[0].normal, n1 = built.vertices[3].normal;
    ASSERT_FALSE(Same(n0, n1));
    const Point p1 = square.points[1], p2 = square.points[2];
    const ShadowVertex* quad = &built.vertices[6];
    EXPECT_TRUE(Same(quad[0].position, p1) && Same(quad[0].normal, n0));
    EXPECT_TRUE(Same(quad[1].position, p2) && Same(quad[1].normal, n0));
    EXPECT_TRUE(Same(quad[2].position, p2) && Same(quad[2].normal, n1));
    EXPECT_TRUE(Same(quad[3].position, p1) && Same(quad[3].normal, n0));
    EXPECT_TRUE(Same(quad[4].position, p2) && Same(quad[4].normal, n1));
    EXPECT_TRUE(Same(quad[5].position, p1) && Same(quad[5].normal, n1));
}

// Two triangles meeting in one point share no edge.
//        4
//       / |
//   2  3--5
//   | \|
//   0--1
TEST(ShadowVolume, TrianglesTouchingAtACornerGetNoQuad) {
    const Built built = Build({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 0}, {2, 1, 0}}, {0, 2, 1, 3, 4, 5}});
    EXPECT_EQ(built.faces, 2u);
}

// The shared corners of the second triangle are moved by a small offset: within
// the tolerance (squared distance below 0.001) they still join.
TEST(ShadowVolume, CornersJoinWithinTheTolerance) {
    struct Case {
        float offset;
        DWORD faces;
    };
    for (const Case c : {Case{0.0f, 4}, Case{0.02f, 4}, Case{0.04f, 2}}) {
        const float d = c.offset;
        const Mesh split{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1 + d, 0, 0}, {d, 1, 0}, {1, 1, 0}}, {0, 2, 1, 3, 4, 5}};
        EXPECT_EQ(Build(split).faces, c.faces) << "offset " << d;
    }
}

// When the shared edge is face 0's corners 0 and 2, face 0 runs it from corner 2
// to corner 0, so the quad starts with corner 0 (a1), then corner 2 (a0).
//   4,0----5,2      face 0 = (0, 1, 2) runs the top edge 2 -> 0
//    |  \    |      face 1 = (3, 4, 5) above it runs it 4 -> 5
//    |   \   |
//    1    (3 above, at x = 1, y = 2)
TEST(ShadowVolume, EdgeFromLastToFirstCornerRunsFromCornerTwo) {
    const Mesh mesh{{{0, 1, 0}, {0, 0, 0}, {1, 1, 0}, {1, 2, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 3, 4, 5}};
    const Built built = Build(mesh);
    ASSERT_EQ(built.faces, 4u);
    const ShadowVertex* quad = &built.vertices[6];
    EXPECT_TRUE(Same(quad[0].position, mesh.points[0]));  // a1: corner 0 of face 0
    EXPECT_TRUE(Same(quad[1].position, mesh.points[2]));  // a0: corner 2 of face 0
    EXPECT_TRUE(Same(quad[2].position, mesh.points[5]));  // b0: face 1's copy of a0
    EXPECT_TRUE(Same(quad[3].position, mesh.points[0]));
    EXPECT_TRUE(Same(quad[4].position, mesh.points[5]));
    EXPECT_TRUE(Same(quad[5].position, mesh.points[4]));  // b1: face 1's copy of a1
}

// The closed box fills the array exactly: 12 faces and 18 shared edges (12 box
// edges, 6 side diagonals) give 12 + 36 = 48 triangles, with no diagnostic.
TEST(ShadowVolume, ClosedBoxGivesFourTrianglesPerFace) {
    const Mesh box = SplitBox();
    const Built built = Build(box);
    EXPECT_EQ(built.faces, 48u);
    EXPECT_FALSE(built.diagnostic);
    // The caps are the mesh itself, with normals pointing out of the box.
    for (DWORD i = 0; i < 12; ++i) {
        const ShadowVertex& v = built.vertices[3 * i];
        EXPECT_TRUE(Same(v.position, box.points[box.indices[3 * i]]));
        const float out = v.normal.x * v.position.x + v.normal.y * (v.position.y - 0.5f) + v.normal.z * v.position.z;
        EXPECT_GT(out, 0.0f) << "face " << i;
    }
    // Every edge quad has no area yet: its two triangles join positions that coincide.
    for (DWORD t = 12; t < 48; t += 2) {
        const ShadowVertex* q = &built.vertices[3 * t];
        EXPECT_TRUE(Same(q[1].position, q[2].position));
        EXPECT_TRUE(Same(q[0].position, q[5].position));
    }
}

// The cap normals are the raw cross products: doubling the triangle quadruples
// the normal.
TEST(ShadowVolume, CapNormalsAreNotNormalised) {
    const Built built = Build({{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {0, 1, 2}});
    EXPECT_TRUE(Same(built.vertices[0].normal, D3DVECTOR{0, 0, 4}));
}

// A fin on one edge of a closed tetrahedron makes that edge shared by three
// faces: 5 faces and 5 + 2 x 8 = 21 volume triangles, one more than the 20 the
// array holds. The builder keeps only whole quads that fit (the sanitizer build
// catches a write past the array) and reports the mesh as not closed.
//        3          tetrahedron 0 1 2 3, fin (0, 1, 4) hanging off edge 0-1
//       /|\.
//      / | \.
//     0--|--1---4
//      \ | /
//        2
TEST(ShadowVolume, EdgeSharedByThreeFacesStaysWithinTheArray) {
    const Mesh mesh{{{0, 0, 0}, {1, 0, 0}, {0.5f, 0, 1}, {0.5f, 1, 0.3f}, {2, -1, 0}},
                    {0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0, 0, 1, 4}};
    const Built built = Build(mesh);
    EXPECT_EQ(built.faces, 19u);
    EXPECT_TRUE(built.diagnostic);
}

TEST(ShadowVolume, ClearIsRepeatable) {
    CShadowVolume volume;
    volume.Clear();
    const Mesh box = SplitBox();
    ASSERT_EQ(volume.BuildFromTriangles(box.points.data(), sizeof(Point), box.indices.data(), box.Faces()), S_OK);
    volume.Clear();
    volume.Clear();
    EXPECT_EQ(volume.NumFaces(), 0u);
    EXPECT_EQ(volume.Vertices(), nullptr);
}

// Build reads the mesh through a copy with positions and normals only, whatever
// the mesh's own layout, and Draw sends the whole list in one call from memory.
TEST(ShadowVolume, BuildsFromAMeshCopyAndDrawsInOneCall) {
    struct PosNormTex {
        Point p;
        float n[3], uv[2];
    };
    auto* device = new scene_test::RecordingDevice;
    const Mesh box = SplitBox();
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(box.Faces(), static_cast<DWORD>(box.points.size()), D3DXMESH_SYSTEMMEM,
                                D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, device, &mesh),
              S_OK);
    PosNormTex* v = nullptr;
    mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
    for (size_t i = 0; i < box.points.size(); ++i) v[i] = {box.points[i], {0, 0, 0}, {0, 0}};
    mesh->UnlockVertexBuffer();
    WORD* indices = nullptr;
    mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&indices));
    std::copy(box.indices.begin(), box.indices.end(), indices);
    mesh->UnlockIndexBuffer();

    CShadowVolume volume;
    EXPECT_EQ(volume.Build(device, mesh), S_OK);
    mesh->Release();
    EXPECT_EQ(volume.NumFaces(), 48u);

    volume.Draw(device);
    ASSERT_EQ(device->unindexed.size(), 1u);
    const scene_test::UnindexedDraw& draw = device->unindexed[0];
    EXPECT_EQ(draw.type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(draw.primitives, 48u);
    EXPECT_EQ(draw.userData, volume.Vertices());
    EXPECT_EQ(draw.stride, 24u);
    EXPECT_EQ(draw.fvf, static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL));

    volume.Clear();
    EXPECT_EQ(device->Release(), 0u) << "the mesh copy still holds the device";
}
