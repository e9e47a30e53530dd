// Meshes on the real device, headless: a system-memory mesh cloned into the
// default pool draws exactly the faces of the subset asked for.
#include <d3dx9.h>

#include "headless_device.h"
#include "headless_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// The host is chosen on first use, so the setting has to be in place first.
const bool kHeadless = setenv("UMBRA_HOST", "headless", 1) == 0;

constexpr UINT kWidth = 64, kHeight = 32;

struct Vertex {
    float x, y, z;
    DWORD colour;
};

}  // namespace

TEST(DeviceMesh, DrawSubsetDrawsOnlyItsAttributeFromTheClone) {
    ASSERT_TRUE(kHeadless);
    umbra_test::WindowedDevice w;
    ASSERT_EQ(umbra_test::CreateWindowedDevice("DeviceMeshTest", kWidth, kHeight, &w), D3D_OK);
    IDirect3DDevice9* device = w.device;

    // Two quads in clip space: the left half red (attribute 0), the right half
    // green (attribute 1), attributes interleaved so that drawing needs the table.
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(4, 8, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_DIFFUSE, device, &mesh), S_OK);
    Vertex* v = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v)), S_OK);
    const DWORD red = 0xFFFF0000, green = 0xFF00FF00;
    const Vertex vertices[8] = {{-1, -1, 0.5f, red},  {-1, 1, 0.5f, red},  {0, 1, 0.5f, red},   {0, -1, 0.5f, red},
                                {0, -1, 0.5f, green}, {0, 1, 0.5f, green}, {1, 1, 0.5f, green}, {1, -1, 0.5f, green}};
    std::copy(vertices, vertices + 8, v);
    mesh->UnlockVertexBuffer();
    WORD* ib = nullptr;
    ASSERT_EQ(mesh->LockIndexBuffer(0, reinterpret_cast<void**>(&ib)), S_OK);
    const WORD indices[12] = {0, 1, 2, 4, 5, 6, 0, 2, 3, 4, 6, 7};
    std::copy(indices, indices + 12, ib);
    mesh->UnlockIndexBuffer();
    DWORD* attributes = nullptr;
    mesh->LockAttributeBuffer(0, &attributes);
    const DWORD ids[4] = {0, 1, 0, 1};
    std::copy(ids, ids + 4, attributes);
    mesh->UnlockAttributeBuffer();
    DWORD adjacency[12];
    ASSERT_EQ(mesh->GenerateAdjacency(0, adjacency), S_OK);
    ASSERT_EQ(mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE, adjacency,
                                    nullptr, nullptr, nullptr),
              S_OK);

    ID3DXMesh* drawn = nullptr;
    ASSERT_EQ(mesh->CloneMeshFVF(0, mesh->GetFVF(), device, &drawn), S_OK);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(drawn->DrawSubset(1), S_OK);
    EXPECT_EQ(device->EndScene(), D3D_OK);

    const std::vector<uint32_t> picture = umbra_test::ReadRenderTarget(device, kWidth, kHeight);
    ASSERT_EQ(picture.size(), size_t(kWidth) * kHeight);
    for (UINT y = 0; y < kHeight; ++y)
        for (UINT x = 0; x < kWidth; ++x)
            ASSERT_EQ(picture[y * kWidth + x] & 0xFFFFFF, x < kWidth / 2 ? 0x0000FFu : 0x00FF00u) << x << "," << y;
    drawn->Release();
    mesh->Release();
    EXPECT_EQ(device->Release(), 0u) << "the meshes leave no device object behind";
    w.d3d->Release();
    DestroyWindow(w.window);
}
