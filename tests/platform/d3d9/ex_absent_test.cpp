// What programs written for newer Direct3D 9 runtimes meet: Direct3D 9Ex
// refused the documented way (also when looked up by name), the 9Ex codes,
// and a Present after the window has gone, which is no error.
#include <windows.h>

#include <d3d9.h>

#include "headless_device.h"

#include <gtest/gtest.h>

namespace {

TEST(Direct3D9Ex, IsRefusedAsNotAvailableAlsoWhenLookedUpByName) {
    // A non-null start value shows that the refusal writes null.
    IDirect3D9Ex* ex = reinterpret_cast<IDirect3D9Ex*>(0x1);
    EXPECT_EQ(Direct3DCreate9Ex(D3D_SDK_VERSION, &ex), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(ex, nullptr);
    using Create = HRESULT(WINAPI*)(UINT, IDirect3D9Ex**);
    // The step through void (*)() is the usual way to change a function pointer's type without a
    // compiler warning.
    auto create = reinterpret_cast<Create>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("d3d9.dll"), "Direct3DCreate9Ex")));
    // The name must be found even though the call is refused: a program learns of the refusal from
    // the code, not from a missing export.
    ASSERT_TRUE(create);
    ex = reinterpret_cast<IDirect3D9Ex*>(0x1);
    EXPECT_EQ(create(D3D_SDK_VERSION, &ex), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(ex, nullptr);
    using Create9 = IDirect3D9*(WINAPI*)(UINT);
    // Module names are matched without regard to case, so the upper-case spelling must find the
    // same library.
    auto create9 = reinterpret_cast<Create9>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("D3D9.DLL"), "Direct3DCreate9")));
    ASSERT_TRUE(create9);
    IDirect3D9* d3d = create9(D3D_SDK_VERSION);
    ASSERT_TRUE(d3d);
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST(Direct3D9Ex, TheCodesHaveTheirDocumentedValues) {
    // Error codes have the top bit set, while the two S_ codes below carry the same 0x876 facility
    // without it.
    EXPECT_EQ(uint32_t(D3DERR_DEVICEREMOVED), 0x88760870u);
    EXPECT_EQ(uint32_t(D3DERR_DEVICEHUNG), 0x88760874u);
    EXPECT_EQ(uint32_t(S_PRESENT_MODE_CHANGED), 0x08760877u);
    EXPECT_EQ(uint32_t(S_PRESENT_OCCLUDED), 0x08760878u);
    EXPECT_TRUE(SUCCEEDED(S_PRESENT_OCCLUDED)) << "a success code";
    // Six members of four bytes each.
    EXPECT_EQ(sizeof(D3DDISPLAYMODEEX), 24u);
}

TEST(Present, IntoAWindowThatHasGoneSucceedsWithNothingShown) {
    umbra_test::StartHeadlessHost(nullptr);
    umbra_test::WindowedDevice d;
    ASSERT_EQ(umbra_test::CreateWindowedDevice("GoneWindow", 64, 48, &d), D3D_OK);
    // A Present while the window still exists shows that the device works, so the later result can
    // only concern the window's absence.
    ASSERT_EQ(d.device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    DestroyWindow(d.window);
    EXPECT_EQ(d.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    EXPECT_EQ(d.device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK)
        << "a program's last frame after its window closed";
    // Both counts reach 0, so presenting without a window left no reference behind.
    EXPECT_EQ(d.device->Release(), 0u);
    EXPECT_EQ(d.d3d->Release(), 0u);
}

}  // namespace
