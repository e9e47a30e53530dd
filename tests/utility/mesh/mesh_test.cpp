// ID3DXMesh on a recording device: buffers and pools, clones between vertex
// formats, in-place optimisation, adjacency and subset drawing.
#include <d3dx9.h>

#include "fake_device.h"
#include "interface_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

namespace {

// Checks ID3DXMesh and the FVF helpers against a fake device that records draw calls. The mesh
// tests build their input with Make, mostly from the same eight-triangle strip, then change or
// query the mesh and read it back through locked buffers. FaceSet turns a mesh into a list that
// doesn't depend on face or vertex order, so a clone or an optimised mesh can be compared with its
// source. The fixture holds one device per test, and a test must release each mesh and buffer it
// obtained before it ends, because TearDown expects the device's last reference to go there.
struct PosNormTex {
    float x, y, z, nx, ny, nz, u, v;
};
constexpr DWORD kPosNormTex = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

class MeshTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(device_->Release(), 0u) << "a mesh or buffer still holds the device"; }

    // A mesh from vertices (position i on x, a normal and a texcoord derived from i),
    // faces and their attributes.
    ID3DXMesh* Make(DWORD options, std::span<const D3DXVECTOR3> positions, std::span<const uint32_t> indices,
                    std::span<const DWORD> attributes) {
        // The face count comes from the number of attributes, so indices must hold exactly three
        // entries per attribute.
        ID3DXMesh* mesh = nullptr;
        EXPECT_EQ(D3DXCreateMeshFVF(static_cast<DWORD>(attributes.size()), static_cast<DWORD>(positions.size()),
                                    options, kPosNormTex, device_, &mesh),
                  S_OK);
        PosNormTex* v = nullptr;
        mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
        // Each vertex carries its own number in the texcoord: vertex 3 gets u = 3 and v = 0.3. A
        // test can thus tell which source vertex it is looking at after a copy.
        for (size_t i = 0; i < positions.size(); ++i)
            v[i] = {positions[i].x, positions[i].y, positions[i].z, 0, 0, 1, float(i), float(i) / 10};
        mesh->UnlockVertexBuffer();
        void* ib = nullptr;
        mesh->LockIndexBuffer(0, &ib);
        // The element width must follow the option the mesh was created with. Writing 32-bit
        // values into a 16-bit buffer would run past its end, and the narrowing cast needs indices
        // below 65536.
        for (size_t i = 0; i < indices.size(); ++i)
            if (options & D3DXMESH_32BIT)
                static_cast<uint32_t*>(ib)[i] = indices[i];
            else
                static_cast<uint16_t*>(ib)[i] = static_cast<uint16_t>(indices[i]);
        mesh->UnlockIndexBuffer();
        DWORD* attr = nullptr;
        mesh->LockAttributeBuffer(0, &attr);
        std::copy(attributes.begin(), attributes.end(), attr);
        mesh->UnlockAttributeBuffer();
        return mesh;
    }

    // Each face as its three corner positions (rotated to start at the smallest)
    // plus attribute, sorted: equal for meshes that hold the same faces.
    static std::vector<std::array<float, 10>> FaceSet(ID3DXMesh* mesh) {
        // Taken from the mesh and not from PosNormTex, so clones in another vertex format can be
        // read too. Only the position is used, and it must be the first 12 bytes of the vertex.
        const DWORD stride = mesh->GetNumBytesPerVertex();
        std::byte* v = nullptr;
        void* ib = nullptr;
        DWORD* attr = nullptr;
        mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v));
        mesh->LockIndexBuffer(D3DLOCK_READONLY, &ib);
        mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attr);
        const bool wide = mesh->GetOptions() & D3DXMESH_32BIT;
        std::vector<std::array<float, 10>> faces;
        for (DWORD f = 0; f < mesh->GetNumFaces(); ++f) {
            std::array<std::array<float, 3>, 3> corners;
            for (int k = 0; k < 3; ++k) {
                const uint32_t i = wide ? static_cast<uint32_t*>(ib)[f * 3 + k] : static_cast<uint16_t*>(ib)[f * 3 + k];
                std::memcpy(corners[k].data(), v + size_t(i) * stride, 12);
            }
            // Rotating keeps the winding, which sorting the corners would lose. Strip face (1, 5,
            // 6) has corners (1,0,0), (0,1,0), (1,1,0) and becomes (0,1,0), (1,1,0), (1,0,0). The
            // same face wound the other way gives a different key.
            std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
            std::array<float, 10> key;
            // Flattens corner by corner: key[5] is corner 5 / 3 = 1, coordinate 5 % 3 = 2, the z
            // of the second corner.
            for (int k = 0; k < 9; ++k) key[k] = corners[k / 3][k % 3];
            key[9] = float(attr[f]);
            faces.push_back(key);
        }
        mesh->UnlockAttributeBuffer();
        mesh->UnlockIndexBuffer();
        mesh->UnlockVertexBuffer();
        // Sorting removes the face order but keeps duplicates, so a face that was lost or doubled
        // still shows up as a difference.
        std::sort(faces.begin(), faces.end());
        return faces;
    }

    // Reads the indices as 16-bit values, so it must only be given meshes made without
    // D3DXMESH_32BIT.
    static std::vector<uint32_t> IndicesOf(ID3DXMesh* mesh) {
        void* ib = nullptr;
        mesh->LockIndexBuffer(D3DLOCK_READONLY, &ib);
        std::vector<uint32_t> out(mesh->GetNumFaces() * 3);
        for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint16_t*>(ib)[i];
        mesh->UnlockIndexBuffer();
        return out;
    }

    // Holds the single reference that TearDown gives back. The test framework builds a new fixture
    // for each test, so recorded draws don't carry over.
    fake::Device* device_ = new fake::Device;
};

