// The message queue: posted order, WM_QUIT after posted messages, WM_PAINT
// last and only while a window waits for it, re-entrant SendMessageA, key
// messages turned into characters, and a message box dismissed by the close
// button on its own modal loop.
#include <windows.h>

#include "headless_script.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// The window procedure and Drain both append here, so the order of the entries is the order in
// which messages were handled.
std::vector<std::string> seen;

// Turns each message of interest into a line of text. WM_PAINT goes on to the default procedure,
// which validates the window; returning 0 for it would leave the window invalid, and Drain would
// receive paints without end.
LRESULT CALLBACK Recorder(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
    case WM_USER:
        seen.push_back("user " + std::to_string(wp));
        // Re-enter: a message sent from inside a handler runs at once.
        if (wp == 1) SendMessageA(w, WM_USER + 1, 0, 0);
        // The result depends on wParam, so a sender can prove that it got this handler's answer: 1
        // gives 11.
        return 10 + static_cast<LRESULT>(wp);
    case WM_USER + 1: seen.push_back("nested"); return 0;
    case WM_PAINT: seen.push_back("paint"); break;
    case WM_CHAR: seen.push_back("char " + std::to_string(wp)); return 0;
    case WM_SYSCHAR: seen.push_back("syschar " + std::to_string(wp)); return 0;
    // Swallowing the key press doesn't lose its character, because that comes from
    // TranslateMessage in the loop and not from the default procedure.
    case WM_KEYDOWN: seen.push_back("keydown " + std::to_string(wp)); return 0;
    case WM_SYSKEYDOWN: seen.push_back("syskeydown " + std::to_string(wp)); return 0;
    default: break;
    }
    return DefWindowProcA(w, m, wp, lp);
}

struct Queue : ::testing::Test {
    HWND window = nullptr;
    void SetUpHost(const std::string& script) {
        umbra_test::StartHeadlessScript("queue_", script);
        window = umbra_test::CreateTestWindow(
            {.className = "Recorder", .proc = Recorder, .title = "r", .width = 200, .height = 100});
        ASSERT_TRUE(window);
        // Creating the window can already run the procedure, so the log is emptied last.
        seen.clear();
    }
    // Dispatches everything waiting, without blocking.
    void Drain() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            // PeekMessageA returns WM_QUIT like another message, where GetMessageA would return
            // zero. It has no window to go to, so it is logged, and the loop goes on to whatever
            // is still waiting.
            if (m.message == WM_QUIT) {
                seen.push_back("quit " + std::to_string(m.wParam));
                continue;
            }
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
};

TEST_F(Queue, PostedInOrderThenQuitThenPaint) {
    SetUpHost("wait 100\n");
    Drain();  // the first paint of the new window
    seen.clear();
    // The window is invalidated before anything is posted, yet its paint must come last. The quit
    // is requested between the two posts and must still come after the second.
    InvalidateRect(window, nullptr, TRUE);
    PostMessageA(window, WM_USER, 2, 0);
    PostQuitMessage(3);
    PostMessageA(window, WM_USER, 4, 0);
    Drain();
    EXPECT_EQ(seen, (std::vector<std::string>{"user 2", "user 4", "quit 3", "paint"}));
    seen.clear();
    Drain();  // DefWindowProcA validated the window: no second paint
    EXPECT_TRUE(seen.empty());
}

TEST_F(Queue, SendMessageCallsAtOnceAndReenters) {
    SetUpHost("wait 100\n");
    // 11 is 10 plus the wParam of 1. The nested message is handled before this call returns, after
    // the outer handler has logged its own line.
    EXPECT_EQ(SendMessageA(window, WM_USER, 1, 0), 11);
    EXPECT_EQ(seen, (std::vector<std::string>{"user 1", "nested"}));
    EXPECT_EQ(SendMessageA(reinterpret_cast<HWND>(0x5), WM_USER, 1, 0), 0);  // no such window
    EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x5), WM_USER, 1, 0));
    MSG m;
    // The queue is empty: the sent messages never passed through it, and the failed post left
    // nothing behind.
    EXPECT_FALSE(PeekMessageA(&m, window, WM_USER, WM_USER, PM_REMOVE));
}

