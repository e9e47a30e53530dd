// Meshes on the real device of the headless host: a fixture that opens the
// device and checks that nothing holds it at the end, and a maker of small
// meshes from plain arrays.
#pragma once

#include <d3dx9.h>

#include "headless_device.h"
#include "headless_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <vector>

class HeadlessMeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        umbra_test::StartHeadlessHost(nullptr);
        ASSERT_EQ(umbra_test::CreateWindowedDevice("HeadlessMeshTest", 16, 16, &window_), D3D_OK);
        device_ = window_.device;
    }
    void TearDown() override {
        if (device_) {
            EXPECT_EQ(device_->Release(), 0u) << "a mesh or buffer still holds the device";
        }
        if (window_.d3d) window_.d3d->Release();
        DestroyWindow(window_.window);
    }

    // A system-memory mesh of format fvf: the vertices as floats, stride by
    // stride, then 16-bit indices and attributes (0 when not given).
    ID3DXMesh* MakeMesh(DWORD fvf, std::span<const float> vertices, std::span<const uint32_t> indices,
                        std::span<const DWORD> attributes = {}) {
        const DWORD stride = D3DXGetFVFVertexSize(fvf);
        ID3DXMesh* mesh = nullptr;
        EXPECT_EQ(D3DXCreateMeshFVF(DWORD(indices.size() / 3), DWORD(vertices.size_bytes() / stride),
                                    D3DXMESH_SYSTEMMEM, fvf, device_, &mesh),
                  S_OK);
        if (!mesh) return nullptr;
        void* p = nullptr;
        mesh->LockVertexBuffer(0, &p);
        std::memcpy(p, vertices.data(), vertices.size_bytes());
        mesh->UnlockVertexBuffer();
        mesh->LockIndexBuffer(0, &p);
        for (size_t i = 0; i < indices.size(); ++i) static_cast<uint16_t*>(p)[i] = uint16_t(indices[i]);
        mesh->UnlockIndexBuffer();
        if (!attributes.empty()) {
            DWORD* ids = nullptr;
            mesh->LockAttributeBuffer(0, &ids);
            std::copy(attributes.begin(), attributes.end(), ids);
            mesh->UnlockAttributeBuffer();
        }
        return mesh;
    }

    // The vertices of a mesh as floats, for reading back what was written.
    static std::vector<float> VertexFloats(ID3DXMesh* mesh) {
        std::vector<float> out(mesh->GetNumVertices() * mesh->GetNumBytesPerVertex() / 4);
        void* p = nullptr;
        mesh->LockVertexBuffer(D3DLOCK_READONLY, &p);
        std::memcpy(out.data(), p, out.size() * 4);
        mesh->UnlockVertexBuffer();
        return out;
    }

    umbra_test::WindowedDevice window_;
    IDirect3DDevice9* device_ = nullptr;
};