// A strip of four quads along x, eight triangles: vertices 0..9 (two rows of
// five), vertex 10 unused. Attributes alternate so that sorting must move faces.
const D3DXVECTOR3 kStrip[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {0, 1, 0},
                              {1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}, {9, 9, 9}};
// Each quad is two triangles, the first being (0, 5, 1) and (1, 5, 6). Face f shares an edge with
// faces f - 1 and f + 1, so the whole strip is connected.
const uint32_t kStripIndices[] = {0, 5, 1, 1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3, 3, 7, 8, 3, 8, 4, 4, 8, 9};
// Attribute 0 has faces 1, 3 and 5, attribute 1 has faces 0, 2 and 6, and attribute 2 has faces 4
// and 7. The counts 3, 3, 2 and the draw offsets expected below follow from this.
const DWORD kStripAttributes[] = {1, 0, 1, 0, 2, 0, 1, 2};

}  // namespace

TEST_F(MeshTest, OptionsChooseThePoolsAndTheIndexSize) {
    struct Case {
        DWORD options;
        D3DPOOL pool;
        D3DFORMAT indexFormat;
    };
    // The three rows cover both named pools, the default pool that applies when neither flag is
    // given, and both index widths.
    const Case cases[] = {
        {D3DXMESH_SYSTEMMEM, D3DPOOL_SYSTEMMEM, D3DFMT_INDEX16},
        {0, D3DPOOL_DEFAULT, D3DFMT_INDEX16},
        {D3DXMESH_MANAGED | D3DXMESH_32BIT, D3DPOOL_MANAGED, D3DFMT_INDEX32},
    };
    for (const Case& c : cases) {
        ID3DXMesh* mesh = Make(c.options, kStrip, kStripIndices, kStripAttributes);
        IDirect3DVertexBuffer9* vb = nullptr;
        IDirect3DIndexBuffer9* ib = nullptr;
        ASSERT_EQ(mesh->GetVertexBuffer(&vb), S_OK);
        ASSERT_EQ(mesh->GetIndexBuffer(&ib), S_OK);
        D3DVERTEXBUFFER_DESC vd;
        D3DINDEXBUFFER_DESC id;
        vb->GetDesc(&vd);
        ib->GetDesc(&id);
        EXPECT_EQ(vd.Pool, c.pool);
        EXPECT_EQ(id.Pool, c.pool);
        EXPECT_EQ(id.Format, c.indexFormat);
        // All 11 vertices count, the unused one included: 352 bytes. The 24 indices take 48 bytes
        // at 16 bits and 96 at 32 bits.
        EXPECT_EQ(vd.Size, 11u * 32);
        EXPECT_EQ(id.Size, 24u * (c.indexFormat == D3DFMT_INDEX32 ? 4 : 2));
        vb->Release();
        ib->Release();
        EXPECT_EQ(mesh->GetNumBytesPerVertex(), 32u);
        EXPECT_EQ(mesh->GetFVF(), kPosNormTex);
        IDirect3DDevice9* got = nullptr;
        mesh->GetDevice(&got);
        EXPECT_EQ(got, device_);
        // GetDevice adds a reference, as the two buffer getters do. Keeping it would make the
        // count in TearDown nonzero.
        got->Release();
        mesh->Release();
    }
}

