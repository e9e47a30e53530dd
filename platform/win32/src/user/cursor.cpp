// Cursors and icons, and the pointer: the system arrow (a 32x32 monochrome
// cursor with AND and XOR masks), icons from the program's icon groups,
// GetIconInfo through GDI bitmaps, SetCursor/ShowCursor (hidden when the
// cursor is null or the show count is negative), ClipCursor and the pointer's
// position on the desktop.
#include "handle_table.h"
#include "resources.h"
#include "user.h"

#include "umbra/trace.h"

#include <algorithm>

namespace umbra::win32 {
namespace {

// Keeps cursors and icons as pixel records behind handles, and passes pointer visibility, position
// and confinement on to the host. Find turns a handle into a record, either the built-in arrow or
// an entry that LoadIconA added to the table; GetIconInfo and IconPixels read pixels from there.
// The current cursor, show count and clip rectangle sit in one shared Cursors object. SetCursor
// and ShowCursor change the first two and reach the host through ApplyCursor.
struct CursorRecord {
    bool icon = false;
    int width = 32, height = 32;
    POINT hotspot{0, 0};
    std::vector<uint8_t> andMask;  // 1 bit a pixel, rows of width/8 bytes, 1 keeps the screen
    std::vector<uint8_t> xorMask;  // monochrome cursors: 1 inverts (white over black)
    std::vector<uint32_t> colour;  // colour icons: BGRA, top-down; empty for monochrome
};

struct Cursors {
    HandleTable<HANDLE, CursorRecord> records{0x40020};
    HCURSOR current = nullptr;
    // Zero or more lets the pointer show; each ShowCursor call moves it by one, without limits.
    int showCount = 0;
    bool clipped = false;
    // Meaningful only while `clipped` is true; releasing the clip leaves the old rectangle here.
    RECT clip{};
};

Cursors& TheCursors() {
    static Cursors cursors;
    return cursors;
}

constexpr uintptr_t kArrow = 0x40010;

// The arrow: 'X' black outline, '.' white inside, ' ' transparent.
constexpr const char* kArrowShape[] = {
    "X",         "XX",        "X.X",        "X..X",        "X...X",        "X....X",   "X.....X",
    "X......X",  "X.......X", "X........X", "X.........X", "X......XXXXX", "X...X..X", "X..XX..X",
    "X.X  X..X", "XX   X..X", "X     X..X", "      X..X",  "       XX",
};

// Starts fully transparent (AND all ones, XOR all zeros) and then clears the AND bit of each shape
// pixel; white pixels also get their XOR bit, black ones do not.
CursorRecord MakeArrow() {
    CursorRecord c;
    c.andMask.assign(32 * 4, 0xFF);
    c.xorMask.assign(32 * 4, 0x00);
    for (int y = 0; y < static_cast<int>(std::size(kArrowShape)); ++y)
        for (int x = 0; kArrowShape[y][x]; ++x) {
            char p = kArrowShape[y][x];
            if (p == ' ') continue;
            // The leftmost pixel is the highest bit. The white pixel at row 10, column 9 lands in
            // byte 10 * 4 + 1 = 41 with bit 0x40.
            uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
            c.andMask[static_cast<size_t>(y * 4 + x / 8)] &= static_cast<uint8_t>(~bit);
            if (p == '.') c.xorMask[static_cast<size_t>(y * 4 + x / 8)] |= bit;
        }
    return c;
}

// The record stays owned by the static or the table, so callers only borrow the pointer; they must
// check for null.
CursorRecord* Find(HANDLE handle) {
    // The arrow sits below the table's handles and lives as long as the program.
    if (reinterpret_cast<uintptr_t>(handle) == kArrow) {
        static CursorRecord arrow = MakeArrow();
        return &arrow;
    }
    return TheCursors().records.Find(handle);
}

}  // namespace

// Gives colour pixels only: an unknown handle or a monochrome cursor such as the arrow returns
// false and leaves the outputs untouched.
bool IconPixels(HICON icon, std::vector<uint32_t>* pixels, int* width, int* height) {
    CursorRecord* c = Find(icon);
    if (!c || c->colour.empty()) return false;
    *pixels = c->colour;
    *width = c->width;
    *height = c->height;
    return true;
}

// Both conditions must hold, so SetCursor with a valid cursor does not undo a ShowCursor(FALSE).
// Call it after any change to either value, since the host does not see them otherwise.
void ApplyCursor() {
    umbra::host::Current().showPointer(TheCursors().current != nullptr && TheCursors().showCount >= 0);
}

}  // namespace umbra::win32

