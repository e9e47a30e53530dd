// Overlapping child windows on the headless host: siblings paint from the
// bottom of the z-order up, and a window that paints again under a later
// sibling does not cover it (an open drop-down list over the boxes below).
#include <windows.h>

#include "headless_script.h"
#include "umbra/win32_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each child fills its client area with the colour its creation parameter names.
LRESULT CALLBACK Solid(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT client;
        GetClientRect(w, &client);
        HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrA(w, GWLP_USERDATA)));
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        EndPaint(w, &ps);
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

HWND Child(HWND parent, int x, int y, int width, int height, COLORREF colour) {
    HWND c =
        CreateWindowExA(0, "Solid", "", WS_CHILD | WS_VISIBLE, x, y, width, height, parent, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(c, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
    InvalidateRect(c, nullptr, TRUE);
    return c;
}

void PaintAll() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageA(&msg);
}

}  // namespace

TEST(PaintOrder, ALaterSiblingStaysOnTopOfTheOneItOverlaps) {
    umbra_test::StartHeadlessScript("paint_order_", "");
    WNDCLASSA wc{};
    wc.lpfnWndProc = Solid;
    wc.lpszClassName = "Solid";
    RegisterClassA(&wc);
    HWND top =
        CreateWindowExA(0, "Solid", "paint", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    SetWindowLongPtrA(top, GWLP_USERDATA, static_cast<LONG_PTR>(RGB(255, 255, 255)));
    HWND below = Child(top, 10, 10, 60, 20, RGB(255, 0, 0));
    HWND list = Child(top, 10, 20, 60, 50, RGB(0, 0, 255));  // created last: on top
    PaintAll();

    HDC dc = GetDC(top);
    EXPECT_EQ(GetPixel(dc, 20, 15), RGB(255, 0, 0)) << "the part of the lower window nothing covers";
    EXPECT_EQ(GetPixel(dc, 20, 25), RGB(0, 0, 255)) << "the first paint of all";

    InvalidateRect(below, nullptr, TRUE);
    PaintAll();
    EXPECT_EQ(GetPixel(dc, 20, 25), RGB(0, 0, 255)) << "the lower window painted again";
    EXPECT_EQ(GetPixel(dc, 20, 15), RGB(255, 0, 0));

    ReleaseDC(top, dc);
    DestroyWindow(list);
    DestroyWindow(top);
}

namespace {

// Shows a green picture the way a Direct3D present does, without BeginPaint,
// then lets the default procedure validate the window.
LRESULT CALLBACK Presenting(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT) {
        RECT client;
        GetClientRect(w, &client);
        std::vector<uint32_t> green(static_cast<size_t>(client.right) * client.bottom, 0x00FF00);
        umbra::win32::PresentToClient(w, green.data(), client.right, client.bottom, client.right * 4, false);
    }
    return DefWindowProcA(w, m, wp, lp);
}

}  // namespace

// A window the desktop uncovers or resizes is erased before its WM_PAINT, as on
// Windows, so that a picture presented in WM_PAINT is what stays on screen.
TEST(PaintOrder, ABackgroundIsErasedBeforeWmPaintNotOverWhatItPresented) {
    umbra_test::StartHeadlessScript("paint_order_", "");
    WNDCLASSA wc{};
    wc.lpfnWndProc = Presenting;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "Presenting";
    RegisterClassA(&wc);
    HWND top = CreateWindowExA(0, "Presenting", "present", WS_POPUP | WS_VISIBLE, 0, 0, 80, 60, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    for (int round = 0; round < 2; ++round) {
        PaintAll();
        HDC dc = GetDC(top);
        EXPECT_EQ(GetPixel(dc, 40, 30), RGB(0, 255, 0)) << (round ? "after a resize" : "when first shown");
        ReleaseDC(top, dc);
        SetWindowPos(top, nullptr, 0, 0, 120, 90, SWP_NOZORDER | SWP_NOMOVE);
    }
    // The application's own InvalidateRect still erases in BeginPaint.
    InvalidateRect(top, nullptr, TRUE);
    PaintAll();
    HDC dc = GetDC(top);
    EXPECT_EQ(GetPixel(dc, 40, 30), RGB(255, 255, 255));
    ReleaseDC(top, dc);
    DestroyWindow(top);
}