TEST_F(MeshTest, AnswersBothMeshInterfacesAndNoOther) {
    ID3DXMesh* mesh = Make(D3DXMESH_SYSTEMMEM, kStrip, kStripIndices, kStripAttributes);
    umbra_test::ExpectAnswersOnly(mesh, {IID_IUnknown, IID_ID3DXBaseMesh, IID_ID3DXMesh}, IID_ID3DXBuffer);
    // A count of zero here also shows that the interface queries left no reference behind.
    EXPECT_EQ(mesh->Release(), 0u);
}

TEST_F(MeshTest, RejectsImpossibleMeshes) {
    // Starts as a non-null junk value, so the null check below proves that a failed create clears
    // the output.
    ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(1);
    // 70000 vertices can't be addressed by 16-bit indices, and D3DXMESH_32BIT isn't set. The other
    // two calls fail for a null device and for zero faces.
    EXPECT_EQ(D3DXCreateMeshFVF(1, 70000, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, device_, &mesh), D3DERR_INVALIDCALL);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, nullptr, &mesh), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateMeshFVF(0, 3, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, device_, &mesh), D3DERR_INVALIDCALL);
}

TEST_F(MeshTest, CloneCopiesSharedComponentsAndZeroesTheRest) {
    ID3DXMesh* mesh = Make(D3DXMESH_SYSTEMMEM, kStrip, kStripIndices, kStripAttributes);
    ID3DXMesh* clone = nullptr;
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;
    ASSERT_EQ(mesh->CloneMeshFVF(0, fvf, device_, &clone), S_OK);
    EXPECT_EQ(clone->GetFVF(), fvf);
    // The clone's vertex is 32 bytes, just like the source's, but laid out differently. A plain
    // byte copy would put ny and nz where u0 and v0 belong, giving 0 and 1, which the texcoord
    // checks below would catch.
    EXPECT_EQ(clone->GetNumBytesPerVertex(), 12u + 4 + 8 + 8);
    // The clone's options come from the call and aren't inherited from the system-memory source.
    EXPECT_EQ(clone->GetOptions() & D3DXMESH_SYSTEMMEM, 0u);
    struct Out {
        float x, y, z;
        DWORD diffuse;
        float u0, v0, u1, v1;
    };
    Out* v = nullptr;
    clone->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v));
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(v[i].x, kStrip[i].x);
        EXPECT_EQ(v[i].y, kStrip[i].y);
        EXPECT_EQ(v[i].diffuse, 0u);
        EXPECT_EQ(v[i].u0, float(i));
        EXPECT_EQ(v[i].v0, float(i) / 10);
        // The source has just one texcoord set, so the second one has nothing to copy and must be
        // zero, like the diffuse colour.
        EXPECT_EQ(v[i].u1, 0.0f);
    }
    clone->UnlockVertexBuffer();
    EXPECT_EQ(FaceSet(clone), FaceSet(mesh));

    ID3DXMesh* back = nullptr;
    ASSERT_EQ(clone->CloneMeshFVF(D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_NORMAL, device_, &back), S_OK);
    // Each vertex is now two vectors, position then normal, so pn[2 * i + 1] is the normal of
    // vertex i.
    D3DXVECTOR3* pn = nullptr;
    back->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&pn));
    EXPECT_EQ(pn[1], D3DXVECTOR3(0, 0, 0));  // the normal the intermediate clone lacked
    back->UnlockVertexBuffer();
    back->Release();
    clone->Release();
    mesh->Release();
}