using namespace umbra::win32;
namespace host = umbra::host;

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
    // Every standard cursor shows as the arrow; programs bring no cursors.
    if (!instance && IS_INTRESOURCE(name) && reinterpret_cast<uintptr_t>(name) >= 32512 &&
        reinterpret_cast<uintptr_t>(name) <= 32651) {
        // Called for its side effect: the arrow's record is built on first use.
        Find(reinterpret_cast<HANDLE>(kArrow));
        return reinterpret_cast<HCURSOR>(kArrow);
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

// Goes from the icon group to one image id, then to the parsed image, and gives up with null at
// the first step that fails. The record it adds stays in the table until DestroyIcon.
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
    if (!instance) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    auto group = FindProgramResource(instance, name, RT_GROUP_ICON);
    if (!group) return nullptr;
    auto id = res::PickIcon(*group, 32);
    if (!id) return nullptr;
    auto parsed = ParseProgramResource(instance, MAKEINTRESOURCEA(*id), RT_ICON, res::ParseIconImage);
    if (!parsed) return nullptr;
    CursorRecord c;
    c.icon = true;
    c.width = parsed->width;
    c.height = parsed->height;
    c.hotspot = POINT{parsed->width / 2, parsed->height / 2};
    // CreateBitmap expects rows padded to 16 bits, so the stride rounds up to whole words: 17
    // pixels take 4 bytes, 48 take 6.
    const int stride = ((c.width + 15) / 16) * 2;
    c.andMask.assign(static_cast<size_t>(stride * c.height), 0);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (parsed->mask[static_cast<size_t>(y * c.width + x)])
                c.andMask[static_cast<size_t>(y * stride + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    // A non-empty colour vector is what marks the record as a colour icon for IconPixels and
    // GetIconInfo.
    c.colour = std::move(parsed->colour);
    return static_cast<HICON>(TheCursors().records.Add(std::move(c)));
}

BOOL WINAPI DestroyIcon(HICON icon) {
    auto key = reinterpret_cast<uintptr_t>(icon);
    if (key == kArrow) return TRUE;  // shared system cursor
    // FALSE when the table has no such handle, as on a second destroy.
    return TheCursors().records.Erase(icon) ? TRUE : FALSE;
}

BOOL WINAPI DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

// Creates new bitmaps on every call, which the caller owns and must delete; the record itself is
// not changed.
BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info) {
    CursorRecord* c = Find(icon);
    if (!c || !info) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    *info = ICONINFO{};
    info->fIcon = c->icon ? TRUE : FALSE;
    info->xHotspot = static_cast<DWORD>(c->hotspot.x);
    info->yHotspot = static_cast<DWORD>(c->hotspot.y);
    if (c->colour.empty()) {
        // Monochrome: AND mask on top of the XOR mask, twice the height.
        std::vector<uint8_t> bits(c->andMask);
        // For the arrow this makes 256 bytes, the first 128 being the AND mask, and so a 32x64
        // bitmap.
        bits.insert(bits.end(), c->xorMask.begin(), c->xorMask.end());
        info->hbmMask = CreateBitmap(c->width, c->height * 2, 1, 1, bits.data());
        info->hbmColor = nullptr;
    } else {
        info->hbmMask = CreateBitmap(c->width, c->height, 1, 1, c->andMask.data());
        info->hbmColor = CreateBitmap(c->width, c->height, 1, 32, c->colour.data());
    }
    return info->hbmMask ? TRUE : FALSE;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
    HCURSOR old = TheCursors().current;
    TheCursors().current = cursor;
    // Programs often set the same cursor on each mouse move; the host hears only of a change.
    if (old != cursor) ApplyCursor();
    return old;
}

HCURSOR WINAPI GetCursor(void) { return TheCursors().current; }

// Calls must balance: from 0, two hides give -2, and only the second show after them, back at 0,
// brings the pointer back.
int WINAPI ShowCursor(BOOL show) {
    TheCursors().showCount += show ? 1 : -1;
    ApplyCursor();
    return TheCursors().showCount;
}

BOOL WINAPI ClipCursor(const RECT* rect) {
    if (!rect) {
        TheCursors().clipped = false;
        umbra::host::Current().confinePointer(nullptr);
        return TRUE;
    }
    TheCursors().clipped = true;
    TheCursors().clip = *rect;
    // The host gets the four edges, not a width and height.
    const int r[4] = {rect->left, rect->top, rect->right, rect->bottom};
    umbra::host::Current().confinePointer(r);
    // The pointer moves inside at once, as on Windows.
    POINT p;
    GetCursorPos(&p);
    // Right and bottom lie outside the rectangle, hence the -1: with edges 0 and 640, x 700
    // becomes 639. An empty rectangle is left out because std::clamp needs its lower bound not
    // above the upper one.
    if (!PtInRect(rect, p) && rect->right > rect->left && rect->bottom > rect->top)
        SetCursorPos(std::clamp<int>(p.x, rect->left, rect->right - 1),
                     std::clamp<int>(p.y, rect->top, rect->bottom - 1));
    return TRUE;
}

BOOL WINAPI GetClipCursor(LPRECT rect) {
    if (!rect) return FALSE;
    // Without a clip the answer is the whole virtual screen, whose origin can be negative: left
    // -1920 and width 3840 give right 1920.
    if (TheCursors().clipped)
        *rect = TheCursors().clip;
    else
        *rect = RECT{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                     GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                     GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    return TRUE;
}

// Asks the host each time instead of reading CursorPosition.
BOOL WINAPI GetCursorPos(LPPOINT p) {
    if (!p) return FALSE;
    int x = 0, y = 0;
    umbra::host::Current().getPointer(&x, &y);
    *p = POINT{x, y};
    return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
    umbra::host::Current().setPointer(x, y);
    // Keeps the stored position in step with the one just given to the host.
    CursorPosition() = POINT{x, y};
    return TRUE;
}

BOOL WINAPI MessageBeep(UINT type) {
    UMBRA_FIXME("no sound is played (type 0x%x)", type);
    return TRUE;
}