TEST_F(Queue, PeekFiltersByWindowAndRange) {
    SetUpHost("wait 100\n");
    Drain();
    PostMessageA(window, WM_USER, 1, 0);
    PostMessageA(nullptr, WM_USER + 5, 2, 0);  // a thread message
    MSG m;
    // The filter skips the older window message, and PM_NOREMOVE leaves the thread message in
    // place for the next call to find.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 5, WM_USER + 5, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 2u);
    ASSERT_TRUE(PeekMessageA(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));  // thread messages only
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 5));
    // The window's message was posted first but is taken last, because neither filter above
    // matched it.
    ASSERT_TRUE(PeekMessageA(&m, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
}

TEST_F(Queue, KeysBecomeCharactersAsOnWindows) {
    SetUpHost("type Hi\nkey VK_RETURN\nkey down VK_MENU\nkey F\nkey up VK_MENU\nwait 100\n");
    Drain();
    // Paints are left out, because when they fall between the keys is not part of this test.
    std::vector<std::string> keys;
    for (const std::string& s : seen)
        if (s != "paint") keys.push_back(s);
    // Typed text arrives as characters alone, while Return gives a key press and then its
    // character. With Alt held both become the system kinds, and F arrives as 102, a small f,
    // since Shift is not down.
    EXPECT_EQ(keys, (std::vector<std::string>{"char 72", "char 105", "keydown 13", "char 13", "syskeydown 18",
                                              "syskeydown 70", "syschar 102"}));
}

TEST_F(Queue, AsyncKeyStateFollowsHeldKeysAndFocus) {
    SetUpHost("key down VK_LEFT\nwait 2\nfocus lost\nkey down VK_RIGHT\nwait 100\n");
    MSG m;
    // One look at the queue is enough for the first key to be pressed, while the script's wait
    // still holds back the loss of focus.
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
    EXPECT_TRUE(GetAsyncKeyState(VK_LEFT) & 0x8000);
    EXPECT_FALSE(GetAsyncKeyState(VK_RIGHT) & 0x8000);
    for (int i = 0; i < 4; ++i) Drain();
    EXPECT_FALSE(GetAsyncKeyState(VK_LEFT) & 0x8000);   // the desktop took the keyboard away
    EXPECT_FALSE(GetAsyncKeyState(VK_RIGHT) & 0x8000);  // and keys pressed meanwhile went elsewhere
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(Queue, MessageBoxRunsItsOwnLoopAndTheCloseButtonDismissesIt) {
    // The script is empty, where the other tests end theirs with a wait. It presses no key or
    // button, and the box must still return.
    SetUpHost("");
    // The capture has to start before the box opens, since the box writes its title and text to
    // the error stream.
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(window, "Line one\nLine two", "main", MB_ICONERROR | MB_OK), IDOK);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("main: Line one\nLine two"), std::string::npos);
    EXPECT_TRUE(IsWindowEnabled(window));  // the owner is given back
    EXPECT_EQ(GetActiveWindow(), window);
}

TEST_F(Queue, MousePositionsPastTheScreenStopAtItsEdgeInsteadOfWrapping) {
    // The screen is 1024 by 768, so the last valid position is 1023, 767. A y of -1 marks a row
    // that is not compared.
    const struct {
        const char* line;
        LONG x, y;
    } cases[] = {
        {"mouse move 2147483647 2147483647", 1023, 767},
        {"mouse down left 2147483647 -2147483648", 1023, 0},
        {"mouse up left -2147483648 100", 0, -1},
    };
    for (const auto& c : cases) {
        // The display size has to be in the environment before SetUpHost starts the host. Each
        // case starts a host and a window of its own, and the window is destroyed at the end of
        // the round.
        setenv("UMBRA_DISPLAY", "1024x768@60", 1);
        SetUpHost(std::string(c.line) + "\nwait 100\n");
        Drain();
        POINT at{};
        ASSERT_TRUE(GetCursorPos(&at));
        EXPECT_EQ(at.x, c.x) << c.line;
        if (c.y >= 0) {
            EXPECT_EQ(at.y, c.y) << c.line;
        }
        DestroyWindow(window);
    }
}

}  // namespace
