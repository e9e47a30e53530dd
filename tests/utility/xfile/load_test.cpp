// D3DXLoadMeshFromXA and its in-memory form: the mesh, adjacency, material
// and effect-instance buffers a caller gets, and the failure codes.
#include "xfile_support.h"

#include "../mesh/fake_device.h"

using namespace xtest;

namespace {

// Tests must release their meshes before TearDown, where the device's count has to reach zero.
// Buffers are released by the tests too, but this check covers just what holds the device.
class LoadTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(device_->Release(), 0u) << "something still holds the device"; }
    fake::Device* device_ = new fake::Device;
};

}  // namespace

TEST_F(LoadTest, ACubeLoadsIntoASystemMemoryMeshWithClosedAdjacency) {
    SKIP_WITHOUT_SHARED_FILES();
    ID3DXBuffer *adjacency = nullptr, *materials = nullptr, *instances = nullptr;
    DWORD count = 0;
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXLoadMeshFromXA(SharedFile("test_cube_binary.x").c_str(), D3DXMESH_SYSTEMMEM, device_, &adjacency,
                                 &materials, &instances, &count, &mesh),
              S_OK);
    EXPECT_EQ(mesh->GetNumFaces(), 12u);
    // Each of the six sides has its own normal, so corners are not shared between sides: 6 * 4 =
    // 24 vertices, and 6 * 2 = 12 triangles.
    EXPECT_EQ(mesh->GetNumVertices(), 24u);
    EXPECT_EQ(mesh->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    IDirect3DVertexBuffer9* vb = nullptr;
    // GetVertexBuffer adds a reference, which must be released below or the device stays held.
    mesh->GetVertexBuffer(&vb);
    D3DVERTEXBUFFER_DESC desc;
    vb->GetDesc(&desc);
    EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
    vb->Release();

    // Split vertices share positions, so every edge of the closed cube has a
    // neighbour, and neighbours point back at each other.
    ASSERT_EQ(adjacency->GetBufferSize(), 12u * 3 * 4);
    const auto* adj = static_cast<const DWORD*>(adjacency->GetBufferPointer());
    for (DWORD f = 0; f < 12; ++f)
        for (int k = 0; k < 3; ++k) {
            const DWORD g = adj[f * 3 + k];
            // A missing neighbour is stored as 0xFFFFFFFF, which fails here. The ASSERT also keeps
            // the lookups on the next line inside the table.
            ASSERT_LT(g, 12u);
            EXPECT_TRUE(adj[g * 3] == f || adj[g * 3 + 1] == f || adj[g * 3 + 2] == f);
        }

    EXPECT_EQ(count, 1u);
    // At least, not exactly, because texture names may follow the records in this buffer.
    ASSERT_GE(materials->GetBufferSize(), sizeof(D3DXMATERIAL));
    EXPECT_EQ(instances->GetBufferSize(), sizeof(D3DXEFFECTINSTANCE));
    // One draw of 12 triangles shows that the whole cube belongs to subset 0.
    mesh->DrawSubset(0);
    ASSERT_EQ(device_->draws.size(), 1u);
    EXPECT_EQ(device_->draws[0].primCount, 12u);
    for (IUnknown* p : {static_cast<IUnknown*>(adjacency), static_cast<IUnknown*>(materials),
                        static_cast<IUnknown*>(instances), static_cast<IUnknown*>(mesh)})
        p->Release();
}

TEST_F(LoadTest, MaterialRecordsCarryTheirTextureNamesInTheSameBuffer) {
    // Two triangles over the same three vertices, wound in opposite directions. The face list 0, 1
    // gives each its own material, and the first material alone names a texture.
    const char* text = R"(xof 0303txt 0032
Mesh { 3; 0;0;0;, 0;1;0;, 1;0;0;; 2; 3;0,1,2;, 3;2,1,0;;
 MeshMaterialList { 2; 2; 0, 1;;
  Material { 1;0;0;1;; 5; 0;0;0;; 0;0;0;; TextureFilename { "red.png"; } }
  Material { 0;0;1;0.25;; 5; 0;0;0;; 0;0;0;; }
 }
})";
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    ID3DXMesh* mesh = nullptr;
    // Adjacency and effect instances are passed as null, so this also covers a caller that leaves
    // those outputs out.
    ASSERT_EQ(D3DXLoadMeshFromXInMemory(text, static_cast<DWORD>(strlen(text)), D3DXMESH_SYSTEMMEM, device_, nullptr,
                                        &materials, nullptr, &count, &mesh),
              S_OK);
    ASSERT_EQ(count, 2u);
    const auto* records = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
    const char* begin = static_cast<const char*>(materials->GetBufferPointer());
    ASSERT_NE(records[0].pTextureFilename, nullptr);
    EXPECT_STREQ(records[0].pTextureFilename, "red.png");
    EXPECT_GE(records[0].pTextureFilename, begin);
    // "red.png" takes 8 bytes with its terminator, so the name plus 8 may equal the end of the
    // buffer but not pass it.
    EXPECT_LT(records[0].pTextureFilename + 8, begin + materials->GetBufferSize() + 1);
    EXPECT_EQ(records[1].pTextureFilename, nullptr);
    EXPECT_FLOAT_EQ(records[1].MatD3D.Diffuse.a, 0.25f);
    DWORD tableSize = 0;
    // A null table asks just for the number of entries: one for each material's face.
    mesh->GetAttributeTable(nullptr, &tableSize);
    EXPECT_EQ(tableSize, 2u);
    // The record and its name live inside this buffer, so it is released after their last use.
    materials->Release();
    mesh->Release();
}

TEST_F(LoadTest, FailuresLeaveNothingBehind) {
    SKIP_WITHOUT_SHARED_FILES();
    // Both outputs start as non-null markers, so the null checks below prove that the loader
    // cleared them.
    ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(1);
    ID3DXBuffer* adjacency = reinterpret_cast<ID3DXBuffer*>(1);
    EXPECT_EQ(
        D3DXLoadMeshFromXA("no/such/file.x", D3DXMESH_SYSTEMMEM, device_, &adjacency, nullptr, nullptr, nullptr, &mesh),
        HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(mesh, nullptr);
    // Here the file opens but its content is bad, which gives a different code from a missing
    // file. TearDown then confirms that the abandoned load kept no hold on the device.
    EXPECT_EQ(D3DXLoadMeshFromXA(SharedFile("malformed_vertex_count.x").c_str(), D3DXMESH_SYSTEMMEM, device_,
                                 &adjacency, nullptr, nullptr, nullptr, &mesh),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(adjacency, nullptr);
}

TEST_F(LoadTest, WindowsPathSeparatorsAreAccepted) {
    SKIP_WITHOUT_SHARED_FILES();
    std::string path = SharedFile("test_cube_text.x");
    // Directory separators change as well as the last one, so the loader has to accept backslashes
    // along the whole path.
    for (char& c : path)
        if (c == '/') c = '\\';
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_SYSTEMMEM, device_, nullptr, nullptr, nullptr, nullptr, &mesh),
              S_OK);
    mesh->Release();
}
