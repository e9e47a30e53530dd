// The shadow volume builder on meshes small enough to draw: which faces are found
// to share an edge, how the edge quads are wound, and that no mesh makes it write
// past its array; then, on meshes of a few hundred faces, that it builds exactly
// what comparing every pair of faces builds.
#include "cshadowvolume.h"

#include "../recording_device.h"
#include "split_torus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using Point = umbra_test::MeshPoint;
using Mesh = umbra_test::TriangleMesh;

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

// A single face is all cap: one draw, and no empty one for sides.
TEST(ShadowVolume, ASingleFaceIsDrawnAsOneCap) {
    auto* device = new scene_test::RecordingDevice;
    const Mesh triangle{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}};
    CShadowVolume volume;
    testing::internal::CaptureStderr();
    ASSERT_EQ(volume.BuildFromTriangles(triangle.points.data(), sizeof(Point), triangle.indices.data(), 1), S_OK);
    testing::internal::GetCapturedStderr();
    volume.Draw(device);
    ASSERT_EQ(device->unindexed.size(), 1u);
    EXPECT_EQ(device->unindexed[0].primitives, 1u);
    EXPECT_GT(std::bit_cast<float>(device->unindexed[0].depthBias), 0.0f);
    volume.Clear();
    EXPECT_EQ(volume.NumCaps(), 0u);
    device->Release();
}

// Build reads the mesh through a copy with positions and normals only, whatever
// the mesh's own layout. Draw sends the list from memory in two calls: the
// mesh's own faces (the caps) pushed back in depth, then the sides as they are,
// leaving the bias off.
TEST(ShadowVolume, BuildsFromAMeshCopyAndDrawsTheCapsBehindThenTheSides) {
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
    EXPECT_EQ(volume.NumCaps(), 12u);

    volume.Draw(device);
    ASSERT_EQ(device->unindexed.size(), 2u);
    const scene_test::UnindexedDraw &caps = device->unindexed[0], &sides = device->unindexed[1];
    EXPECT_EQ(caps.primitives, 12u);
    EXPECT_EQ(caps.userData, volume.Vertices());
    EXPECT_GT(std::bit_cast<float>(caps.depthBias), 0.0f);
    EXPECT_GT(std::bit_cast<float>(caps.slopeBias), 0.0f);
    EXPECT_EQ(sides.primitives, 36u);
    EXPECT_EQ(sides.userData, volume.Vertices() + 36);
    EXPECT_EQ(sides.depthBias, 0u);
    EXPECT_EQ(sides.slopeBias, 0u);
    for (const scene_test::UnindexedDraw& draw : device->unindexed) {
        EXPECT_EQ(draw.type, D3DPT_TRIANGLELIST);
        EXPECT_EQ(draw.stride, 24u);
        EXPECT_EQ(draw.fvf, static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL));
    }
    EXPECT_EQ(device->State(D3DRS_DEPTHBIAS), 0u);
    EXPECT_EQ(device->State(D3DRS_SLOPESCALEDEPTHBIAS), 0u);

    volume.Clear();
    EXPECT_EQ(device->Release(), 0u) << "the mesh copy still holds the device";
}

// ---- the same volume as comparing every pair of faces ----------------------

