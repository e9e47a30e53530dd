// Normals and tangent frames computed over a mesh, checked on faces whose
// frames can be worked out by hand.
#include "headless_mesh.h"

#include <cmath>

namespace {

constexpr DWORD kPositionNormal = D3DFVF_XYZ | D3DFVF_NORMAL;

// Reads three consecutive floats at got, so callers can point straight into the flat vertex data.
void ExpectNear(const float* got, const D3DXVECTOR3& want, const char* what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << what << " component " << i;
}

D3DXVECTOR3 Unit(D3DXVECTOR3 v) { return *D3DXVec3Normalize(&v, &v); }

// A fold along the y axis: face A lies in z = 0 and faces -z, face B lies in
// x = 0 and faces +x. At the origin A's corner is 90 degrees and B's 45; at
// (0, 1, 0) the other way round.
constexpr float kFoldShared[] = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, -1, 0, 0, 0};
// Vertices 0 and 1 are the ends of the fold and belong to both faces, which run that edge in
// opposite directions. Vertex 2 belongs to A alone and vertex 3 to B alone.
constexpr uint32_t kFoldSharedFaces[] = {0, 1, 2, 1, 0, 3};
// The same with each face's corners apart.
constexpr float kFoldSplit[] = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0,  0, 0, 0,
                                0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, -1, 0, 0, 0};
// Vertex 3 repeats the position of 1, and vertex 4 that of 0. B therefore starts at the top of the
// fold, which sets the order of the expected normals in the adjacency case.
constexpr uint32_t kFoldSplitFaces[] = {0, 1, 2, 3, 4, 5};

// A unit square in z = 0 facing -z, with texture coordinates per case: tex 0
// holds (u, v), tex 1 receives the tangent and tex 2 the binormal.
constexpr DWORD kFrameFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX3 | D3DFVF_TEXCOORDSIZE2(0) |
                            D3DFVF_TEXCOORDSIZE3(1) | D3DFVF_TEXCOORDSIZE3(2);
// 14 floats to a vertex: the normal starts at float 3, (u, v) at 6, the tangent at 8 and the
// binormal at 11. The tests index by these offsets, so they must follow any change to kFrameFvf.
constexpr int kFrameFloats = 3 + 3 + 2 + 3 + 3;
// Both triangles share the diagonal from corner 1 to corner 2 and are wound so that their cross
// product points to -z.
constexpr uint32_t kSquareFaces[] = {0, 1, 2, 2, 1, 3};
const D3DXVECTOR3 kSquareCorners[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};

// Builds the four vertices by evaluating u and v at each corner. The tangent and binormal are
// filled with 7, a value no expected frame contains, so an element that was never written can be
// recognised. The normal goes in as given, without being normalised.
std::vector<float> Square(float (*u)(const D3DXVECTOR3&), float (*v)(const D3DXVECTOR3&),
                          const D3DXVECTOR3& n = {0, 0, -1}) {
    std::vector<float> out;
    for (const D3DXVECTOR3& p : kSquareCorners) {
        const float vertex[kFrameFloats] = {p.x, p.y, p.z, n.x, n.y, n.z, u(p), v(p), 7, 7, 7, 7, 7, 7};
        out.insert(out.end(), vertex, vertex + kFrameFloats);
    }
    return out;
}

}  // namespace

using NormalsTest = HeadlessMeshTest;

