// A device on a fake one-display host and a test window, for the device tests.
#pragma once

#include <d3d9.h>
#include <umbra/host.h>

#include <gtest/gtest.h>

namespace d3d9test {

inline std::vector<umbra::host::Display> OneDisplay() {
    return {umbra::host::Display{"primary", 0, 0, {1024, 768, 60}, {}}};
}

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        backend_.name = "fake";
        backend_.displays = &OneDisplay;
        umbra::host::Override(&backend_);
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        window_ = reinterpret_cast<HWND>(0x1000);
    }
    void TearDown() override {
        if (device_) {
            EXPECT_EQ(device_->Release(), 0u) << "a test leaked a device child";
        }
        EXPECT_EQ(d3d_->Release(), 0u);
        umbra::host::Override(nullptr);
    }

    D3DPRESENT_PARAMETERS Windowed(UINT width = 64, UINT height = 32, bool depth = true) const {
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = width;
        p.BackBufferHeight = height;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = window_;
        p.Windowed = TRUE;
        p.EnableAutoDepthStencil = depth;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
        p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        return p;
    }

    HRESULT Create(D3DPRESENT_PARAMETERS p, D3DDEVTYPE type = D3DDEVTYPE_HAL,
                   DWORD flags = D3DCREATE_HARDWARE_VERTEXPROCESSING) {
        return d3d_->CreateDevice(0, type, window_, flags, &p, &device_);
    }

    void CreateDefault() { ASSERT_EQ(Create(Windowed()), D3D_OK); }

    umbra::host::Backend backend_;
    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    HWND window_ = nullptr;
};

}  // namespace d3d9test
