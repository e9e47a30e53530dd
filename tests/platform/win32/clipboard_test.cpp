// The clipboard on the host's clipboard (the headless host keeps it in the
// process) with global memory: text set in one form is read in every form,
// the clipboard owns what it is given, and the documented errors hold.
#include <windows.h>

#include "headless_host.h"
#include "umbra/host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Passes text and bytes through the Win32 clipboard and global memory calls and compares them with
// what the host holds. Block makes the memory given to SetClipboardData, HostText reads the host
// side without the Win32 calls, and the fixture supplies a host and a window for each clipboard
// test. Reading, setting and emptying need the clipboard open, while the availability of a format
// can be asked after closing too. The last test uses global memory alone. W passes char16_t
// literals as WCHAR, so both must be 16 bits wide.
const WCHAR* W(const char16_t* s) { return reinterpret_cast<const WCHAR*>(s); }

// Copies the bytes into a moveable block and unlocks it before handing it over. Once
// SetClipboardData has accepted the block, the clipboard owns it and the caller must not free it.
HGLOBAL Block(const void* data, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    return block;
}

std::string HostText() {
    std::string text;
    umbra::host::Current().getClipboardText(&text);
    return text;
}

struct Clipboard : ::testing::Test {
    HWND window = nullptr;
    void SetUp() override {
        umbra_test::StartHeadlessHost(nullptr);
        window = umbra_test::CreateTestWindow({.className = "ClipboardTest"});
    }
    void TearDown() override { DestroyWindow(window); }
};

TEST_F(Clipboard, UnicodeTextGoesToTheDesktopAndComesBackInEveryForm) {
    ASSERT_TRUE(OpenClipboard(window));
    ASSERT_TRUE(EmptyClipboard());
    const char16_t text[] = u"na\u00EFve \u20AC \u03A9";
    // sizeof counts the terminator, so text blocks are given with their final zero.
    HGLOBAL given = Block(text, sizeof text);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, given), given);
    EXPECT_EQ(HostText(), "na\xC3\xAFve \xE2\x82\xAC \xCE\xA9");
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), given) << "the block given is the one read back";
    HANDLE ansi = GetClipboardData(CF_TEXT);
    ASSERT_TRUE(ansi);
    // In Windows-1252 the euro sign is byte 0x80, while the Greek omega has no place and becomes a
    // question mark.
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(ansi)), "na\xEFve \x80 ?");
    GlobalUnlock(ansi);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST_F(Clipboard, TextFromTheDesktopReadsAsGlobalMemory) {
    umbra::host::Current().setClipboardText("h\xC3\xA9llo \xF0\x9F\x98\x80");
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    ASSERT_TRUE(wide);
    const std::u16string expected = u"h\u00E9llo \U0001F600";
    // The emoji takes two UTF-16 units, so the text has 8 units and the block (8 + 1) * 2 = 18
    // bytes.
    EXPECT_EQ(GlobalSize(wide), (expected.size() + 1) * sizeof(WCHAR)) << "the terminator included";
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(GlobalLock(wide))), expected);
    GlobalUnlock(wide);
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), wide) << "the same handle while the text stays";
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(Clipboard, OtherFormatsStayInTheProcessAndEmptyingClearsAll) {
    const UINT format = RegisterClipboardFormatW(W(u"Umbra Test Format"));
    // Registered formats are numbered from 0xC000 up, apart from the predefined ones.
    EXPECT_GE(format, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatA("umbra test format"), format) << "names match regardless of case";
    ASSERT_TRUE(OpenClipboard(window));
    EmptyClipboard();
    const char bytes[] = {1, 2, 3};
    SetClipboardData(format, Block(bytes, sizeof bytes));
    SetClipboardData(CF_TEXT, Block("abc", 4));
    EXPECT_EQ(CountClipboardFormats(), 4) << "text in three forms and the registered one";
    EXPECT_EQ(GetClipboardOwner(), window);
    HANDLE back = GetClipboardData(format);
    ASSERT_TRUE(back);
    EXPECT_EQ(GlobalSize(back), 3u);
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(format));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    // Emptying must reach the host's clipboard as well, not just the formats kept in the process.
    EXPECT_EQ(HostText(), "");
    CloseClipboard();
}

