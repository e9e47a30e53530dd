// The attribute table after the attribute buffer is written: drawing and the
// table follow the buffer, on the real device.
#include "headless_mesh.h"

#include <cstring>

namespace {

// A quad over the whole viewport (identity transforms): face 0 the upper-left
// half, face 1 the lower-right half, both of material 0.
constexpr char kQuad[] = R"(xof 0303txt 0032
Mesh {
  4;
  -1.0; -1.0; 0.5;, -1.0; 1.0; 0.5;, 1.0; 1.0; 0.5;, 1.0; -1.0; 0.5;;
  2;
  3; 0, 1, 2;, 3; 0, 2, 3;;
}
)";

constexpr D3DCOLOR kClear = 0xFF0000FF;

}  // namespace

class AttributeTableTest : public HeadlessMeshTest {
protected:
    ID3DXMesh* LoadQuad() {
        ID3DXMesh* mesh = nullptr;
        EXPECT_EQ(D3DXLoadMeshFromXInMemory(kQuad, sizeof kQuad - 1, D3DXMESH_SYSTEMMEM, device_, nullptr, nullptr,
                                            nullptr, nullptr, &mesh),
                  S_OK);
        return mesh;
    }

    // Which halves one subset covers: {upper-left, lower-right}.
    std::pair<bool, bool> DrawnHalves(ID3DXMesh* mesh, DWORD subset) {
        device_->SetRenderState(D3DRS_LIGHTING, FALSE);
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1.0f, 0);
        device_->BeginScene();
        EXPECT_EQ(mesh->DrawSubset(subset), S_OK);
        device_->EndScene();
        const std::vector<uint32_t> picture = umbra_test::ReadRenderTarget(device_, 16, 16);
        if (picture.size() != 256) return {false, false};
        return {picture[1 * 16 + 2] != kClear, picture[14 * 16 + 13] != kClear};
    }

    static std::vector<D3DXATTRIBUTERANGE> Table(ID3DXMesh* mesh) {
        DWORD size = 0;
        mesh->GetAttributeTable(nullptr, &size);
        std::vector<D3DXATTRIBUTERANGE> table(size);
        mesh->GetAttributeTable(table.data(), &size);
        return table;
    }

    static void SetAttributes(ID3DXMesh* mesh, DWORD face0, DWORD face1) {
        DWORD* ids = nullptr;
        ASSERT_EQ(mesh->LockAttributeBuffer(0, &ids), S_OK);
        ids[0] = face0;
        ids[1] = face1;
        ASSERT_EQ(mesh->UnlockAttributeBuffer(), S_OK);
    }
};

TEST_F(AttributeTableTest, WritingTheAttributeBufferMovesFacesToTheirNewSubsets) {
    ID3DXMesh* mesh = LoadQuad();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(Table(mesh).size(), 1u);
    SetAttributes(mesh, 0, 1);

    const std::vector<D3DXATTRIBUTERANGE> table = Table(mesh);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1].AttribId, 1u);
    EXPECT_EQ(table[1].FaceStart, 1u);
    EXPECT_EQ(table[1].FaceCount, 1u);
    EXPECT_EQ(DrawnHalves(mesh, 1), std::make_pair(false, true));
    EXPECT_EQ(DrawnHalves(mesh, 0), std::make_pair(true, false));

    // Ids that come back in a second run leave no table; drawing still follows the buffer.
    SetAttributes(mesh, 1, 1);
    EXPECT_EQ(DrawnHalves(mesh, 1), std::make_pair(true, true));
    EXPECT_EQ(DrawnHalves(mesh, 0), std::make_pair(false, false));

    // Sorting by attribute builds the table again.
    SetAttributes(mesh, 1, 0);
    std::vector<DWORD> adjacency(6);
    ASSERT_EQ(mesh->GenerateAdjacency(0, adjacency.data()), S_OK);
    ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_ATTRSORT, adjacency.data(), nullptr, nullptr, nullptr), S_OK);
    ASSERT_EQ(Table(mesh).size(), 2u);
    EXPECT_EQ(DrawnHalves(mesh, 1), std::make_pair(true, false));
    mesh->Release();
}

TEST_F(AttributeTableTest, ReadingTheBufferOrHavingNoTableChangesNothing) {
    ID3DXMesh* mesh = LoadQuad();
    ASSERT_NE(mesh, nullptr);
    // A table set by hand survives a read-only lock.
    const D3DXATTRIBUTERANGE custom[] = {{5, 1, 1, 0, 4}};
    ASSERT_EQ(mesh->SetAttributeTable(custom, 1), S_OK);
    DWORD* ids = nullptr;
    ASSERT_EQ(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &ids), S_OK);
    ASSERT_EQ(mesh->UnlockAttributeBuffer(), S_OK);
    const std::vector<D3DXATTRIBUTERANGE> table = Table(mesh);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].AttribId, 5u);
    EXPECT_EQ(DrawnHalves(mesh, 5), std::make_pair(false, true));
    mesh->Release();

    // A mesh made by hand has no table until it is sorted, whatever its buffer holds.
    const float corners[] = {-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f, 1, -1, 0.5f};
    const uint32_t faces[] = {0, 1, 2, 0, 2, 3};
    ID3DXMesh* made = MakeMesh(D3DFVF_XYZ, corners, faces);
    SetAttributes(made, 0, 1);
    EXPECT_EQ(Table(made).size(), 0u);
    EXPECT_EQ(DrawnHalves(made, 1), std::make_pair(false, true));
    made->Release();
}
