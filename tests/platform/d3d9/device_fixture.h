// A window on the headless host (one 1024x768 display at 60 Hz) and a device
// for it, for the device tests.
#pragma once

#include "headless_device.h"
#include "headless_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace d3d9test {

// A shown top-level window of 200 x 150 pixels.
inline HWND MakeTestWindow() {
    // The result is null when the window could not be created, and the caller has to test for
    // that.
    HWND window = umbra_test::CreateTestWindow({.className = "D3D9Test", .style = WS_OVERLAPPEDWINDOW});
    if (window) ShowWindow(window, SW_SHOW);
    return window;
}

// The back buffer's pixels as 0x00RRGGBB, row by row (it must be lockable).
inline std::vector<uint32_t> ReadBackBuffer(IDirect3DDevice9* device) {
    IDirect3DSurface9* back = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    std::vector<uint32_t> pixels(size_t(desc.Width) * desc.Height);
    D3DLOCKED_RECT locked{};
    // If the lock fails, the vector keeps its zeros and the caller sees a black image instead of
    // an error.
    if (back->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
        // Rows are copied one at a time because Pitch may be larger than Width * 4, while the
        // vector has no padding.
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(&pixels[size_t(y) * desc.Width], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                        desc.Width * 4);
        back->UnlockRect();
    }
    // GetBackBuffer added a reference; keeping it would fail the device's count in TearDown.
    back->Release();
    for (auto& p : pixels) p &= 0xFFFFFF;
    return pixels;
}

// SetUp stops short of the device: a test makes it with Create or CreateDefault and so chooses its
// parameters. Surfaces and other children a test obtains must be released before it ends.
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
        // Teardown runs in reverse order of creation, as the device refers to both the Direct3D
        // object and the window. Each step tests for null because SetUp may have stopped early or
        // the test may have made no device.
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
        // ReadBackBuffer depends on this flag, since a back buffer cannot be locked without it.
        p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        return p;
    }

    // The parameters are taken by value because CreateDevice may write to them, for example to
    // fill in a size of 0; the caller's copy stays as it was.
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
