// Windows with UTF-16 text: a class registered with a W call takes W
// messages, and text crosses between A and W procedures converted both ways
// (creation, window text, typed characters, combo-box items); the title
// reaches the desktop in UTF-8.
#include <windows.h>

#include "headless_script.h"
#include "umbra/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const WCHAR* W(const char16_t* s) { return reinterpret_cast<const WCHAR*>(s); }
// Copies up to the terminator, so `s` must be non-null and terminated.
std::u16string U(const WCHAR* s) { return reinterpret_cast<const char16_t*>(s); }

// 13 UTF-16 units: 5 for the first word, 4 for the second, two spaces and a surrogate pair.
// Windows-1252 has the accented letter but neither the Omega nor the emoji, so a detour through it
// would show.
const char16_t kTitle[] = u"\u03A9mega caf\u00E9 \U0001F600";

// What the window procedures saw. A window procedure has no fixture to write to, so the record is
// global and SetUp empties it. The names are copied, as the pointers in CREATESTRUCTW are good
// only during the message.
struct Seen {
    std::u16string createName;
    std::u16string createClass;
    std::vector<WPARAM> chars;
};
Seen seen;

LRESULT CALLBACK WideProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_CREATE) {
        // Valid because this procedure is registered through the W call. The title must not be
        // null here, which holds as WideWindow's callers pass a string or take the default.
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        seen.createName = U(cs->lpszName);
        seen.createClass = U(cs->lpszClass);
    }
    if (m == WM_CHAR) seen.chars.push_back(wp);
    return DefWindowProcW(w, m, wp, lp);
}

// Stores wParam as it arrives, so a test sees the converted Windows-1252 byte and not the UTF-16
// unit.
LRESULT CALLBACK AnsiProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_CHAR) seen.chars.push_back(wp);
    return DefWindowProcA(w, m, wp, lp);
}

HWND WideWindow(const char16_t* title = kTitle) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WideProc;
    wc.lpszClassName = W(u"WideClass");
    // The result is left unchecked: on Windows, registering a name again fails and the class
    // already there goes on serving.
    RegisterClassExW(&wc);
    return CreateWindowExW(0, W(u"WideClass"), W(title), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150, nullptr,
                           nullptr, nullptr, nullptr);
}

HWND AnsiWindow() { return umbra_test::CreateTestWindow({.className = "AnsiClass", .proc = AnsiProc}); }

struct WideWindows : ::testing::Test {
    void SetUp() override { seen = Seen{}; }
};

// A desktop that records the titles it is given.
std::vector<std::string> titles;
umbra::host::Backend TitleRecorder() {
    umbra::host::Backend b;
    b.createSurface = [](const char* title, int, int, int, int, bool) {
        titles.push_back(title);
        // The size is taken after the push, so an id is at least 1, and it keeps growing because
        // new titles are added to the same list and none are removed.
        return umbra::host::SurfaceId(titles.size());
    };
    b.setSurfaceTitle = [](umbra::host::SurfaceId, const char* title) { titles.push_back(title); };
    return b;
}

TEST_F(WideWindows, AWideClassGetsItsTitleWholeAndTheDesktopGetsUtf8) {
    umbra::host::Backend desktop = TitleRecorder();
    // `desktop` is a local variable, so the override has to end before this function returns.
    umbra::host::Override(&desktop);
    HWND window = WideWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(IsWindowUnicode(window));
    EXPECT_EQ(seen.createName, kTitle) << "CREATESTRUCTW carries what Windows-1252 lacks";
    EXPECT_EQ(seen.createClass, u"WideClass");
    WCHAR wide[64];
    EXPECT_EQ(GetWindowTextW(window, wide, 64), 13);
    EXPECT_EQ(U(wide), kTitle);
    EXPECT_EQ(GetWindowTextLengthW(window), 13) << "UTF-16 units: the pair counts twice";
    char ansi[64];
    GetWindowTextA(window, ansi, 64);
    EXPECT_STREQ(ansi, "?mega caf\xE9 ?") << "the A call gets Windows-1252";
    ASSERT_FALSE(titles.empty());
    // The same title in UTF-8: two bytes each for the Omega and the accented letter, four for the
    // emoji.
    EXPECT_EQ(titles.back(), "\xCE\xA9mega caf\xC3\xA9 \xF0\x9F\x98\x80");

    SetWindowTextW(window, W(u"\u20AC 5"));
    EXPECT_EQ(titles.back(), "\xE2\x82\xAC 5");
    // The window goes first, while the desktop it was created on is still in place.
    DestroyWindow(window);
    umbra::host::Override(nullptr);
}

