// Input as Windows programs read it: WM_MOUSELEAVE through TrackMouseEvent,
// the side mouse buttons, the scan codes and extended flag of key messages,
// the right-hand modifiers, and MapVirtualKey's translations.
#include <windows.h>

#include "headless_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One recorded message, without the time and position that MSG also has, since the tests compare
// only these three values.
struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// The log is global because a window procedure has no access to the fixture. Start empties it, so
// nothing carries over from an earlier test.
std::vector<Message> received;

// Logs the input messages the tests count and passes every message on to the default procedure, so
// recording doesn't change how the window behaves. Types not listed here never reach the log, so a
// test for a new one must add it.
LRESULT CALLBACK Record(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
    case WM_MOUSELEAVE:
    case WM_NCMOUSELEAVE:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: received.push_back({m, wp, lp}); break;
    case WM_MOUSEMOVE: received.push_back({m, wp, lp}); break;
    }
    return DefWindowProcA(w, m, wp, lp);
}

// Each test calls Start with its own script before anything else, then alternates Pump with
// checks, so that it can look at the state between two steps of the script. TearDown destroys the
// window.
struct Input : ::testing::Test {
    HWND window = nullptr;
    void Start(const std::string& script) {
        received.clear();
        umbra_test::StartHeadlessScript("input_", script + "wait 100\n");  // the window stays while the test looks
        // Away from the screen's corner, so that a move to the upper left leaves the window.
        window = umbra_test::CreateTestWindow(
            {.className = "InputTest", .proc = Record, .x = 100, .y = 100, .width = 300, .height = 200});
        // A failed assertion here returns from Start only; the test that called it goes on.
        ASSERT_TRUE(window);
        // Key messages go to the window with the focus, so the key tests depend on this.
        SetFocus(window);
    }
    // Runs `passes` idle passes of a message loop.
    void Pump(int passes = 60) {
        MSG m;
        // A pass ends when the queue has nothing more to give, so the count is of idle moments,
        // not of messages. TranslateMessage comes before the dispatch, as in a program's own loop.
        for (int i = 0; i < passes; ++i)
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
    }
    // Counts everything since Start, not since the last Pump, so the expected numbers add up over
    // a test.
    int Count(UINT message) const {
        int n = 0;
        for (const Message& m : received) n += m.message == message;
        return n;
    }
    void TearDown() override { DestroyWindow(window); }
};

TEST_F(Input, TrackingPostsOneLeaveWhenThePointerLeavesTheClientArea) {
    // The pointer moves inside twice, leaves, returns and leaves again. Tracking is requested
    // once, after the first move, so only the first of the two leaves may be reported.
    Start(
        "mouse move 50 50\nwait 3\nmouse move 60 60\nwait 3\nmouse move -20 -20\nwait 3\nmouse move 70 70\nwait 3\n"
        "mouse move -30 -30\nwait 3\n");
    Pump(2);
    // The pointer must already be inside before tracking is requested, because a request made
    // while it is elsewhere is answered with a leave at once.
    ASSERT_GE(Count(WM_MOUSEMOVE), 1);
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
    ASSERT_TRUE(TrackMouseEvent(&track));
    // A query changes nothing: it fills the structure with the request in force, here the window
    // and the TME_LEAVE flag set above.
    TRACKMOUSEEVENT query{sizeof query, TME_QUERY, nullptr, 0};
    ASSERT_TRUE(TrackMouseEvent(&query));
    EXPECT_EQ(query.hwndTrack, window);
    EXPECT_EQ(query.dwFlags, DWORD(TME_LEAVE));
    Pump(4);
    EXPECT_EQ(Count(WM_MOUSELEAVE), 0) << "a move inside is no leave";
    Pump(4);
    EXPECT_EQ(Count(WM_MOUSELEAVE), 1);
    Pump(10);
    EXPECT_EQ(Count(WM_MOUSELEAVE), 1) << "tracking ended with the leave: the next leave needs a new request";
}

TEST_F(Input, ARequestWhileThePointerIsElsewhereLeavesAtOnceAndCancelStopsIt) {
    Start("mouse move 50 50\nwait 3\nmouse leave\nwait 3\n");
    Pump(2);
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
    ASSERT_TRUE(TrackMouseEvent(&track));
    // A cancel has to name the kind of tracking it ends, so TME_LEAVE is repeated beside
    // TME_CANCEL.
    TRACKMOUSEEVENT cancel{sizeof cancel, TME_LEAVE | TME_CANCEL, window, 0};
    ASSERT_TRUE(TrackMouseEvent(&cancel));
    Pump(10);
    EXPECT_EQ(Count(WM_MOUSELEAVE), 0) << "cancelled before the pointer left the window";
    // The script has taken the pointer away by now, so the same request that was cancelled before
    // is answered without a further move.
    ASSERT_TRUE(TrackMouseEvent(&track));
    Pump(2);
    EXPECT_EQ(Count(WM_MOUSELEAVE), 1) << "the pointer is not over the window: the leave comes at once";
    TRACKMOUSEEVENT wrongSize{sizeof wrongSize - 1, TME_LEAVE, window, 0};
    EXPECT_FALSE(TrackMouseEvent(&wrongSize));
}

