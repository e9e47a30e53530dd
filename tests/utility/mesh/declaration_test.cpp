// Vertex declarations: their length and the size of a vertex in each stream,
// and meshes laid out by them: made, cloned, renamed and drawn.
#include "headless_mesh.h"

#include <cstring>

// The size of a vertex in a stream is the furthest end of its elements, not their sum and not the
// end of the last one listed. In the two-stream case, stream 0 has 12 bytes at 0 and 16 at 24, so
// 40 although the elements add up to 28. Stream 1 has 4 bytes at 4 and then 4 at 0, so 8.
TEST(Declaration, LengthAndVertexSizeCountTheElementsBeforeTheEnd) {
    D3DVERTEXELEMENT9 fromFvf[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(D3DXDeclaratorFromFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, fromFvf), S_OK);
    const D3DVERTEXELEMENT9 twoStreams[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {1, 4, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 24, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},  // after a gap
        {1, 0, D3DDECLTYPE_SHORT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    const D3DVERTEXELEMENT9 empty[] = {D3DDECL_END()};
    struct Case {
        const char* name;
        const D3DVERTEXELEMENT9* declaration;
        UINT length, stream0, stream1;
    };
    // The vertex format gives 12 bytes of position, 12 of normal and 8 of texture coordinates,
    // hence 32. The end marker counts neither in the length nor in a size, and a null declaration
    // gives zeros like an empty one.
    const Case cases[] = {
        {"from a vertex format", fromFvf, 3, 32, 0},
        {"two streams", twoStreams, 4, 40, 8},
        {"nothing before the end", empty, 0, 0, 0},
        {"no declaration", nullptr, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(D3DXGetDeclLength(c.declaration), c.length);
        EXPECT_EQ(D3DXGetDeclVertexSize(c.declaration, 0), c.stream0);
        EXPECT_EQ(D3DXGetDeclVertexSize(c.declaration, 1), c.stream1);
    }
}

namespace {

constexpr BYTE kFloat3 = D3DDECLTYPE_FLOAT3, kFloat2 = D3DDECLTYPE_FLOAT2;

// Position, normal, texture coordinates, tangent and binormal: no vertex format names it.
const D3DVERTEXELEMENT9 kTangentSpace[] = {
    {0, 0, kFloat3, 0, D3DDECLUSAGE_POSITION, 0},  {0, 12, kFloat3, 0, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, kFloat2, 0, D3DDECLUSAGE_TEXCOORD, 0}, {0, 32, kFloat3, 0, D3DDECLUSAGE_TANGENT, 0},
    {0, 44, kFloat3, 0, D3DDECLUSAGE_BINORMAL, 0}, D3DDECL_END()};

// A unit square in z = 0 facing -z, u along x and v along y.
struct PosNormTex {
    // Eight floats, 32 bytes, laid out exactly as the first three elements of kTangentSpace, so a
    // corner can be compared bytewise with the start of a cloned vertex.
    float x, y, z, nx, ny, nz, u, v;
};
constexpr PosNormTex kSquare[] = {
    {0, 0, 0, 0, 0, -1, 0, 0}, {0, 1, 0, 0, 0, -1, 0, 1}, {1, 0, 0, 0, 0, -1, 1, 0}, {1, 1, 0, 0, 0, -1, 1, 1}};
// The second triangle runs along the shared edge from 2 to 1, against the first, so both wind the
// same way and face -z like the normals.
constexpr uint32_t kSquareFaces[] = {0, 1, 2, 2, 1, 3};

// Returns the elements with the end marker included, which is what the + 1 is for. SameDeclaration
// counts on that.
std::vector<D3DVERTEXELEMENT9> DeclarationOf(ID3DXMesh* mesh) {
    D3DVERTEXELEMENT9 elements[MAX_FVF_DECL_SIZE];
    EXPECT_EQ(mesh->GetDeclaration(elements), S_OK);
    return {elements, elements + D3DXGetDeclLength(elements) + 1};
}

// The lengths are compared first, so memcmp doesn't read past the end of b. Comparing bytes is
// exact because an element is two WORDs and four BYTEs, with no padding between them.
bool SameDeclaration(const std::vector<D3DVERTEXELEMENT9>& a, const D3DVERTEXELEMENT9* b) {
    return a.size() == D3DXGetDeclLength(b) + 1 && std::memcmp(a.data(), b, a.size() * sizeof *b) == 0;
}

}  // namespace

using DeclarationMesh = HeadlessMeshTest;

// A format of 0 stands for a layout no vertex format can express. The 56 bytes per vertex are the
// binormal's offset 44 plus its 12 bytes.
TEST_F(DeclarationMesh, CreateMeshTakesAnyStreamZeroDeclarationAndNamesItsFormatWhenOneExists) {
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMesh(2, 4, D3DXMESH_MANAGED, kTangentSpace, device_, &mesh), S_OK);
    EXPECT_EQ(mesh->GetFVF(), 0u);
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), 56u);
    EXPECT_TRUE(SameDeclaration(DeclarationOf(mesh), kTangentSpace));
    mesh->Release();

    D3DVERTEXELEMENT9 named[MAX_FVF_DECL_SIZE];
    D3DXDeclaratorFromFVF(D3DFVF_XYZ | D3DFVF_NORMAL, named);
    ASSERT_EQ(D3DXCreateMesh(2, 4, D3DXMESH_SYSTEMMEM, named, device_, &mesh), S_OK);
    EXPECT_EQ(mesh->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));
    mesh->Release();

    const D3DVERTEXELEMENT9 end = D3DDECL_END();
    const D3DVERTEXELEMENT9 position = {0, 0, kFloat3, 0, D3DDECLUSAGE_POSITION, 0};
    // Rows are filled up with end markers to three elements, so each one is terminated. In the
    // overlapping row the position fills bytes 0 to 11 while the texture coordinates start at 8.
    const D3DVERTEXELEMENT9 bad[][3] = {
        {end, end, end},                                                         // nothing in a vertex
        {{1, 0, kFloat3, 0, D3DDECLUSAGE_POSITION, 0}, end, end},                // another stream
        {position, {0, 12, kFloat3, 0, D3DDECLUSAGE_POSITION, 0}, end},          // a usage twice
        {position, {0, 8, kFloat2, 0, D3DDECLUSAGE_TEXCOORD, 0}, end},           // overlapping
        {position, {0, 12, D3DDECLTYPE_UNUSED, 0, D3DDECLUSAGE_COLOR, 0}, end},  // no type
    };
    for (const auto& declaration : bad) {
        // A pointer that is neither null nor usable, set again on each round, so a null afterwards
        // proves that the failing call cleared it. It must not be dereferenced.
        mesh = reinterpret_cast<ID3DXMesh*>(1);
        EXPECT_EQ(D3DXCreateMesh(2, 4, D3DXMESH_SYSTEMMEM, declaration, device_, &mesh), D3DERR_INVALIDCALL);
        EXPECT_EQ(mesh, nullptr);
    }
    EXPECT_EQ(D3DXCreateMesh(2, 4, D3DXMESH_SYSTEMMEM, nullptr, device_, &mesh), D3DERR_INVALIDCALL);
}

