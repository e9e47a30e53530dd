// The embedded resources as the program sees them, and the resource readers
// on malformed input: every truncation and corrupted length must fail or
// parse cleanly, never read outside the bytes.
#include <windows.h>

#include "module.h"
#include "res_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace res = umbra::win32::res;

namespace {

// Returns a copy, so that a test can cut or overwrite bytes without touching the embedded
// resources that the other tests read.
std::vector<uint8_t> ProgramRes() {
    auto r = umbra::win32::ProgramResources();
    return std::vector<uint8_t>(r.begin(), r.end());
}

// Finds, loads and locks a resource in one step. A missing one gives an empty span, so callers
// check the size before they read; otherwise the span points at the locked bytes and owns nothing.
std::span<const uint8_t> Resource(LPCSTR name, LPCSTR type) {
    HRSRC found = FindResourceA(nullptr, name, type);
    if (!found) return {};
    return {static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, found))), SizeofResource(nullptr, found)};
}

// The same menu is checked twice: first as the parser reads it from the bytes, then through the
// menu handle a program would use. A mistake in building the handle therefore shows apart from one
// in parsing.
TEST(ProgramResources, MenuMatchesTheMenuTable) {
    auto menu = res::ParseMenu(Resource(MAKEINTRESOURCEA(141), RT_MENU));
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->size(), 1u);
    const res::MenuItem& file = (*menu)[0];
    EXPECT_EQ(file.text, "&File");
    ASSERT_EQ(file.popup.size(), 3u);
    EXPECT_EQ(file.popup[0].text, "Config &display...\tF2");
    EXPECT_EQ(file.popup[0].id, 40002);
    EXPECT_EQ(file.popup[1].text, "");  // separator
    EXPECT_EQ(file.popup[2].text, "E&xit\tESC");
    EXPECT_EQ(file.popup[2].id, 40006);

    HMENU loaded = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(141));
    ASSERT_TRUE(loaded);
    // The popup belongs to the bar. It is not destroyed on its own, and its handle is dead once
    // the bar is gone.
    HMENU popup = GetSubMenu(loaded, 0);
    EXPECT_EQ(GetMenuItemCount(popup), 3);
    EXPECT_EQ(GetMenuItemID(popup, 0), 40002u);
    EXPECT_TRUE(GetMenuState(popup, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(GetMenuItemID(popup, 2), 40006u);
    EXPECT_TRUE(DestroyMenu(loaded));
    EXPECT_FALSE(IsMenu(popup));  // destroyed with its bar
}

TEST(ProgramResources, AcceleratorsMatchTheKeyTable) {
    HACCEL table = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(113));
    ASSERT_TRUE(table);
    ACCEL a[8];
    // The buffer has room for eight entries, so a fifth one in the table would show up in the
    // count instead of being cut off.
    ASSERT_EQ(CopyAcceleratorTableA(table, a, 8), 4);
    // Entries are compared by position, so their order in the resource matters. Escape and Alt+X
    // send 40006, the same command as the menu's Exit.
    const ACCEL expected[] = {{FVIRTKEY | FNOINVERT, VK_ESCAPE, 40006},
                              {FVIRTKEY | FNOINVERT, VK_F2, 40002},
                              {FVIRTKEY | FNOINVERT | FALT, VK_RETURN, 40003},
                              {FVIRTKEY | FNOINVERT | FALT, 'X', 40006}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a[i].fVirt, expected[i].fVirt) << i;
        EXPECT_EQ(a[i].key, expected[i].key) << i;
        EXPECT_EQ(a[i].cmd, expected[i].cmd) << i;
    }
    EXPECT_TRUE(DestroyAcceleratorTable(table));
}