TEST_F(WideWindows, TextCrossesBetweenAAndWProceduresBothWays) {
    umbra_test::StartHeadlessHost(nullptr);
    HWND wide = WideWindow(u"x"), ansi = AnsiWindow();
    ASSERT_TRUE(wide && ansi);
    EXPECT_FALSE(IsWindowUnicode(ansi));

    // An A message to a W window: the byte E9 is widened to U+00E9 on the way in, which the W read
    // below confirms.
    SendMessageA(wide, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("caf\xE9"));
    WCHAR w[16];
    EXPECT_EQ(SendMessageW(wide, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(w)), 4);
    EXPECT_EQ(U(w), u"caf\u00E9");
    char a[16];
    EXPECT_EQ(SendMessageA(wide, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(a)), 4);
    EXPECT_STREQ(a, "caf\xE9");
    // The size counts the terminator, so 3 leaves room for two characters.
    EXPECT_EQ(SendMessageA(wide, WM_GETTEXT, 3, reinterpret_cast<LPARAM>(a)), 2) << "cut to the buffer";
    EXPECT_STREQ(a, "ca");

    // The loss happens on the way into the A window: the Omega has become '?' and stays so even
    // when read back through the W call.
    SendMessageW(ansi, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(W(u"\u03A9\u00E9")));
    EXPECT_EQ(SendMessageW(ansi, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(w)), 2);
    EXPECT_EQ(U(w), u"?\u00E9");

    HWND combo = CreateWindowExW(0, W(u"ComboBox"), nullptr, WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 80, 100,
                                 ansi, nullptr, nullptr, nullptr);
    ASSERT_TRUE(combo);
    // The result is the index of the new item, 0 in an empty list; CB_GETLBTEXT below returns the
    // length, 5.
    EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(u"na\u00EFve"))), 0);
    EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(a)), 5);
    EXPECT_STREQ(a, "na\xEFve");
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(w)), 5);
    EXPECT_EQ(U(w), u"na\u00EFve");
    // A start of -1 searches the list from its first item, and the 0 returned is that item's
    // index.
    EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(W(u"na\u00EFve"))), 0);

    // The procedure set through the W call takes W messages, the A call's A ones.
    SetWindowLongPtrW(ansi, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WideProc));
    EXPECT_TRUE(IsWindowUnicode(ansi));
    SetWindowLongPtrA(ansi, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AnsiProc));
    EXPECT_FALSE(IsWindowUnicode(ansi));
    DestroyWindow(wide);
    DestroyWindow(ansi);
}

// Typed text reaches a W window as UTF-16 units (a pair for a character past
// U+FFFF) and an A window in Windows-1252, '?' for what it lacks; a W loop
// that dispatches to an A window converts too.
TEST_F(WideWindows, TypedCharactersArriveInTheFormOfTheLoopAndTheWindow) {
    struct Case {
        bool wideLoop;
        bool wideWindow;
        std::vector<WPARAM> expected;
    };
    // The euro sign is one unit, while the emoji arrives as two WM_CHAR messages, D83D and DE00.
    const std::vector<WPARAM> wide = {0xE9, 0x20AC, 0x3A9, 0xD83D, 0xDE00};
    // Five entries as well: each half of the emoji's pair is converted on its own and gives its
    // own '?', unlike WideCharToMultiByte, which writes one for the pair.
    const std::vector<WPARAM> ansi = {0xE9, 0x80, '?', '?', '?'};
    // In the last row the A loop narrows the text before the W window sees it. The euro sign
    // survives as 80 and widens back to 20AC, but a '?' stays a '?'.
    const Case cases[] = {
        {true, true, wide}, {false, false, ansi}, {true, false, ansi}, {false, true, {0xE9, 0x20AC, '?', '?', '?'}}};
    for (const Case& c : cases) {
        umbra_test::StartHeadlessScript("wide_", "wait 2\ntype \xC3\xA9\xE2\x82\xAC\xCE\xA9\xF0\x9F\x98\x80\nwait 5\n");
        seen = Seen{};
        HWND window = c.wideWindow ? WideWindow(u"t") : AnsiWindow();
        ASSERT_TRUE(window);
        SetFocus(window);
        MSG m;
        // PeekMessage returns as soon as the queue is empty, so one drain could end before the
        // script has typed everything; hence the repeated passes. TranslateMessage is not called,
        // as the typed text arrives as WM_CHAR already.
        for (int pass = 0; pass < 20; ++pass) {
            if (c.wideLoop) {
                while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
            } else {
                while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
            }
        }
        EXPECT_EQ(seen.chars, c.expected) << "wide loop " << c.wideLoop << ", wide window " << c.wideWindow;
        DestroyWindow(window);
    }
}

TEST_F(WideWindows, PostedCharactersWaitAsUtf16) {
    umbra_test::StartHeadlessHost(nullptr);
    HWND window = AnsiWindow();
    PostMessageA(window, WM_CHAR, 0x80, 0);
    MSG m;
    // The window is an A window, yet the W call yields U+20AC for the posted byte 80: the form
    // follows the call that fetches the message, not the window.
    ASSERT_TRUE(PeekMessageW(&m, window, WM_CHAR, WM_CHAR, PM_REMOVE));
    EXPECT_EQ(m.wParam, WPARAM(0x20AC));
    // The other way round: posted as UTF-16 and fetched through the A call, it comes out as the
    // byte 80.
    PostMessageW(window, WM_CHAR, 0x20AC, 0);
    ASSERT_TRUE(PeekMessageA(&m, window, WM_CHAR, WM_CHAR, PM_REMOVE));
    EXPECT_EQ(m.wParam, WPARAM(0x80));
    DestroyWindow(window);
}

}  // namespace