// Goes from 32-byte vertices to 56-byte ones, fills in the new part, and returns to the first
// format, where the vertices must come out unchanged.
TEST_F(DeclarationMesh, CloneIntoATangentFrameLayoutAndBack) {
    ID3DXMesh* mesh = MakeMesh(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1,
                               std::span(reinterpret_cast<const float*>(kSquare), sizeof kSquare / 4), kSquareFaces);
    ID3DXMesh* framed = nullptr;
    ASSERT_EQ(mesh->CloneMesh(D3DXMESH_SYSTEMMEM, kTangentSpace, device_, &framed), S_OK);
    EXPECT_EQ(framed->GetFVF(), 0u);
    std::vector<float> v = VertexFloats(framed);
    // 56 bytes are 14 floats: 0 to 7 as in PosNormTex, 8 to 10 the tangent, 11 to 13 the binormal.
    ASSERT_EQ(v.size(), 4u * 14);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::memcmp(&v[i * 14], &kSquare[i], sizeof(PosNormTex)), 0) << "vertex " << i;
        for (int k = 8; k < 14; ++k) EXPECT_EQ(v[i * 14 + k], 0.0f) << "vertex " << i;  // nothing to copy from
    }

    // u grows along x and v along y, so the tangent must be (1, 0, 0) and the binormal (0, 1, 0)
    // at each corner.
    ASSERT_EQ(D3DXComputeTangentFrame(framed, 0), S_OK);
    v = VertexFloats(framed);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(D3DXVECTOR3(&v[i * 14 + 8]), D3DXVECTOR3(1, 0, 0)) << "tangent " << i;
        EXPECT_EQ(D3DXVECTOR3(&v[i * 14 + 11]), D3DXVECTOR3(0, 1, 0)) << "binormal " << i;
    }

    ID3DXMesh* back = nullptr;
    ASSERT_EQ(framed->CloneMeshFVF(D3DXMESH_SYSTEMMEM, mesh->GetFVF(), device_, &back), S_OK);
    EXPECT_EQ(VertexFloats(back), VertexFloats(mesh));
    back->Release();
    framed->Release();
    mesh->Release();
}