TEST_F(MeshTest, OptimizeKeepsEveryFaceSortsAttributesAndCompacts) {
    for (DWORD flags : {DWORD(D3DXMESHOPT_ATTRSORT), DWORD(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT),
                        DWORD(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE)}) {
        SCOPED_TRACE(flags);
        ID3DXMesh* mesh = Make(D3DXMESH_SYSTEMMEM, kStrip, kStripIndices, kStripAttributes);
        const auto before = FaceSet(mesh);
        // Adjacency has three entries per face, one for each edge, hence 24 for eight faces. The
        // face remap has one entry per face.
        std::vector<DWORD> adjacency(24), adjacencyOut(24), faceRemap(8);
        ASSERT_EQ(mesh->GenerateAdjacency(0, adjacency.data()), S_OK);
        ID3DXBuffer* vertexRemap = nullptr;
        ASSERT_EQ(mesh->OptimizeInplace(flags, adjacency.data(), adjacencyOut.data(), faceRemap.data(), &vertexRemap),
                  S_OK);
        EXPECT_EQ(FaceSet(mesh), before);
        const bool compact = flags & D3DXMESHOPT_COMPACT;
        // No face uses vertex 10, so compacting drops it. Sorting by attribute alone must keep all
        // 11.
        EXPECT_EQ(mesh->GetNumVertices(), compact ? 10u : 11u);
        ASSERT_NE(vertexRemap, nullptr);
        EXPECT_EQ(vertexRemap->GetBufferSize(), mesh->GetNumVertices() * 4);
        vertexRemap->Release();

        DWORD* attr = nullptr;
        mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attr);
        EXPECT_TRUE(std::is_sorted(attr, attr + 8));
        // faceRemap[f] is the old number of the face that now sits at f, so the attribute has to
        // be looked up in that direction.
        for (int f = 0; f < 8; ++f) EXPECT_EQ(attr[f], kStripAttributes[faceRemap[f]]);
        mesh->UnlockAttributeBuffer();

        // The new adjacency is the old one renumbered through the face remap.
        std::vector<DWORD> newFaceOf(8);
        // Inverts the remap: if faceRemap[0] is 3, old face 3 is now face 0 and newFaceOf[3] = 0.
        for (DWORD f = 0; f < 8; ++f) newFaceOf[faceRemap[f]] = f;
        for (DWORD f = 0; f < 8; ++f)
            for (int k = 0; k < 3; ++k) {
                const DWORD old = adjacency[faceRemap[f] * 3 + k];
                // An open edge is marked 0xFFFFFFFF and must pass through unchanged, since it
                // would be far out of range as an index. Comparing edge k with edge k also
                // requires that the corners within a face keep their starting point.
                EXPECT_EQ(adjacencyOut[f * 3 + k], old == 0xFFFFFFFF ? old : newFaceOf[old]);
            }

        DWORD count = 0;
        // With a null table the call only reports the number of ranges. The assertion that follows
        // matters because the second call fills the three-element array.
        mesh->GetAttributeTable(nullptr, &count);
        ASSERT_EQ(count, 3u);
        D3DXATTRIBUTERANGE table[3];
        mesh->GetAttributeTable(table, &count);
        const std::vector<uint32_t> indices = IndicesOf(mesh);
        const DWORD expectedCounts[] = {3, 3, 2};
        DWORD nextFace = 0;
        for (DWORD a = 0; a < 3; ++a) {
            EXPECT_EQ(table[a].AttribId, a);
            // The ranges must follow each other without gaps, starting at faces 0, 3 and 6.
            EXPECT_EQ(table[a].FaceStart, nextFace);
            EXPECT_EQ(table[a].FaceCount, expectedCounts[a]);
            nextFace += table[a].FaceCount;
            for (DWORD i = table[a].FaceStart * 3; i < (table[a].FaceStart + table[a].FaceCount) * 3; ++i) {
                // Every index of a range must lie inside its declared vertex span. For attribute 1
                // these are indices 9 to 17.
                EXPECT_GE(indices[i], table[a].VertexStart);
                EXPECT_LT(indices[i], table[a].VertexStart + table[a].VertexCount);
            }
        }
        mesh->Release();
    }
}