TEST_F(NormalsTest, NormalsWeighTheFacesAroundAVertexByTheirCornerAngles) {
    const D3DXVECTOR3 down(0, 0, -1), side(1, 0, 0);
    // At the origin A weighs 90 degrees and B 45, so the sum is two parts down to one part side,
    // about (0.447, 0, -0.894). At the top the weights swap.
    const D3DXVECTOR3 atOrigin = Unit(side + down * 2), atTop = Unit(side * 2 + down);
    struct Case {
        const char* name;
        std::span<const float> vertices;
        std::span<const uint32_t> faces;
        // Whether the generated adjacency is handed to D3DXComputeNormals; without it, vertices
        // that merely coincide stay separate.
        bool adjacency;
        std::vector<D3DXVECTOR3> normals;
    };
    const Case cases[] = {
        {"shared corners", kFoldShared, kFoldSharedFaces, false, {atOrigin, atTop, down, side}},
        {"corners apart", kFoldSplit, kFoldSplitFaces, false, {down, down, down, side, side, side}},
        {"corners apart, joined by adjacency",
         kFoldSplit,
         kFoldSplitFaces,
         true,
         {atOrigin, atTop, down, atTop, atOrigin, side}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ID3DXMesh* mesh = MakeMesh(kPositionNormal, c.vertices, c.faces);
        // Adjacency holds three entries per face, the same count as the indices.
        std::vector<DWORD> adjacency(c.faces.size());
        // An epsilon of 0 joins vertices at identical positions, which the split fold has at both
        // ends of its edge.
        ASSERT_EQ(mesh->GenerateAdjacency(0, adjacency.data()), S_OK);
        ASSERT_EQ(D3DXComputeNormals(mesh, c.adjacency ? adjacency.data() : nullptr), S_OK);
        const std::vector<float> v = VertexFloats(mesh);
        // A vertex is six floats here, with the normal in the last three.
        for (size_t i = 0; i < c.normals.size(); ++i) ExpectNear(&v[i * 6 + 3], c.normals[i], "normal");
        mesh->Release();
    }
}

TEST_F(NormalsTest, ComputedNormalsOfABoxAreItsFacesOrItsCornerDiagonals) {
    ID3DXMesh* box = nullptr;
    ID3DXBuffer* adjacency = nullptr;
    ASSERT_EQ(D3DXCreateBox(device_, 2, 2, 2, &box, &adjacency), D3D_OK);
    // The normals made by D3DXCreateBox are kept as the reference, since the buffer's own are
    // cleared next.
    const std::vector<float> made = VertexFloats(box);
    BYTE* v = nullptr;  // no normals to start from
    box->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
    // The stride is 24 bytes and the normal begins at byte 12, after the position.
    for (DWORD i = 0; i < box->GetNumVertices(); ++i) std::memset(v + i * 24 + 12, 0, 12);
    box->UnlockVertexBuffer();
    ASSERT_EQ(D3DXComputeNormals(box, nullptr), S_OK);
    // A corner with two triangles on one face counts that face once: the faces' own normals come back.
    const std::vector<float> flat = VertexFloats(box);
    for (size_t i = 0; i < flat.size(); i += 6) ExpectNear(&flat[i + 3], D3DXVECTOR3(&made[i + 3]), "face");
    // With adjacency, the three sides that meet at a corner are averaged although their vertices
    // are separate. Each side contributes 90 degrees in total, whether through one triangle or as
    // 45 + 45 through two, so no side pulls the normal towards itself.
    ASSERT_EQ(D3DXComputeNormals(box, static_cast<const DWORD*>(adjacency->GetBufferPointer())), S_OK);
    const std::vector<float> smooth = VertexFloats(box);
    for (size_t i = 0; i < smooth.size(); i += 6) {
        const D3DXVECTOR3 p(&smooth[i]);
        // The cube's corners lie at (±1, ±1, ±1), a distance of √3 from the centre, so the
        // diagonal is the position divided by that length. The corner (1, 1, 1) gives about 0.577
        // in each component.
        ExpectNear(&smooth[i + 3], p / std::sqrt(3.0f), "corner");
    }
    adjacency->Release();
    box->Release();

    // The 12 floats are read as four bare positions, enough for the indices 0 to 3. Their values
    // don't matter: the mesh is refused because it has no normal to write to.
    ID3DXMesh* bare = MakeMesh(D3DFVF_XYZ, std::span(kFoldShared).first(12), kFoldSharedFaces);
    EXPECT_EQ(D3DXComputeNormals(bare, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXComputeNormals(nullptr, nullptr), D3DERR_INVALIDCALL);
    bare->Release();
}

using TangentFrameTest = HeadlessMeshTest;

TEST_F(TangentFrameTest, TangentsFollowTheTextureAndAreMadeOrthogonalToTheNormal) {
    const float s = std::sqrt(0.5f);
    struct Case {
        const char* name;
        float (*u)(const D3DXVECTOR3&);
        float (*v)(const D3DXVECTOR3&);
        DWORD options;
        // The tangent follows the change of position with u, the binormal that with v. For u = 2x
        // and v = y / 2 these are (0.5, 0, 0) and (0, 2, 0), which the unnormalised case keeps.
        D3DXVECTOR3 tangent, binormal, normal;
        // Defaults to the square's own facing; the last two rows replace it, one with zero and one
        // with a tilted normal that is not of unit length.
        D3DXVECTOR3 given = {0, 0, -1};  // the mesh's own normal
    };
    // For u = x + y, v = y the partials are (1, 0, 0) and (-1, 1, 0). Starting from u keeps the
    // first and straightens the second to (0, 1, 0); starting from v keeps (-s, s, 0) and turns
    // the tangent to (s, s, 0). Across the seam u runs from 0.9 to 0.1: a step of -0.8 points to
    // -x, but wrapped it is +0.2 and points to +x. The tilted normal becomes (s, 0, -s), and
    // removing its share from (1, 0, 0) leaves (0.5, 0, 0.5), normalised to (s, 0, s).
    const Case cases[] = {
        {"aligned", [](auto& p) { return p.x; }, [](auto& p) { return p.y; }, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {"stretched, partials kept",
         [](auto& p) { return 2 * p.x; },
         [](auto& p) { return p.y / 2; },
         D3DXTANGENT_DONT_NORMALIZE_PARTIALS,
         {0.5f, 0, 0},
         {0, 2, 0},
         {0, 0, -1}},
        {"skewed, from u",
         [](auto& p) { return p.x + p.y; },
         [](auto& p) { return p.y; },
         0,
         {1, 0, 0},
         {0, 1, 0},
         {0, 0, -1}},
        {"skewed, from v",
         [](auto& p) { return p.x + p.y; },
         [](auto& p) { return p.y; },
         D3DXTANGENT_ORTHOGONALIZE_FROM_V,
         {s, s, 0},
         {-s, s, 0},
         {0, 0, -1}},
        {"skewed, not orthogonalised",
         [](auto& p) { return p.x + p.y; },
         [](auto& p) { return p.y; },
         D3DXTANGENT_DONT_ORTHOGONALIZE,
         {1, 0, 0},
         {-s, s, 0},
         {0, 0, -1}},
        {"mirrored",
         [](auto& p) { return 1 - p.x; },
         [](auto& p) { return p.y; },
         0,
         {-1, 0, 0},
         {0, 1, 0},
         {0, 0, -1}},
        {"across the seam, wrapped",
         [](auto& p) { return p.x < 0.5f ? 0.9f : 0.1f; },
         [](auto& p) { return p.y; },
         D3DXTANGENT_WRAP_U,
         {1, 0, 0},
         {0, 1, 0},
         {0, 0, -1}},
        {"across the seam, not wrapped",
         [](auto& p) { return p.x < 0.5f ? 0.9f : 0.1f; },
         [](auto& p) { return p.y; },
         0,
         {-1, 0, 0},
         {0, 1, 0},
         {0, 0, -1}},
        {"normals computed, wound the other way",
         [](auto& p) { return p.x; },
         [](auto& p) { return p.y; },
         D3DXTANGENT_CALCULATE_NORMALS | D3DXTANGENT_WIND_CW,
         {1, 0, 0},
         {0, 1, 0},
         {0, 0, 1},
         {0, 0, 0}},
        {"a tilted normal of the mesh's own",
         [](auto& p) { return p.x; },
         [](auto& p) { return p.y; },
         0,
         {s, 0, s},
         {0, 1, 0},
         {s, 0, -s},
         {1, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> vertices = Square(c.u, c.v, c.given);
        ID3DXMesh* mesh = MakeMesh(kFrameFvf, vertices, kSquareFaces);
        // Texture coordinate set 0 is the source, and sets 1 and 2 receive the tangent and
        // binormal. The in-place option is added to each case, which is why both output pointers
        // can be null.
        ASSERT_EQ(
            D3DXComputeTangentFrameEx(mesh, D3DDECLUSAGE_TEXCOORD, 0, D3DDECLUSAGE_TEXCOORD, 1, D3DDECLUSAGE_TEXCOORD,
                                      2, D3DDECLUSAGE_NORMAL, 0, c.options | D3DXTANGENT_GENERATE_IN_PLACE, nullptr,
                                      0.01f, 0.25f, 0.01f, nullptr, nullptr),
            S_OK);
        const std::vector<float> v = VertexFloats(mesh);
        for (int i = 0; i < 4; ++i) {
            const float* vertex = &v[i * kFrameFloats];
            ExpectNear(vertex + 3, c.normal, "normal");
            ExpectNear(vertex + 8, c.tangent, "tangent");
            ExpectNear(vertex + 11, c.binormal, "binormal");
        }
        mesh->Release();
    }
}

TEST_F(TangentFrameTest, ACopyTakesTheFrameWhenNotInPlace) {
    const std::vector<float> vertices = Square([](auto& p) { return p.x; }, [](auto& p) { return p.y; });
    ID3DXMesh* mesh = MakeMesh(kFrameFvf, vertices, kSquareFaces);
    ID3DXMesh* out = nullptr;
    ID3DXBuffer* mapping = nullptr;
    // D3DX_DEFAULT as a usage means that the element is not wanted, here the binormal and the
    // normal. Without the in-place option the result goes to a new mesh.
    ASSERT_EQ(D3DXComputeTangentFrameEx(mesh, D3DDECLUSAGE_TEXCOORD, 0, D3DDECLUSAGE_TEXCOORD, 1, D3DX_DEFAULT, 0,
                                        D3DX_DEFAULT, 0, 0, nullptr, 0.01f, 0.25f, 0.01f, &out, &mapping),
              S_OK);
    ASSERT_NE(out, nullptr);
    // The source must come through untouched, so this compares the floats exactly.
    EXPECT_EQ(VertexFloats(mesh), vertices);
    const std::vector<float> v = VertexFloats(out);
    ExpectNear(&v[8], {1, 0, 0}, "tangent");
    ExpectNear(&v[11], {7, 7, 7}, "binormal not asked for");
    ASSERT_NE(mapping, nullptr);
    // One DWORD for each of the four output vertices, naming the source vertex. The frame is the
    // same over the whole square, so no vertex is split and the mapping is the identity.
    ASSERT_EQ(mapping->GetBufferSize(), 16u);
    const DWORD* map = static_cast<const DWORD*>(mapping->GetBufferPointer());
    for (DWORD i = 0; i < 4; ++i) EXPECT_EQ(map[i], i);
    mapping->Release();
    out->Release();
    mesh->Release();
}

TEST_F(TangentFrameTest, RefusesWhatItCannotCompute) {
    const std::vector<float> vertices = Square([](auto& p) { return p.x; }, [](auto& p) { return p.y; });
    ID3DXMesh* mesh = MakeMesh(kFrameFvf, vertices, kSquareFaces);
    constexpr DWORD kInPlace = D3DXTANGENT_GENERATE_IN_PLACE;
    struct Case {
        const char* name;
        DWORD texture, tangent, options;
        bool meshOut;
    };
    // Apart from what its name says, a row is meant to be acceptable, so the refusal can be traced
    // to one cause. The first row has neither the in-place option nor an output mesh, and the
    // second asks for a tangent element that kFrameFvf does not declare.
    const Case cases[] = {
        {"nowhere to put the result", D3DDECLUSAGE_TEXCOORD, D3DDECLUSAGE_TEXCOORD, 0, false},
        {"an element the mesh lacks", D3DDECLUSAGE_TEXCOORD, D3DDECLUSAGE_TANGENT, kInPlace, false},
        {"tangents without texture coordinates", D3DX_DEFAULT, D3DDECLUSAGE_TEXCOORD, kInPlace, false},
        {"two weightings", D3DDECLUSAGE_TEXCOORD, D3DDECLUSAGE_TEXCOORD,
         kInPlace | D3DXTANGENT_WEIGHT_BY_AREA | D3DXTANGENT_WEIGHT_EQUAL, false},
        {"two orthogonalisations", D3DDECLUSAGE_TEXCOORD, D3DDECLUSAGE_TEXCOORD,
         kInPlace | D3DXTANGENT_ORTHOGONALIZE_FROM_U | D3DXTANGENT_ORTHOGONALIZE_FROM_V, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ID3DXMesh* out = nullptr;
        EXPECT_EQ(D3DXComputeTangentFrameEx(mesh, c.texture, 0, c.tangent, 1, D3DX_DEFAULT, 0, D3DX_DEFAULT, 0,
                                            c.options, nullptr, 0, 0, 0, c.meshOut ? &out : nullptr, nullptr),
                  D3DERR_INVALIDCALL);
    }
    // A refused call must not have begun writing to the mesh, even where the in-place option was
    // set.
    EXPECT_EQ(VertexFloats(mesh), vertices);
    EXPECT_EQ(D3DXComputeTangentFrame(nullptr, 0), D3DERR_INVALIDCALL);
    // Neither a tangent nor a binormal is asked for, so there is nothing to compute.
    EXPECT_EQ(D3DXComputeTangent(mesh, 0, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr), D3DERR_INVALIDCALL);
    mesh->Release();
}