// Elements are matched by usage and converted where the types differ, in both directions. A target
// type without a conversion fails the whole clone.
TEST_F(DeclarationMesh, CloneConvertsBetweenFloatsAndColoursAndRefusesOtherTypes) {
    struct Coloured {
        float x, y, z;
        D3DCOLOR colour;
    };
    const Coloured corners[] = {{0, 0, 0, 0xFF804020}, {0, 1, 0, 0xFF804020}, {1, 0, 0, 0x00FFFFFF}};
    const uint32_t face[] = {0, 1, 2};
    // The colour's four bytes pass through the span as if they were a float, so a corner counts as
    // four floats.
    ID3DXMesh* mesh = MakeMesh(D3DFVF_XYZ | D3DFVF_DIFFUSE,
                               std::span(reinterpret_cast<const float*>(corners), sizeof corners / 4), face);
    const D3DVERTEXELEMENT9 wide[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
                                      {0, 16, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_COLOR, 0},
                                      D3DDECL_END()};
    ID3DXMesh* clone = nullptr;
    ASSERT_EQ(mesh->CloneMesh(D3DXMESH_SYSTEMMEM, wide, device_, &clone), S_OK);
    const std::vector<float> v = VertexFloats(clone);
    // 0xFF804020 holds alpha FF, red 80, green 40 and blue 20, which become about 0.502, 0.251,
    // 0.125 and, last, alpha 1.
    const float first[8] = {0, 0, 0, 1, 0x80 / 255.0f, 0x40 / 255.0f, 0x20 / 255.0f, 1};
    for (int k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(v[k], first[k]) << k;  // w 1 for a point; colour as r, g, b, a
    EXPECT_FLOAT_EQ(v[8 * 2 + 7], 0.0f);                               // the third corner's alpha
    ID3DXMesh* again = nullptr;
    ASSERT_EQ(clone->CloneMeshFVF(D3DXMESH_SYSTEMMEM, mesh->GetFVF(), device_, &again), S_OK);
    const std::vector<float> before = VertexFloats(mesh), after = VertexFloats(again);  // colours as bits
    ASSERT_EQ(after.size(), before.size());
    // Bytes are compared because 0xFF804020 read as a float is a NaN, which is unequal even to
    // itself.
    EXPECT_EQ(std::memcmp(after.data(), before.data(), before.size() * 4), 0);
    again->Release();
    clone->Release();

    // A transformed position is the untransformed one with rhw 1.
    ASSERT_EQ(mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, D3DFVF_XYZRHW, device_, &clone), S_OK);
    // Four floats per corner: the colour is dropped, since the target format has no place for it.
    const float transformed[12] = {0, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1};
    EXPECT_EQ(VertexFloats(clone), std::vector<float>(transformed, transformed + 12));
    clone->Release();

    const D3DVERTEXELEMENT9 packed[] = {{0, 0, kFloat3, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, D3DDECLTYPE_SHORT4N, 0, D3DDECLUSAGE_COLOR, 0},
                                        D3DDECL_END()};
    // Preset to a non-null value, so that the null below shows the refused clone cleared it.
    clone = reinterpret_cast<ID3DXMesh*>(1);
    EXPECT_EQ(mesh->CloneMesh(D3DXMESH_SYSTEMMEM, packed, device_, &clone), D3DERR_INVALIDCALL);
    EXPECT_EQ(clone, nullptr);
    mesh->Release();
}

