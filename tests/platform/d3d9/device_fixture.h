// A window on the headless host (one 1024x768 display at 60 Hz) and a device
// for it, for the device tests.
#pragma once

#include <d3d9.h>
#include <umbra/host.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace d3d9test {

inline LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// A shown top-level window of 200 x 150 pixels.
inline HWND MakeTestWindow() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = TestWindowProc;
    windowClass.lpszClassName = "D3D9Test";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "D3D9Test", "main", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, nullptr, nullptr,
                                  nullptr, nullptr);
    if (window) ShowWindow(window, SW_SHOW);
    return window;
}

// Starts the headless host afresh with the given settings (null: unset).
inline void UseHeadlessHost(const char* display, const char* script) {
    setenv("UMBRA_HOST", "headless", 1);
    if (display) setenv("UMBRA_DISPLAY", display, 1); else unsetenv("UMBRA_DISPLAY");
    if (script) setenv("UMBRA_SCRIPT", script, 1); else unsetenv("UMBRA_SCRIPT");
    umbra::host::Override(nullptr);
}

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseHeadlessHost("1024x768@60", nullptr);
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

    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    HWND window_ = nullptr;
};

}  // namespace d3d9test