TEST(ProgramResources, DialogTemplateHeaderAndIcon) {
    auto dialog = Resource(MAKEINTRESOURCEA(144), RT_DIALOG);
    ASSERT_GE(dialog.size(), sizeof(DLGTEMPLATE));
    DLGTEMPLATE t;
    // Copied out instead of read through a cast, because the resource bytes need not be aligned
    // for the structure. The size check above keeps the copy inside them.
    std::memcpy(&t, dialog.data(), sizeof t);
    EXPECT_EQ(t.style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT));
    EXPECT_EQ(t.cdit, 29);
    EXPECT_EQ(t.cx, 289);
    EXPECT_EQ(t.cy, 302);

    HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101));
    ASSERT_TRUE(icon);
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_TRUE(info.fIcon);
    EXPECT_TRUE(info.hbmColor);
    // GetIconInfo makes new bitmaps for the caller, who has to delete both. Destroying the icon
    // doesn't free them.
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    EXPECT_TRUE(DestroyIcon(icon));
}

TEST(ProgramResources, MissingResourcesFailWithoutACrash) {
    EXPECT_FALSE(LoadMenuA(nullptr, MAKEINTRESOURCEA(999)));
    EXPECT_FALSE(LoadAcceleratorsA(nullptr, "NOPE"));
    EXPECT_FALSE(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(141)));            // a menu, not an icon
    EXPECT_FALSE(LoadIconA(reinterpret_cast<HINSTANCE>(0x1234), MAKEINTRESOURCEA(101)));  // not our module
    // Number 141 exists as a menu, so this shows that the lookup compares the type as well as the
    // name. The error is read straight away, before another call can replace it.
    EXPECT_FALSE(FindResourceA(nullptr, MAKEINTRESOURCEA(141), RT_DIALOG));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_FALSE(LoadResource(nullptr, reinterpret_cast<HRSRC>(9999)));
    EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
}

TEST(ProgramResources, TheArrowIsAMonochromeCursorWithBothMasks) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_TRUE(arrow);
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(arrow, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 0u);
    EXPECT_FALSE(info.hbmColor);
    BITMAP bm;
    ASSERT_TRUE(GetObjectA(info.hbmMask, sizeof bm, &bm));
    EXPECT_EQ(bm.bmWidth, 32);
    // A monochrome cursor has no colour bitmap. Its mask holds two pictures of 32 rows, one above
    // the other, which makes 64.
    EXPECT_EQ(bm.bmHeight, 64);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, info.hbmMask);
    // Reads one mask bit through the device context: white is 1, anything else 0. Adding 32 to y
    // moves from the AND mask to the XOR mask.
    auto bit = [&](int x, int y) { return GetPixel(dc, x, y) == RGB(255, 255, 255) ? 1 : 0; };
    // AND mask on top, XOR below. The tip: opaque black; the far corner:
    // transparent; inside the arrow: opaque white.
    EXPECT_EQ(bit(0, 0), 0);
    EXPECT_EQ(bit(0, 32), 0);
    // AND 1 with XOR 0 leaves the screen as it is, AND 0 with XOR 0 gives black, and AND 0 with
    // XOR 1 gives white. The three pairs checked here cover these cases.
    EXPECT_EQ(bit(31, 31), 1);
    EXPECT_EQ(bit(31, 63), 0);
    EXPECT_EQ(bit(2, 5), 0);
    EXPECT_EQ(bit(2, 32 + 5), 1);
    // The bitmap has to be out of the device context before it is deleted, since GDI does not
    // delete a bitmap that is still selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(info.hbmMask);
}

TEST(ResReaders, EveryTruncationOfTheFileFailsOrParses) {
    std::vector<uint8_t> file = ProgramRes();
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(res::ParseResFile(file));
    for (size_t n = 0; n < file.size(); ++n) {
        // Each cut gets a vector of its own, so a read past its end leaves the allocation instead
        // of landing in the rest of the file.
        std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<ptrdiff_t>(n));
        auto entries = res::ParseResFile(cut);
        // Refusing a cut file is a correct answer. One that ends between two entries may also
        // parse as a shorter file, and then each entry must lie within the cut.
        if (!entries) continue;
        for (const res::Entry& e : *entries) {  // whatever parsed lies inside the bytes
            EXPECT_GE(e.data.data(), cut.data());
            EXPECT_LE(e.data.data() + e.data.size(), cut.data() + cut.size());
        }
    }
}

