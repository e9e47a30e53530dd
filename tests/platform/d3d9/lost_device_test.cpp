// The lost-device rules on the headless host, driven by its script: a
// fullscreen device whose window loses the focus is lost until the focus is
// back, then waits for a Reset; a changed desktop mode makes a windowed
// device wait for a Reset too.
#include "device_fixture.h"

#include <cstdio>
#include <string>

namespace {

// Runs idle passes of a message loop (the script advances by them) until the
// device's cooperative level becomes `level`; false if it never does.
bool PumpUntil(IDirect3DDevice9* device, HRESULT level) {
    for (int pass = 0; pass < 20; ++pass) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (device->TestCooperativeLevel() == level) return true;
    }
    return false;
}

D3DPRESENT_PARAMETERS Parameters(HWND window, bool windowed) {
    D3DPRESENT_PARAMETERS p = umbra_test::WindowedParameters(window, windowed ? 0 : 640, windowed ? 0 : 480);
    p.Windowed = windowed;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    return p;
}

TEST(LostDeviceTest, FocusLossLosesAFullscreenDeviceAndAModeChangeAWindowedOne) {
    std::string script = std::string(UMBRA_BINARY_DIR) + "/d3d9_lost_device_script.txt";
    FILE* file = std::fopen(script.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("wait 2\nfocus lost\nwait 2\nfocus back\nwait 2\ndisplay 800 600 60\nwait 50\n", file);
    std::fclose(file);
    umbra_test::StartHeadlessHost(script.c_str(), "1024x768@60");
    HWND window = d3d9test::MakeTestWindow();
    ASSERT_NE(window, nullptr);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS p = Parameters(window, false);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    D3DDISPLAYMODE mode{};
    device->GetDisplayMode(0, &mode);
    EXPECT_EQ(mode.Width, 640u) << "the fullscreen mode";

    ASSERT_TRUE(PumpUntil(device, D3DERR_DEVICELOST)) << "the script takes the focus away";
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Reset(&p), D3DERR_DEVICELOST) << "no reset while the focus is away";

    ASSERT_TRUE(PumpUntil(device, D3DERR_DEVICENOTRESET)) << "and gives it back";
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    D3DPRESENT_PARAMETERS windowed = Parameters(window, true);
    ASSERT_EQ(device->Reset(&windowed), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_TRUE(PumpUntil(device, D3DERR_DEVICENOTRESET)) << "the desktop changes to 800 x 600";
    device->GetDisplayMode(0, &mode);
    EXPECT_EQ(mode.Width, 800u);
    ASSERT_EQ(device->Reset(&windowed), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);

    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(d3d->Release(), 0u);
    DestroyWindow(window);
}

}  // namespace
