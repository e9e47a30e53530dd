// What the Direct3D device sees of windows: client size, focus, minimised
// state, fullscreen on a display and desktop mode changes, all driven by the
// headless host as a user would drive a desktop.
#include <windows.h>

#include "headless_script.h"
#include "umbra/host.h"
#include "umbra/win32_bridge.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Plays scripts of desktop events against a window and checks what the bridge reports after a
// counted number of message passes. Start must come first, since it sets up the host and creates
// the window; Pump then lets the script move on, and Info asks the bridge for the window's state.
// Timing is counted in passes, so the waits in a script and the Pump calls of its test have to be
// changed together. The last test uses no window and looks at how a bad script ends the process.
LRESULT CALLBACK Plain(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

struct Bridge : ::testing::Test {
    HWND window = nullptr;
    void Start(const std::string& script, const char* displays = "1024x768@60,1280x1024@75") {
        umbra_test::StartHeadlessScript("bridge_", script, displays);
        window = umbra_test::CreateTestWindow({.className = "Bridge",
                                               .proc = Plain,
                                               .x = 100,
                                               .y = 100,
                                               .width = 500,
                                               .height = 395,
                                               .menu = LoadMenuA(nullptr, MAKEINTRESOURCEA(141))});
        ASSERT_TRUE(window);
    }
    // One pass empties the queue and ends when PeekMessageA finds nothing, so the number of passes
    // does not depend on how many messages arrive.
    void Pump(int passes) {
        MSG m;
        for (int i = 0; i < passes; ++i)
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
    umbra::win32::WindowInfo Info() {
        umbra::win32::WindowInfo info;
        EXPECT_TRUE(umbra::win32::QueryWindow(window, &info));
        return info;
    }
};

TEST_F(Bridge, ReportsClientSizeFocusAndMinimisedState) {
    // Each check falls in the middle of the wait after a step.
    Start("wait 5\nfocus lost\nwait 10\nfocus back\nwait 10\nminimize\nwait 10\nrestore\nwait 50\n");
    // Counting one wait unit per pass, the steps fall near passes 5, 15, 25 and 35, while the
    // checks come after 1, 11, 21, 31 and 41.
    Pump(1);
    auto info = Info();
    EXPECT_TRUE(info.exists && info.topLevel && info.visible && info.focused);
    EXPECT_EQ(info.clientWidth, 500);
    // The window is 395 high and the menu bar takes 20 of that; the width stays 500 because no
    // frame is subtracted.
    EXPECT_EQ(info.clientHeight, 375);
    Pump(10);
    EXPECT_FALSE(Info().focused);
    Pump(10);
    EXPECT_TRUE(Info().focused);
    Pump(10);
    EXPECT_TRUE(Info().minimized);
    Pump(10);
    EXPECT_FALSE(Info().minimized);
    umbra::win32::WindowInfo none;
    EXPECT_FALSE(umbra::win32::QueryWindow(reinterpret_cast<HWND>(0x7), &none));
    EXPECT_FALSE(none.exists);
}

TEST_F(Bridge, FullscreenTakesTheDisplayAndGivesThePlaceBack) {
    Start("wait 50\n");
    RECT before;
    GetWindowRect(window, &before);
    // No messages are pumped in this test, so the new place and size must hold as soon as the call
    // returns.
    ASSERT_TRUE(umbra::win32::SetWindowFullscreen(window, true, 1, 800, 600, 75));
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, 1024);  // the second display sits right of the first
    EXPECT_EQ(r.right - r.left, 800);
    EXPECT_EQ(r.bottom - r.top, 600);
    auto info = Info();
    EXPECT_TRUE(info.fullscreen);
    EXPECT_EQ(info.display, 1);
    // Refused while the window is already fullscreen; the place saved by the first call must
    // survive this, as the comparison with before shows.
    EXPECT_FALSE(umbra::win32::SetWindowFullscreen(window, true, 5, 800, 600, 60));  // no such display
    ASSERT_TRUE(umbra::win32::SetWindowFullscreen(window, false, 0, 0, 0, 0));
    GetWindowRect(window, &r);
    EXPECT_TRUE(EqualRect(&r, &before));
    EXPECT_FALSE(Info().fullscreen);
}

TEST_F(Bridge, DesktopModeChangesAreCountedAndAnnounced) {
    Start("wait 1\ndisplay 800 600 75\nwait 50\n", "1024x768@60");
    // Compared as a difference, because the count may already be above zero from earlier changes
    // in the same process.
    uint64_t before = umbra::win32::DisplayChangeCount();
    Pump(4);
    EXPECT_EQ(umbra::win32::DisplayChangeCount(), before + 1);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(umbra::host::Current().displays()[0].desktop.refreshRate, 75);
}

TEST(Script, AnUnreadableLineStopsTheProgramWithItsNumber) {
    std::string path = ::testing::TempDir() + "/bad.script";
    std::ofstream(path) << "wait 1\n# fine\nkey down VK_NOTHING\n";
    setenv("UMBRA_HOST", "headless", 1);
    setenv("UMBRA_SCRIPT", path.c_str(), 1);
    EXPECT_EXIT(
        {
            umbra::host::Override(nullptr);
            umbra::host::Current();
        },
        ::testing::ExitedWithCode(2), "line 3");
}

}  // namespace
