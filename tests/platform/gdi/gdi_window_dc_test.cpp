// Window and screen DCs on the headless host: a window DC draws into the
// window's surface, at the client area for GetDC and at the window's corner
// for GetWindowDC, and never over the menu bar from the client DC.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The host is chosen on first use, so the setting has to be in place first.
const bool kHeadless = setenv("UMBRA_HOST", "headless", 1) == 0;

// A 200 by 120 top-level window that lasts for one scope, with a menu bar if asked. From the
// second window in a process on, the class name is already registered; that failure is ignored and
// the first registration serves.
struct TestWindow {
    HWND window = nullptr;
    TestWindow(bool withMenu) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = "GdiWindowDc";
        RegisterClassA(&wc);
        HMENU menu = nullptr;
        // A menu attached to a window is destroyed along with it, so the destructor has only the
        // window to free.
        if (withMenu) {
            menu = CreateMenu();
            AppendMenuA(menu, MF_STRING, 1, "&File");
        }
        window = CreateWindowExA(0, "GdiWindowDc", "main", WS_OVERLAPPEDWINDOW, 0, 0, 200, 120, nullptr, menu,
                                 wc.hInstance, nullptr);
    }
    ~TestWindow() {
        if (window) DestroyWindow(window);
    }
};

TEST(GdiWindowDc, ClientAndWindowDcsShareTheSurfaceWithTheMenuBarAbove) {
    ASSERT_TRUE(kHeadless);
    TestWindow w(true);
    ASSERT_NE(w.window, nullptr);
    RECT client{}, frame{};
    GetClientRect(w.window, &client);
    GetWindowRect(w.window, &frame);
    // The client rectangle starts at 0, so client.bottom is its height. What is left of the
    // window's height is taken as the menu bar, which holds as long as nothing else surrounds the
    // client area vertically.
    const int menuHeight = (frame.bottom - frame.top) - client.bottom;
    ASSERT_GT(menuHeight, 0);

    HDC dc = GetDC(w.window);
    HDC whole = GetWindowDC(w.window);
    ASSERT_NE(dc, nullptr);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(GetObjectType(dc), (DWORD)OBJ_DC);
    // Sampled before the fill so that the same pixel can be compared afterwards.
    const COLORREF menuPixel = GetPixel(whole, 5, 2);

    // Filling far beyond the client area from the client DC stays in it.
    RECT everything{-50, -50, 1000, 1000};
    EXPECT_TRUE(FillRect(dc, &everything, (HBRUSH)GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(whole, 5, menuHeight + 5), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(whole, 5, 2), menuPixel) << "the menu bar is not client area";
    // The right edge is exclusive, so this is the first column outside the client area.
    EXPECT_EQ(GetPixel(dc, client.right, 0), CLR_INVALID);

    // The same pixel has two addresses: row menuHeight + 9 from the window's corner is row 9 from
    // the client's.
    SetPixel(whole, 7, menuHeight + 9, RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(dc, 7, 9), RGB(10, 20, 30));

    EXPECT_EQ(ReleaseDC(w.window, whole), 1);
    EXPECT_EQ(ReleaseDC(w.window, dc), 1);
    EXPECT_EQ(ReleaseDC(w.window, dc), 0) << "released twice";
}

// Sets no font, text colour or background mode, so the result depends on what a fresh window DC
// starts with.
TEST(GdiWindowDc, LoadingTextIsCentredInTheClientAreaWithTheDefaultFontAndColours) {
    ASSERT_TRUE(kHeadless);
    TestWindow w(false);
    RECT client{};
    GetClientRect(w.window, &client);
    HDC dc = GetDC(w.window);
    FillRect(dc, &client, (HBRUSH)GetStockObject(WHITE_BRUSH));
    EXPECT_GT(DrawTextA(dc, "Loading... Please wait", -1, &client, DT_SINGLELINE | DT_VCENTER | DT_CENTER), 0);
    // Starts inside out, so the ASSERT_LT below fails if no text was drawn at all.
    RECT ink{client.right, client.bottom, -1, -1};
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x)
            if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
                // A COLORREF keeps red in the low byte and blue in the third, so this compares
                // those two channels.
                EXPECT_EQ(GetPixel(dc, x, y) & 0xFF, GetPixel(dc, x, y) >> 16) << "black text: grey levels";
                ink.left = std::min<LONG>(ink.left, x);
                ink.top = std::min<LONG>(ink.top, y);
                ink.right = std::max<LONG>(ink.right, x + 1);
                ink.bottom = std::max<LONG>(ink.bottom, y + 1);
            }
    ASSERT_LT(ink.left, ink.right);
    EXPECT_NEAR((ink.left + ink.right) / 2.0, client.right / 2.0, 2.0);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, client.bottom / 2.0, 3.0);
    ReleaseDC(w.window, dc);
}

TEST(GdiWindowDc, GoneWindowsGiveNoDcAndTheScreenDcDrawsNowhere) {
    ASSERT_TRUE(kHeadless);
    HWND gone;
    // The DC is deliberately kept past its window: the inner block destroys the window before
    // anything is drawn. Drawing must then fail, yet the handle still counts as held and can be
    // released once.
    HDC stale;
    {
        TestWindow w(false);
        gone = w.window;
        stale = GetDC(gone);
    }
    EXPECT_EQ(GetDC(gone), nullptr);
    RECT r{0, 0, 4, 4};
    EXPECT_FALSE(FillRect(stale, &r, (HBRUSH)GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(ReleaseDC(gone, stale), 1);

    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    // Drawing on the screen DC reports success but leaves nothing to read back. The DC still
    // serves for device values and as the model for a memory DC.
    EXPECT_TRUE(FillRect(screen, &r, (HBRUSH)GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetPixel(screen, 0, 0), CLR_INVALID);
    HDC memory = CreateCompatibleDC(screen);
    EXPECT_NE(memory, nullptr);
    DeleteDC(memory);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

}  // namespace
