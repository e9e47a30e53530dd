// A window on the headless host (one 1024x768 display at 60 Hz) and a device
// for it, for the device tests.
#pragma once

#include "headless_device.h"
#include "headless_host.h"

#include <gtest/gtest.h>

namespace d3d9test {

// A shown top-level window of 200 x 150 pixels.
inline HWND MakeTestWindow() {
    HWND window = umbra_test::CreateTestWindow({.className = "D3D9Test", .style = WS_OVERLAPPEDWINDOW});
    if (window) ShowWindow(window, SW_SHOW);
    return window;
}

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        umbra_test::StartHeadlessHost(nullptr, "1024x768@60");
        window_ = MakeTestWindow();
        ASSERT_NE(window_, nullptr);
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
    }
    void TearDown() override {
        if (device_) {
            EXPECT_EQ(device_->Release(), 0u) << "a test leaked a device child";
        }
        if (d3d_) {
            EXPECT_EQ(d3d_->Release(), 0u);
        }
        if (window_) DestroyWindow(window_);
    }

    D3DPRESENT_PARAMETERS Windowed(UINT width = 64, UINT height = 32, bool depth = true) const {
        D3DPRESENT_PARAMETERS p = umbra_test::WindowedParameters(window_, width, height);
        p.EnableAutoDepthStencil = depth;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
        p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        return p;
    }

    HRESULT Create(D3DPRESENT_PARAMETERS p, D3DDEVTYPE type = D3DDEVTYPE_HAL,
                   DWORD flags = D3DCREATE_HARDWARE_VERTEXPROCESSING) {
        return d3d_->CreateDevice(0, type, window_, flags, &p, &device_);
    }

    void CreateDefault() { ASSERT_EQ(Create(Windowed()), D3D_OK); }

    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    HWND window_ = nullptr;
};

}  // namespace d3d9test
