// What Umbra does not have reports itself absent the documented way, so that
// programs take their fallbacks: desktop composition off, no game
// controllers, no input method; and regions, which are rectangles here.
#include <windows.h>

#include <dwmapi.h>
#include <imm.h>
#include <xinput.h>

#include "headless_host.h"

#include <gtest/gtest.h>

namespace {

// Calls the desktop composition, input method, game controller and region functions and compares
// exact return codes, not just success or failure. The composition test needs the headless host
// and a real window, because a valid window and a null one must give different errors. The
// controller and region tests start no host and create no window. The region test runs one output
// region through a table of combine modes and reads each result back as a bounding box.
TEST(AbsentServices, CompositionIsOffAndItsCallsSaySo) {
    umbra_test::StartHeadlessHost(nullptr);
    HWND window = umbra_test::CreateTestWindow({.className = "AbsentTest"});
    // Starts as TRUE so that the check below proves the call wrote FALSE.
    BOOL enabled = TRUE;
    EXPECT_EQ(DwmIsCompositionEnabled(&enabled), S_OK);
    EXPECT_FALSE(enabled);
    DWORD color = 0;
    BOOL opaque = FALSE;
    EXPECT_EQ(DwmGetColorizationColor(&color, &opaque), DWM_E_COMPOSITIONDISABLED);
    DWM_BLURBEHIND blur{DWM_BB_ENABLE, TRUE, nullptr, FALSE};
    EXPECT_EQ(DwmEnableBlurBehindWindow(window, &blur), DWM_E_COMPOSITIONDISABLED);
    const MARGINS margins{-1, -1, -1, -1};
    EXPECT_EQ(DwmExtendFrameIntoClientArea(window, &margins), DWM_E_COMPOSITIONDISABLED);
    EXPECT_EQ(DwmExtendFrameIntoClientArea(nullptr, &margins), E_INVALIDARG);

    // No input context, so the calls on one fail and the program types as usual.
    EXPECT_EQ(ImmGetContext(window), nullptr);
    COMPOSITIONFORM form{CFS_FORCE_POSITION, {10, 10}, {}};
    EXPECT_FALSE(ImmSetCompositionWindow(nullptr, &form));
    EXPECT_EQ(DefWindowProcA(window, WM_IME_SETCONTEXT, TRUE, ISC_SHOWUIALL), 0);
    DestroyWindow(window);
}

TEST(AbsentServices, NoGameControllerIsConnected) {
    XINPUT_STATE state{};
    XINPUT_CAPABILITIES caps{};
    for (DWORD user = 0; user < XUSER_MAX_COUNT; ++user) {
        EXPECT_EQ(XInputGetState(user, &state), DWORD(ERROR_DEVICE_NOT_CONNECTED));
        EXPECT_EQ(XInputGetCapabilities(user, XINPUT_FLAG_GAMEPAD, &caps), DWORD(ERROR_DEVICE_NOT_CONNECTED));
    }
    // Valid users run from 0 to XUSER_MAX_COUNT - 1, so this index is a bad argument and not an
    // empty slot.
    EXPECT_EQ(XInputGetState(XUSER_MAX_COUNT, &state), DWORD(ERROR_BAD_ARGUMENTS));
    XINPUT_VIBRATION rumble{100, 100};
    EXPECT_EQ(XInputSetState(0, &rumble), DWORD(ERROR_DEVICE_NOT_CONNECTED));
}

TEST(Regions, RectanglesCombineWhileTheResultIsOne) {
    HRGN a = CreateRectRgn(10, 10, 0, 0);  // given the wrong way round
    RECT box;
    EXPECT_EQ(GetRgnBox(a, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 10);
    HRGN b = CreateRectRgn(10, 0, 20, 10), out = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetRgnBox(out, &box), NULLREGION);
    struct Case {
        int mode;
        int expected;
        RECT box;
    };
    // a covers x from 0 to 10 and b from 10 to 20, at the same height. Right edges are exclusive,
    // so the two touch without overlapping: AND is empty and DIFF leaves the whole of a.
    const Case cases[] = {
        {RGN_OR, SIMPLEREGION, {0, 0, 20, 10}},  // side by side: one rectangle
        {RGN_AND, NULLREGION, {0, 0, 0, 0}},
        {RGN_DIFF, SIMPLEREGION, {0, 0, 10, 10}},
        {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.expected) << c.mode;
        GetRgnBox(out, &box);
        if (c.expected == SIMPLEREGION) {
            EXPECT_TRUE(EqualRect(&box, &c.box)) << c.mode;
        }
    }
    HRGN corner = CreateRectRgn(5, 5, 15, 15);
    // The bounding box would be 15 by 15, or 225 pixels, but the union covers only 100 + 100 - 25
    // = 175, so one rectangle cannot hold it.
    EXPECT_EQ(CombineRgn(out, a, corner, RGN_OR), ERROR) << "an L shape is not offered";
    // The left and top edges belong to the region, the right and bottom ones do not.
    EXPECT_TRUE(PtInRegion(corner, 5, 5));
    EXPECT_FALSE(PtInRegion(corner, 15, 15));
    EXPECT_EQ(GetObjectType(corner), DWORD(OBJ_REGION));
    for (HRGN r : {a, b, out, corner}) EXPECT_TRUE(DeleteObject(r));
}

}  // namespace