TEST(ResReaders, CorruptLengthsAreRefused) {
    std::vector<uint8_t> file = ProgramRes();
    // A .res file opens with an empty entry of 32 bytes, so the first real one starts at offset
    // 32. A size of 0xFFFFFFFF rounded up to a multiple of four wraps to 0 in 32 bits, so a check
    // made after such rounding would let it through.
    const struct {
        size_t offset;
        uint32_t value;
    } cases[] = {
        {32, 0xFFFFFFFF},  // data size of the first real entry
        {36, 0xFFFFFFF0},  // its header size
        {36, 4},           // a header shorter than its fixed fields
    };
    for (const auto& c : cases) {
        // Every case starts from a fresh copy, so exactly one field is wrong at a time.
        std::vector<uint8_t> bad = file;
        std::memcpy(bad.data() + c.offset, &c.value, 4);
        EXPECT_FALSE(res::ParseResFile(bad)) << c.offset;
    }
}

TEST(ResReaders, TemplatesRefuseTruncationAndBadHeaders) {
    auto menu = Resource(MAKEINTRESOURCEA(141), RT_MENU);
    auto accel = Resource(MAKEINTRESOURCEA(113), RT_ACCELERATOR);
    ASSERT_FALSE(menu.empty());
    // Unlike the whole file, a template has no shorter form that is valid: its last entry carries
    // the end mark, so every cut loses it and must be refused.
    for (size_t n = 0; n < menu.size(); ++n) EXPECT_FALSE(res::ParseMenu(menu.first(n))) << n;
    for (size_t n = 0; n < accel.size(); ++n) EXPECT_FALSE(res::ParseAccelerators(accel.first(n))) << n;
    std::vector<uint8_t> extended(menu.begin(), menu.end());
    extended[0] = 1;  // extended menus are not read
    EXPECT_FALSE(res::ParseMenu(extended));
    // Version 0 is accepted, but the header size that follows claims 65535 more bytes where the
    // data has already ended.
    const uint8_t hugeHeader[] = {0, 0, 0xFF, 0xFF};
    EXPECT_FALSE(res::ParseMenu(hugeHeader));

    HRSRC group = FindResourceA(nullptr, MAKEINTRESOURCEA(101), RT_GROUP_ICON);
    ASSERT_TRUE(group);
    // The group only lists the images and their ids. PickIcon chooses one for a size of 32, and
    // its id then names the separate RT_ICON resource with the pixels.
    auto id = res::PickIcon(Resource(MAKEINTRESOURCEA(101), RT_GROUP_ICON), 32);
    ASSERT_TRUE(id);
    auto image = Resource(MAKEINTRESOURCEA(*id), RT_ICON);
    ASSERT_TRUE(res::ParseIconImage(image));
    // Steps of seven bytes keep the number of cuts small while still hitting the header, the
    // colours and the masks at uneven offsets.
    for (size_t n = 0; n < image.size(); n += 7) EXPECT_FALSE(res::ParseIconImage(image.first(n))) << n;
    std::vector<uint8_t> wide(image.begin(), image.end());
    const int32_t width = 100000;
    // The width follows the four-byte size field of the bitmap header. At 100000 pixels the image
    // would need far more bytes than it has.
    std::memcpy(wide.data() + 4, &width, 4);
    EXPECT_FALSE(res::ParseIconImage(wide));
}

TEST(ResReaders, NamesByNumberTextOrHashNumber) {
    EXPECT_EQ(res::IdFromName(MAKEINTRESOURCEA(141)), (res::Id{true, 141, ""}));
    EXPECT_EQ(res::IdFromName("#141"), (res::Id{true, 141, ""}));
    // Text names are folded to upper case, so a lookup ignores case. A # makes a number only when
    // digits follow it, and "#x" remains a text name.
    EXPECT_EQ(res::IdFromName("menu"), (res::Id{false, 0, "MENU"}));
    EXPECT_EQ(res::IdFromName("#x"), (res::Id{false, 0, "#X"}));
}

}  // namespace
