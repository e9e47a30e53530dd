// Windows, the message queue and menus on the headless host, driven by a
// script the way the program is: a window with menu 141 and accelerators 113
// in a loop like the application's, recording what reaches its procedure.
#include <windows.h>

#include "address_limit.h"
#include "headless_script.h"
#include "program_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> log;
std::vector<UINT> commands;

LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
    case WM_COMMAND: commands.push_back(LOWORD(wp)); break;
    case WM_SIZE:
        log.push_back("size " + std::to_string(wp) + " " + std::to_string(LOWORD(lp)) + "x" +
                      std::to_string(HIWORD(lp)));
        break;
    case WM_ENTERSIZEMOVE: log.push_back("enter"); break;
    case WM_EXITSIZEMOVE: log.push_back("exit"); break;
    case WM_ENTERMENULOOP: log.push_back("menu"); break;
    case WM_EXITMENULOOP: log.push_back("endmenu"); break;
    case WM_NCHITTEST: log.push_back("hit"); break;
    case WM_SETCURSOR: log.push_back("cursor " + std::to_string(LOWORD(lp)) + " " + std::to_string(HIWORD(lp))); break;
    case WM_LBUTTONDOWN:
        log.push_back("down " + std::to_string(GET_X_LPARAM(lp)) + "," + std::to_string(GET_Y_LPARAM(lp)));
        break;
    case WM_CLOSE:
        DestroyWindow(w);
        PostQuitMessage(7);
        return 0;
    default: break;
    }
    return DefWindowProcA(w, m, wp, lp);
}

struct Headless : ::testing::Test {
    void Script(const std::string& text) {
        setenv("UMBRA_CLOCK", "virtual:10", 1);
        umbra_test::StartHeadlessScript("window_test_", text);
        log.clear();
        commands.clear();
    }
    HWND Create() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = "Test Window";
        RegisterClassA(&wc);
        return umbra_test::CreateProgramWindow("Test Window");
    }
    // The application's loop: accelerators first, then translate and dispatch.
    int Run(HWND window) { return umbra_test::RunProgramLoop(window); }
};

TEST_F(Headless, ClientAreaIsTheRequestedSizeBelowTheMenuBar) {
    Script("close\n");
    HWND w = Create();
    ASSERT_TRUE(w);
    RECT client, window;
    GetClientRect(w, &client);
    GetWindowRect(w, &window);
    EXPECT_EQ(client.right, 500);
    EXPECT_EQ(client.bottom, 375);
    EXPECT_EQ(window.bottom - window.top, 375 + GetSystemMetrics(SM_CYMENU));
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    EXPECT_EQ(origin.y, window.top + GetSystemMetrics(SM_CYMENU));
    EXPECT_EQ(Run(w), 7);
}

TEST_F(Headless, MenuCommandsAndAcceleratorsReachTheWindowAsWmCommand) {
    Script(
        "key VK_F2\n"
        "key VK_MENU\nkey VK_DOWN\nkey VK_DOWN\nkey VK_RETURN\n"  // Alt, open File, down to Exit, choose
        "key VK_MENU\nkey VK_DOWN\nkey VK_RETURN\n"               // Alt, open File, Config display
        "key down VK_MENU\nkey VK_RETURN\nkey up VK_MENU\n"       // Alt+Enter
        "key VK_ESCAPE\n"
        "key down VK_MENU\nkey X\nkey up VK_MENU\n"         // Alt+X
        "key down VK_MENU\nkey F\nkey up VK_MENU\nkey x\n"  // Alt+F, then the mnemonic of Exit
        "key VK_F10\nkey VK_RETURN\nkey VK_RETURN\n"        // F10, open File, Config display
        "key VK_MENU\nkey VK_ESCAPE\nkey VK_F2\n"           // Esc leaves the bar; F2 works again
        "wait 1\n");
    HWND w = Create();
    commands.clear();
    // Keep the window alive through the script; close only when it runs out.
    HACCEL accel = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(113));
    ASSERT_TRUE(accel);
    MSG msg{};
    int closes = 0;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        if (msg.message == WM_SYSCOMMAND && msg.wParam == SC_CLOSE) {
            ++closes;
            DestroyWindow(w);
            PostQuitMessage(0);
            continue;
        }
        if (TranslateAcceleratorA(w, accel, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(commands, (std::vector<UINT>{40002, 40006, 40002, 40003, 40006, 40006, 40006, 40002, 40002}));
    EXPECT_EQ(std::count(log.begin(), log.end(), "menu"), 5);
    EXPECT_EQ(std::count(log.begin(), log.end(), "endmenu"), 5);
}

TEST_F(Headless, SizesArriveAsWindowsSendsThem) {
    Script(
        "resize 600 420\nresize 640 440\nwait 1\nminimize\nrestore\nmaximize\nrestore\nresize 50 50\n"
        "maximize\nminimize\nmaximize\nclose\n");
    HWND w = Create();
    log.clear();
    EXPECT_EQ(Run(w), 7);
    std::vector<std::string> expected{"enter", "size 0 600x400", "size 0 640x420", "exit", "size 1 0x0",
                                      "size 0 640x420", "size 2 1024x748", "size 0 640x420",
                                      // The smallest track size holds the width at 136.
                                      "enter", "size 0 136x30", "exit",
                                      // Maximised, minimised, maximised again at the same size.
                                      "size 2 1024x748", "size 1 0x0", "size 2 1024x748"};
    EXPECT_EQ(log, expected);
}

TEST_F(Headless, WindowsAreNeverLargerThanADisplayCanBe) {
    Script("resize 100000 200\nwait 1\nclose\n");
    HWND w = Create();
    log.clear();
    EXPECT_EQ(Run(w), 7);
    EXPECT_NE(std::find(log.begin(), log.end(), "size 0 16384x180"), log.end()) << "the user's resize";

    Script("");
    w = Create();
    RECT r;
    EXPECT_TRUE(SetWindowPos(w, nullptr, 0, 0, 100000, 300, SWP_NOZORDER));
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, 16384);
    EXPECT_TRUE(SetWindowPos(w, nullptr, 10, 10, 200, -5, SWP_NOZORDER));
    GetWindowRect(w, &r);
    EXPECT_EQ(r.bottom - r.top, 0);
    // Far edges that would pass the range of LONG stop at it.
    EXPECT_TRUE(SetWindowPos(w, nullptr, INT_MAX - 10, 0, 300, 300, SWP_NOZORDER));
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, INT_MAX - 10);
    EXPECT_EQ(r.right, INT_MAX);
    DestroyWindow(w);
    HWND wide = CreateWindowExA(0, "Test Window", "wide", WS_OVERLAPPEDWINDOW, 0, 0, 100000, 50, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_TRUE(wide);
    GetWindowRect(wide, &r);
    EXPECT_EQ(r.right - r.left, 16384);
    DestroyWindow(wide);
}