namespace {

constexpr float kToleranceSq = 0.001f;

float DistanceSq(const Point& a, const Point& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

bool Matches(const Point& a, const Point& b) { return DistanceSq(a, b) < kToleranceSq; }

// The volume as the straightforward algorithm builds it: the faces, then every
// pair of faces (i ascending, then j > i ascending), their nine pairs of corners
// compared one by one; a pair with exactly two matches gets a quad, as long as
// it fits in room for four triangles per face.
Built EveryPairOfFaces(const Mesh& mesh) {
    const DWORD faces = mesh.Faces();
    const size_t capacity = 4 * size_t(faces);
    auto P = [&](DWORD corner) { return mesh.points[mesh.indices[corner]]; };
    auto V = [](Point p, D3DVECTOR n) { return ShadowVertex{{p.x, p.y, p.z}, n}; };
    std::vector<D3DVECTOR> normals;
    Built built;
    for (DWORD i = 0; i < faces; ++i) {
        const Point p0 = P(3 * i), p1 = P(3 * i + 1), p2 = P(3 * i + 2);
        const float ax = p1.x - p0.x, ay = p1.y - p0.y, az = p1.z - p0.z;
        const float bx = p2.x - p1.x, by = p2.y - p1.y, bz = p2.z - p1.z;
        normals.push_back({ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx});
        for (Point p : {p0, p1, p2}) built.vertices.push_back(V(p, normals[i]));
    }
    size_t triangles = faces;
    for (DWORD i = 0; i < faces; ++i) {
        for (DWORD j = i + 1; j < faces; ++j) {
            std::vector<std::pair<DWORD, DWORD>> found;
            for (DWORD k = 0; k < 3; ++k)
                for (DWORD l = 0; l < 3; ++l)
                    if (Matches(P(3 * i + k), P(3 * j + l))) found.push_back({3 * i + k, 3 * j + l});
            if (found.size() != 2) continue;
            if (found[1].first - found[0].first != 1) std::swap(found[0], found[1]);
            const auto [a0, b0] = found[0];
            const auto [a1, b1] = found[1];
            triangles += 2;
            if (built.vertices.size() / 3 + 2 > capacity) continue;
            for (auto [corner, face] : {std::pair{a1, i}, {a0, i}, {b0, j}, {a1, i}, {b0, j}, {b1, j}})
                built.vertices.push_back(V(P(corner), normals[face]));
        }
    }
    built.faces = DWORD(built.vertices.size() / 3);
    built.diagnostic = triangles != capacity;
    return built;
}

// Moves p along the unit direction d to the last position (in floats) that still
// matches p when inside, or to the first that no longer does: the two are one
// step of a float apart.
Point AtTheTolerance(Point p, const double d[3], bool inside) {
    auto at = [&](double t) { return Point{float(p.x + d[0] * t), float(p.y + d[1] * t), float(p.z + d[2] * t)}; };
    double in = 0.9 * std::sqrt(0.001), out = 1.1 * std::sqrt(0.001);
    for (int step = 0; step < 80; ++step) {
        const double mid = (in + out) / 2;
        (Matches(p, at(mid)) ? in : out) = mid;
    }
    return at(inside ? in : out);
}

struct Counts {
    int inside = 0, outside = 0;
};

// 150 hinges of two triangles along a line that crosses many grid cells of any
// size, each second triangle's copies of the shared edge's ends moved just inside
// or just outside the tolerance, each in a direction of its own: both inside is
// a shared edge, one outside is not.
Mesh HingesAtTheTolerance(Counts& counts) {
    std::mt19937 random(12);
    std::uniform_real_distribution<double> unit(-1, 1);
    Mesh mesh;
    for (int h = 0; h < 150; ++h) {
        const float x = 0.1037f * float(h), y = 0.0291f * float(h % 7), z = -0.0173f * float(h % 11);
        const Point p0{x, y, z}, p1{x + 0.05f, y + 0.011f, z}, p2{x + 0.02f, y - 0.04f, z}, p3{x + 0.03f, y + 0.05f, z};
        Point moved[2];
        for (int e = 0; e < 2; ++e) {
            double d[3];
            do {
                for (double& c : d) c = unit(random);
            } while (std::hypot(d[0], d[1], d[2]) < 0.1);
            const double length = std::hypot(d[0], d[1], d[2]);
            for (double& c : d) c /= length;
            const bool inside = random() % 3 != 0;
            moved[e] = AtTheTolerance(e == 0 ? p0 : p1, d, inside);
            (inside ? counts.inside : counts.outside) += Matches(e == 0 ? p0 : p1, moved[e]) == inside;
        }
        const WORD base = WORD(mesh.points.size());
        for (Point p : {p0, p1, p2, moved[1], moved[0], p3}) mesh.points.push_back(p);
        for (int i = 0; i < 6; ++i) mesh.indices.push_back(WORD(base + i));
    }
    return mesh;
}

// A 10 x 10 grid of quads 0.04 apart, a little more than the tolerance's reach,
// each quad with its own four corners, every corner moved by up to 0.012 on each
// axis: copies of one grid point match or not, neighbouring grid points sometimes
// do, and many vertices share any cell of a hash a few tolerances wide.
Mesh CrowdedGrid(float scale = 1, Point offset = {0, 0, 0}) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> jitter(-0.012f, 0.012f);
    Mesh mesh;
    for (int a = 0; a < 10; ++a) {
        for (int b = 0; b < 10; ++b) {
            const WORD base = WORD(mesh.points.size());
            for (auto [u, v] : {std::pair{a, b}, {a + 1, b}, {a + 1, b + 1}, {a, b + 1}}) {
                mesh.points.push_back({offset.x + scale * (0.04f * float(u) + jitter(random)),
                                       offset.y + scale * jitter(random),
                                       offset.z + scale * (0.04f * float(v) + jitter(random))});
            }
            for (int i : {0, 1, 2, 0, 2, 3}) mesh.indices.push_back(WORD(base + i));
        }
    }
    return mesh;
}

Mesh Moved(Mesh mesh, Point by) {
    for (Point& p : mesh.points) p = {p.x + by.x, p.y + by.y, p.z + by.z};
    return mesh;
}

Mesh Scaled(Mesh mesh, float by) {
    for (Point& p : mesh.points) p = {p.x * by, p.y * by, p.z * by};
    return mesh;
}

// The closed torus with a few vertices made NaN or infinite, which match nothing.
Mesh TorusWithNonFinitePoints() {
    Mesh mesh = umbra_test::SplitTorus(12, 10, 2);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    mesh.points[3].x = nan;
    mesh.points[40].y = inf;
    mesh.points[41] = {-inf, -inf, -inf};
    mesh.points[77].z = -inf;
    return mesh;
}

// Every face of the torus twice: each edge between four faces.
Mesh TorusTwice() {
    Mesh mesh = umbra_test::SplitTorus(8, 6, 3);
    const size_t n = mesh.indices.size();
    for (size_t i = 0; i < n; ++i) mesh.indices.push_back(mesh.indices[i]);
    return mesh;
}

}  // namespace