TEST_F(Input, SideButtonsSayWhichTheyAreInTheHighWord) {
    Start("mouse down x1 20 30\nmouse up x1 20 30\nmouse down x2 20 30\nwait 3\n");
    Pump();
    std::vector<Message> buttons;
    // The recorder logs mouse moves too, so the button messages are picked out before they are
    // counted.
    for (const Message& m : received)
        if (m.message == WM_XBUTTONDOWN || m.message == WM_XBUTTONUP) buttons.push_back(m);
    ASSERT_EQ(buttons.size(), 3u);
    // The high word names the button that changed, while the low word holds the buttons that are
    // down after the change. That is why MK_XBUTTON1 is set in the press and clear in the release.
    EXPECT_EQ(GET_XBUTTON_WPARAM(buttons[0].wParam), XBUTTON1);
    EXPECT_TRUE(GET_KEYSTATE_WPARAM(buttons[0].wParam) & MK_XBUTTON1);
    EXPECT_EQ(GET_X_LPARAM(buttons[0].lParam), 20);
    EXPECT_EQ(buttons[1].message, UINT(WM_XBUTTONUP));
    EXPECT_FALSE(GET_KEYSTATE_WPARAM(buttons[1].wParam) & MK_XBUTTON1);
    EXPECT_EQ(GET_XBUTTON_WPARAM(buttons[2].wParam), XBUTTON2);
    // The script never releases the second button, so its high bit, which means held down, is
    // still set.
    EXPECT_TRUE(GetKeyState(VK_XBUTTON2) & 0x8000);
}

TEST_F(Input, KeyMessagesCarryScanCodesAndTellTheRightHandKeysApart) {
    Start(
        "key A\nkey VK_LEFT\nkey VK_NUMPAD4\nkey down VK_RSHIFT\nwait 3\nkey up VK_RSHIFT\nkey VK_F13\n"
        "key VK_RCONTROL\nwait 3\n");
    // Two passes stop inside the script's wait, while the right Shift key is still held. The
    // longer Pump further down lets the release and the remaining keys through.
    Pump(2);
    EXPECT_TRUE(GetKeyState(VK_RSHIFT) & 0x8000);
    EXPECT_TRUE(GetKeyState(VK_SHIFT) & 0x8000);
    EXPECT_FALSE(GetKeyState(VK_LSHIFT) & 0x8000);
    Pump();
    struct Expected {
        WPARAM vk;
        int scan;
        bool extended;
    };
    // Messages name Shift and Control without a side. The right Shift shows in its scan code,
    // 0x36, and the right Control in the extended flag. That flag also separates the left arrow
    // from numpad 4, which share 0x4B.
    const Expected downs[] = {{'A', 0x1E, false},      {VK_LEFT, 0x4B, true}, {VK_NUMPAD4, 0x4B, false},
                              {VK_SHIFT, 0x36, false}, {VK_F13, 0x64, false}, {VK_CONTROL, 0x1D, true}};
    std::vector<Message> keys;
    for (const Message& m : received)
        if (m.message == WM_KEYDOWN) keys.push_back(m);
    // Stops the test on a missing or additional key press, since the loop indexes both lists
    // together.
    ASSERT_EQ(keys.size(), std::size(downs));
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].wParam, downs[i].vk) << i;
        // The scan code is in bits 16 to 23 of lParam and the extended flag in bit 24, so the left
        // arrow has 0x14B in the low nine bits of the high word.
        EXPECT_EQ(LOBYTE(HIWORD(keys[i].lParam)), downs[i].scan) << i;
        EXPECT_EQ((HIWORD(keys[i].lParam) & KF_EXTENDED) != 0, downs[i].extended) << i;
    }
}

TEST(KeyboardLayout, MapVirtualKeyTranslatesBetweenKeysScanCodesAndCharacters) {
    struct Case {
        UINT code, type, expected;
    };
    // The _EX types keep what the plain ones drop: the left arrow is 0x4B or 0xE04B, and scan code
    // 0x36 is VK_SHIFT or VK_RSHIFT. A result of 0 means that there is no translation.
    const Case cases[] = {
        {'A', MAPVK_VK_TO_VSC, 0x1E},
        {VK_RETURN, MAPVK_VK_TO_VSC, 0x1C},
        {VK_LEFT, MAPVK_VK_TO_VSC, 0x4B},
        {VK_LEFT, MAPVK_VK_TO_VSC_EX, 0xE04B},
        {VK_RCONTROL, MAPVK_VK_TO_VSC_EX, 0xE01D},
        {VK_F24, MAPVK_VK_TO_VSC, 0x76},
        {0x1E, MAPVK_VSC_TO_VK, 'A'},
        {0x36, MAPVK_VSC_TO_VK, VK_SHIFT},
        {0x36, MAPVK_VSC_TO_VK_EX, VK_RSHIFT},
        {0x2A, MAPVK_VSC_TO_VK_EX, VK_LSHIFT},
        {0xE038, MAPVK_VSC_TO_VK_EX, VK_RMENU},
        {0xE04B, MAPVK_VSC_TO_VK_EX, VK_LEFT},
        {'A', MAPVK_VK_TO_CHAR, 'A'},
        {VK_OEM_2, MAPVK_VK_TO_CHAR, '/'},
        {VK_NUMPAD7, MAPVK_VK_TO_CHAR, '7'},
        {VK_F1, MAPVK_VK_TO_CHAR, 0},
        {0xFF, MAPVK_VK_TO_VSC, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapVirtualKeyW(c.code, c.type), c.expected) << std::hex << c.code << " type " << c.type;
    EXPECT_EQ(LOWORD(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0))), 0x0409) << "English (United States)";
}

}  // namespace