// The format lays out position at 0, normal at 12, two floats at 24 and three at 32, 44 bytes in
// all. Element 3 is the second texture coordinate, and its three floats are renamed to a tangent
// without moving.
TEST_F(DeclarationMesh, UpdateSemanticsRenamesTheBytesOfTheSameSize) {
    ID3DXMesh* mesh = nullptr;
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE2(0) | D3DFVF_TEXCOORDSIZE3(1);
    ASSERT_EQ(D3DXCreateMeshFVF(2, 4, D3DXMESH_SYSTEMMEM, fvf, device_, &mesh), S_OK);
    D3DVERTEXELEMENT9 renamed[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(mesh->GetDeclaration(renamed), S_OK);
    ASSERT_EQ(renamed[3].Usage, D3DDECLUSAGE_TEXCOORD);
    renamed[3].Usage = D3DDECLUSAGE_TANGENT;
    renamed[3].UsageIndex = 0;
    ASSERT_EQ(mesh->UpdateSemantics(renamed), S_OK);
    EXPECT_EQ(mesh->GetFVF(), 0u);
    EXPECT_TRUE(SameDeclaration(DeclarationOf(mesh), renamed));

    // Four floats at offset 32 would end at 48, beyond the 44 bytes of a vertex. The refused
    // update must leave the earlier declaration in place, so element 3 still reads as three
    // floats.
    renamed[3].Type = D3DDECLTYPE_FLOAT4;  // one float more than the vertices hold
    EXPECT_EQ(mesh->UpdateSemantics(renamed), D3DERR_INVALIDCALL);
    EXPECT_EQ(DeclarationOf(mesh)[3].Type, kFloat3);
    mesh->Release();
}

// The tangent keeps this layout from having a vertex format, so the position and colour can reach
// the device only through a declaration.
TEST_F(DeclarationMesh, AMeshWithoutAFormatDrawsThroughItsDeclaration) {
    struct Vertex {
        float x, y, z;
        D3DCOLOR colour;
        float tangent[3];
    };
    const D3DVERTEXELEMENT9 layout[] = {{0, 0, kFloat3, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                        {0, 16, kFloat3, 0, D3DDECLUSAGE_TANGENT, 0},
                                        D3DDECL_END()};
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMesh(2, 4, D3DXMESH_MANAGED, layout, device_, &mesh), S_OK);
    ASSERT_EQ(mesh->GetFVF(), 0u);
    const D3DCOLOR green = 0xFF00FF00;
    const Vertex quad[] = {{-1, -1, 0.5f, green, {1, 0, 0}},
                           {-1, 1, 0.5f, green, {1, 0, 0}},
                           {1, 1, 0.5f, green, {1, 0, 0}},
                           {1, -1, 0.5f, green, {1, 0, 0}}};
    void* p = nullptr;
    mesh->LockVertexBuffer(0, &p);
    std::memcpy(p, quad, sizeof quad);
    mesh->UnlockVertexBuffer();
    mesh->LockIndexBuffer(0, &p);
    // The mesh was made without the 32-bit option, so its indices are WORDs.
    const WORD indices[] = {0, 1, 2, 0, 2, 3};
    std::memcpy(p, indices, sizeof indices);
    mesh->UnlockIndexBuffer();

    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Cleared to blue, so a pixel the quad misses, or one drawn without the vertex colour, fails
    // the green check below.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    device_->BeginScene();
    // The attribute buffer was never written: this counts on the faces of a new mesh belonging to
    // subset 0.
    EXPECT_EQ(mesh->DrawSubset(0), S_OK);
    device_->EndScene();
    const std::vector<uint32_t> picture = umbra_test::ReadRenderTarget(device_, 16, 16);
    ASSERT_EQ(picture.size(), 256u);
    for (uint32_t pixel : picture) ASSERT_EQ(pixel & 0xFFFFFF, 0x00FF00u);
    device_->SetVertexDeclaration(nullptr);  // the mesh's declaration is the device's no more
    mesh->Release();
}