TEST(ShadowVolume, TheHingeFixtureSitsJustInsideAndJustOutsideTheTolerance) {
    Counts counts;
    const Mesh mesh = HingesAtTheTolerance(counts);
    EXPECT_EQ(counts.inside + counts.outside, 300) << "a moved corner is not on the side it was meant for";
    EXPECT_GT(counts.inside, 100);
    EXPECT_GT(counts.outside, 50);
}

// The builder finds neighbours through a hash of grid cells instead of comparing
// every pair of faces; the volume must come out the same, bit for bit and in the
// same order, whatever the positions: a closed split mesh, corners one float
// step inside or outside the tolerance across cell borders, many vertices in one
// cell with matches in crowds (more than two per pair, edges beyond the array),
// positions far from the origin where the cells run out, NaN and infinite
// positions, duplicate faces.
TEST(ShadowVolume, BuildsExactlyWhatComparingEveryPairOfFacesBuilds) {
    Counts counts;
    const Mesh hinges = HingesAtTheTolerance(counts);
    struct Case {
        const char* name;
        Mesh mesh;
    };
    const Case cases[] = {
        {"closed split torus", umbra_test::SplitTorus(12, 10, 2)},
        {"hinges at the tolerance", hinges},
        {"hinges moved off the grid", Moved(hinges, {0.0371f, -0.0529f, 0.0613f})},
        {"hinges far out", Moved(hinges, {2.5e5f, -1.7e5f, 3e4f})},
        {"crowded grid, more edges than the array holds", CrowdedGrid()},
        {"crowded grid, sparser", CrowdedGrid(1.5f, {-0.081f, 0.3f, 0.16f})},
        {"crowded grid where the cells run out", CrowdedGrid(1.5f, {1.677715e5f, 0, -1.67773e5f})},
        {"crowded grid a million out", CrowdedGrid(30, {1e6f, -1e6f, 0})},
        {"torus shrunk into a few cells", Scaled(umbra_test::SplitTorus(12, 10, 2), 0.004f)},
        {"torus with NaN and infinite points", TorusWithNonFinitePoints()},
        {"torus twice", TorusTwice()},
        {"no faces", Mesh{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.mesh.Faces(), 700u) << "the reference is quadratic";
        const Built expected = EveryPairOfFaces(c.mesh), built = Build(c.mesh);
        EXPECT_EQ(built.diagnostic, expected.diagnostic);
        ASSERT_EQ(built.faces, expected.faces);
        size_t first = 0;
        while (first < built.vertices.size() &&
               std::memcmp(&built.vertices[first], &expected.vertices[first], sizeof(ShadowVertex)) == 0)
            ++first;
        EXPECT_EQ(first, built.vertices.size()) << "first different vertex " << first << " of triangle " << first / 3;
    }
}