TEST_F(MeshTest, VertexCacheOrderNumbersVerticesByFirstUse) {
    ID3DXMesh* mesh = Make(D3DXMESH_SYSTEMMEM, kStrip, kStripIndices, kStripAttributes);
    std::vector<DWORD> adjacency(24);
    mesh->GenerateAdjacency(0, adjacency.data());
    ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_VERTEXCACHE, adjacency.data(), nullptr, nullptr,
                                    nullptr),
              S_OK);
    // The lowest vertex number not seen so far. The sequence 0, 1, 2, 2, 1, 3 passes and leaves
    // next at 4, while 0, 2 fails because 2 is used before 1.
    uint32_t next = 0;
    for (uint32_t i : IndicesOf(mesh)) {
        EXPECT_LE(i, next);
        if (i == next) ++next;
    }
    // Reaching 10 shows that every vertex left after compaction is used, with no number skipped.
    EXPECT_EQ(next, 10u);
    mesh->Release();
}

TEST_F(MeshTest, AdjacencyPairsEdgesByPositionAcrossSplitVertices) {
    // Two triangles of a quad whose shared corners are duplicated (as a split for
    // texture seams would), plus a third that touches only at a corner.
    const D3DXVECTOR3 positions[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0},
                                     {1, 1, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}};
    const uint32_t indices[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    const DWORD attributes[] = {0, 0, 0};
    ID3DXMesh* mesh = Make(D3DXMESH_SYSTEMMEM, positions, indices, attributes);
    DWORD adjacency[9];
    ASSERT_EQ(mesh->GenerateAdjacency(0, adjacency), S_OK);
    const DWORD none = 0xFFFFFFFF;
    // Edge k runs from corner k to corner (k + 1) % 3. Edge 1 of face 0 joins (0,1,0) and (1,0,0),
    // as edge 0 of face 1 does in the other direction, so entry 1 names face 1 and entry 3 names
    // face 0. The third face shares only the point (1,1,0), which makes no edge.
    const DWORD expected[9] = {none, 1, none, 0, none, none, none, none, none};
    EXPECT_TRUE(std::equal(adjacency, adjacency + 9, expected));

    DWORD reps[9];
    ASSERT_EQ(mesh->ConvertAdjacencyToPointReps(adjacency, reps), S_OK);
    // Vertices 3 and 4 are copies of 2 and 1 along the joined edge, and the lower number
    // represents the pair.
    EXPECT_EQ(reps[3], 2u);
    EXPECT_EQ(reps[4], 1u);
    EXPECT_EQ(reps[6], 6u);  // joined to the quad by a corner only, so not merged

    DWORD identityAdjacency[9];
    // Null point reps make each vertex stand for itself. The nine corners use nine different
    // vertices, so by index alone no two faces share an edge.
    ASSERT_EQ(mesh->ConvertPointRepsToAdjacency(nullptr, identityAdjacency), S_OK);
    EXPECT_TRUE(std::all_of(identityAdjacency, identityAdjacency + 9, [](DWORD a) { return a == 0xFFFFFFFF; }));
    mesh->Release();
}