TEST_F(Clipboard, CallsOnAClosedOrBusyClipboardFailAsDocumented) {
    // Cleared first, so that the code read below must come from the call under test.
    SetLastError(0);
    EXPECT_FALSE(GetClipboardData(CF_TEXT));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLIPBOARD_NOT_OPEN));
    EXPECT_FALSE(SetClipboardData(CF_TEXT, Block("x", 2)));
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());
    ASSERT_TRUE(OpenClipboard(window));
    HWND other = umbra_test::CreateTestWindow({.className = "ClipboardOther"});
    SetLastError(0);
    EXPECT_FALSE(OpenClipboard(other)) << "another window has it open";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(OpenClipboard(window)) << "the same window may open it again";
    EXPECT_EQ(GetOpenClipboardWindow(), window);
    EXPECT_FALSE(SetClipboardData(CF_TEXT, reinterpret_cast<HANDLE>(0x1234))) << "not global memory";
    EXPECT_TRUE(CloseClipboard());
    DestroyWindow(other);
}

TEST(GlobalMemory, MoveableBlocksCountLocksAndFixedOnesAreTheirAddress) {
    HGLOBAL moveable = GlobalAlloc(GHND, 10);
    ASSERT_TRUE(moveable);
    EXPECT_EQ(GlobalSize(moveable), 10u);
    auto* p = static_cast<char*>(GlobalLock(moveable));
    ASSERT_TRUE(p);
    EXPECT_EQ(p[9], 0) << "GMEM_ZEROINIT";
    EXPECT_EQ(GlobalLock(moveable), p);
    // Two GlobalLock calls have been made, so two unlocks are needed to bring the count back to
    // zero.
    EXPECT_EQ(GlobalFlags(moveable) & GMEM_LOCKCOUNT, 2u);
    EXPECT_EQ(GlobalHandle(p), moveable);
    EXPECT_TRUE(GlobalUnlock(moveable)) << "still locked once";
    // GlobalUnlock returns FALSE both when the last lock is released and when it fails; the last
    // error tells them apart. Presetting 5 proves that the successful release resets it to
    // NO_ERROR.
    SetLastError(5);
    EXPECT_FALSE(GlobalUnlock(moveable));
    EXPECT_EQ(GetLastError(), DWORD(NO_ERROR)) << "unlocked now";
    EXPECT_FALSE(GlobalUnlock(moveable));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_LOCKED));
    std::strcpy(static_cast<char*>(GlobalLock(moveable)), "kept");
    GlobalUnlock(moveable);
    EXPECT_EQ(GlobalReAlloc(moveable, 1000, GMEM_MOVEABLE), moveable) << "the handle stays";
    // Locked again because the bytes may have moved when the block grew; an address from before
    // GlobalReAlloc must not be used.
    EXPECT_STREQ(static_cast<char*>(GlobalLock(moveable)), "kept");
    GlobalUnlock(moveable);
    EXPECT_EQ(GlobalFree(moveable), nullptr);
    SetLastError(0);
    // GlobalFree returns null on success, so getting the handle back means failure.
    EXPECT_EQ(GlobalFree(moveable), moveable) << "a freed handle is returned";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 4);
    EXPECT_EQ(GlobalLock(fixed), fixed);
    EXPECT_EQ(GlobalReAlloc(fixed, 100, 0), nullptr) << "a fixed block does not move to grow";
    // The refused growth left the block valid, so it can still be resized and later freed.
    EXPECT_EQ(GlobalReAlloc(fixed, 2, 0), fixed) << "it shrinks in place";
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    EXPECT_EQ(GlobalLock(empty), nullptr) << "no bytes, no address";
    EXPECT_EQ(LocalFree(LocalAlloc(LPTR, 8)), nullptr);
    GlobalFree(fixed);
    // A block without bytes still has a handle that must be freed.
    GlobalFree(empty);
}

}  // namespace