#if !defined(__SANITIZE_ADDRESS__)
TEST_F(Headless, WindowPixelsThatCannotBeHadFailTheCallAndLeaveTheWindow) {
    Script("");
    HWND w = Create();
    RECT before;
    GetWindowRect(w, &before);
    EXPECT_EXIT(
        {
            // Room for the program as it is, and not for a gigabyte of pixels.
            if (!umbra_test::LimitAddressSpace(rlim_t(256) << 20)) std::exit(3);
            SetLastError(0);
            const BOOL placed = SetWindowPos(w, nullptr, 0, 0, 16384, 16384, SWP_NOZORDER | SWP_NOMOVE);
            RECT after;
            GetWindowRect(w, &after);
            std::exit(!placed && GetLastError() == ERROR_NOT_ENOUGH_MEMORY && EqualRect(&before, &after) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    DestroyWindow(w);
}
#endif

TEST_F(Headless, AFixedFrameTakesNoResizeOrMaximiseFromTheUser) {
    Script("resize 600 420\nmaximize\nclose\n");
    HWND w = Create();
    SetWindowLongA(w, GWL_STYLE, static_cast<LONG>(WS_CAPTION | WS_SYSMENU | WS_VISIBLE));  // a dialog's frame
    log.clear();
    EXPECT_EQ(Run(w), 7);
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& e) { return e.rfind("size", 0) == 0; }))
        << log.size();
}

TEST_F(Headless, MouseAsksHitTestAndCursorFirstAndOpensTheMenuOnTheBar) {
    // A click in the client area, then on "File" above it and on "Exit" in
    // the drop-down (client coordinates: the bar lies above y = 0).
    Script(
        "mouse down left 30 40\nmouse up left 30 40\n"
        "mouse down left 10 -10\nmouse up left 10 -10\nmouse down left 20 40\nmouse up left 20 40\nwait 1\n");
    HWND w = Create();
    RECT r;
    GetWindowRect(w, &r);
    log.clear();
    EXPECT_EQ(Run(w), 7);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "hit");
    EXPECT_EQ(log[1], "cursor 1 513");  // HTCLIENT, WM_LBUTTONDOWN
    EXPECT_EQ(log[2], "down 30,40");
    EXPECT_NE(std::find(log.begin(), log.end(), "cursor 5 513"), log.end());  // HTMENU
    EXPECT_EQ(commands, (std::vector<UINT>{40006}));
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, r.left + 20);  // the pointer followed the script
}

TEST_F(Headless, ABarItemWithoutDropDownIsACommandOfItsOwn) {
    Script(
        "key down VK_MENU\nkey G\nkey up VK_MENU\n"               // its mnemonic
        "mouse down left 5 -10\nmouse up left 5 -10\n"            // a click on it
        "key VK_F10\nkey VK_RIGHT\nkey VK_LEFT\nkey VK_RETURN\n"  // F10, to "More" and back, Enter
        "wait 1\n");
    HWND w = Create();
    HMENU bar = CreateMenu(), popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 40006, "E&xit");
    AppendMenuA(bar, MF_STRING, 7, "&Go");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "&More");
    HMENU old = GetMenu(w);
    ASSERT_TRUE(SetMenu(w, bar));
    DestroyMenu(old);
    commands.clear();
    EXPECT_EQ(Run(w), 7);
    EXPECT_EQ(commands, (std::vector<UINT>{7, 7, 7}));
}

}  // namespace