TEST_F(MeshTest, DrawSubsetDrawsTheFacesOfOneAttribute) {
    ID3DXMesh* mesh = Make(D3DXMESH_SYSTEMMEM, kStrip, kStripIndices, kStripAttributes);
    // Unsorted: every run of the attribute is one draw.
    ASSERT_EQ(mesh->DrawSubset(1), S_OK);
    ASSERT_EQ(device_->draws.size(), 3u);
    // Attribute 1 sits on faces 0, 2 and 6, which don't touch in face order, so their draws start
    // at indices 0, 6 and 18.
    EXPECT_EQ(device_->draws[0].startIndex, 0u);
    EXPECT_EQ(device_->draws[1].startIndex, 6u);
    EXPECT_EQ(device_->draws[2].startIndex, 18u);
    EXPECT_EQ(device_->draws[2].primCount, 1u);
    // Face 6 uses vertices 3, 8 and 4. The range must span from the lowest to the highest, 3 to 8,
    // which is six vertices although three are used.
    EXPECT_EQ(device_->draws[2].minVertex, 3u);
    EXPECT_EQ(device_->draws[2].numVertices, 6u);
    EXPECT_EQ(device_->draws[0].fvf, kPosNormTex);
    EXPECT_EQ(device_->draws[0].stride, 32u);
    IDirect3DVertexBuffer9* vb = nullptr;
    mesh->GetVertexBuffer(&vb);
    EXPECT_EQ(device_->draws[0].stream, vb);
    vb->Release();

    // The recorder accumulates draws, so it is emptied before each new count.
    device_->draws.clear();
    std::vector<DWORD> adjacency(24);
    mesh->GenerateAdjacency(0, adjacency.data());
    mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT, adjacency.data(), nullptr, nullptr, nullptr);
    ASSERT_EQ(mesh->DrawSubset(1), S_OK);
    ASSERT_EQ(device_->draws.size(), 1u);
    // After sorting, attribute 0 fills the first three faces, so attribute 1 starts at index 9 and
    // its three faces go out in one call.
    EXPECT_EQ(device_->draws[0].startIndex, 9u);
    EXPECT_EQ(device_->draws[0].primCount, 3u);

    device_->draws.clear();
    // An attribute that no face has is not an error: the call succeeds and draws nothing.
    EXPECT_EQ(mesh->DrawSubset(7), S_OK);
    EXPECT_TRUE(device_->draws.empty());
    mesh->Release();
}

TEST(FvfTest, SizesAndDeclarationsRoundTrip) {
    struct Case {
        DWORD fvf;
        UINT size;
    };
    // The sizes add up by component. Row four is 12 for the position, 12 for the normal, 8 for a
    // default two-float texcoord and 12 for a three-float one, 44 in all. In the last row the
    // packed indices take the place of the third blend weight, so the blend data stays at 12
    // bytes.
    const Case cases[] = {
        {D3DFVF_XYZ, 12},
        {D3DFVF_XYZ | D3DFVF_NORMAL, 24},
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR, 24},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1), 44},
        {D3DFVF_XYZB2 | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE1(0), 24},
        {D3DFVF_XYZB3 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL, 36},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(D3DXGetFVFVertexSize(c.fvf), c.size) << c.fvf;
        D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
        ASSERT_EQ(D3DXDeclaratorFromFVF(c.fvf, decl), S_OK);
        DWORD back = 0;
        // Going through a declaration and back must give the same code, so no component or
        // texcoord size may be lost on the way.
        ASSERT_EQ(D3DXFVFFromDeclarator(decl, &back), S_OK) << c.fvf;
        EXPECT_EQ(back, c.fvf);
    }
    EXPECT_EQ(D3DXGetFVFVertexSize(0x00000001), 0u);  // reserved bit
}
