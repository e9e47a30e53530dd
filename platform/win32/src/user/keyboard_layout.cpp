// The keyboard layout: the US keyboard's scan codes (set 1, which key
// messages carry in lParam) and characters for each virtual key, behind
// MapVirtualKey and GetKeyboardLayout.
#include "user.h"

#include <array>

namespace umbra::win32 {
namespace {

constexpr UINT kExtended = 0xE000;  // the prefix byte of an extended key's scan code

// Both tables below use this pair; in kCharacters the scan field holds a character code instead of
// a scan code.
struct KeyCode {
    int vk;
    UINT scan;  // with kExtended for an extended key
};

// clang-format off
constexpr KeyCode kScanCodes[] = {
    {VK_ESCAPE, 0x01}, {'1', 0x02}, {'2', 0x03}, {'3', 0x04}, {'4', 0x05}, {'5', 0x06}, {'6', 0x07},
    {'7', 0x08}, {'8', 0x09}, {'9', 0x0A}, {'0', 0x0B}, {VK_OEM_MINUS, 0x0C}, {VK_OEM_PLUS, 0x0D},
    {VK_BACK, 0x0E}, {VK_TAB, 0x0F}, {'Q', 0x10}, {'W', 0x11}, {'E', 0x12}, {'R', 0x13}, {'T', 0x14},
    {'Y', 0x15}, {'U', 0x16}, {'I', 0x17}, {'O', 0x18}, {'P', 0x19}, {VK_OEM_4, 0x1A}, {VK_OEM_6, 0x1B},
    {VK_RETURN, 0x1C}, {VK_CONTROL, 0x1D}, {VK_LCONTROL, 0x1D}, {'A', 0x1E}, {'S', 0x1F}, {'D', 0x20},
    {'F', 0x21}, {'G', 0x22}, {'H', 0x23}, {'J', 0x24}, {'K', 0x25}, {'L', 0x26}, {VK_OEM_1, 0x27},
    {VK_OEM_7, 0x28}, {VK_OEM_3, 0x29}, {VK_SHIFT, 0x2A}, {VK_LSHIFT, 0x2A}, {VK_OEM_5, 0x2B}, {'Z', 0x2C},
    {'X', 0x2D}, {'C', 0x2E}, {'V', 0x2F}, {'B', 0x30}, {'N', 0x31}, {'M', 0x32}, {VK_OEM_COMMA, 0x33},
    {VK_OEM_PERIOD, 0x34}, {VK_OEM_2, 0x35}, {VK_RSHIFT, 0x36}, {VK_MULTIPLY, 0x37}, {VK_MENU, 0x38},
    {VK_LMENU, 0x38}, {VK_SPACE, 0x39}, {VK_CAPITAL, 0x3A}, {VK_F1, 0x3B}, {VK_F2, 0x3C}, {VK_F3, 0x3D},
    {VK_F4, 0x3E}, {VK_F5, 0x3F}, {VK_F6, 0x40}, {VK_F7, 0x41}, {VK_F8, 0x42}, {VK_F9, 0x43}, {VK_F10, 0x44},
    {VK_NUMLOCK, 0x45}, {VK_SCROLL, 0x46}, {VK_NUMPAD7, 0x47}, {VK_NUMPAD8, 0x48}, {VK_NUMPAD9, 0x49},
    {VK_SUBTRACT, 0x4A}, {VK_NUMPAD4, 0x4B}, {VK_NUMPAD5, 0x4C}, {VK_NUMPAD6, 0x4D}, {VK_ADD, 0x4E},
    {VK_NUMPAD1, 0x4F}, {VK_NUMPAD2, 0x50}, {VK_NUMPAD3, 0x51}, {VK_NUMPAD0, 0x52}, {VK_DECIMAL, 0x53},
    {VK_OEM_102, 0x56}, {VK_F11, 0x57}, {VK_F12, 0x58}, {VK_F13, 0x64}, {VK_F14, 0x65}, {VK_F15, 0x66},
    {VK_F16, 0x67}, {VK_F17, 0x68}, {VK_F18, 0x69}, {VK_F19, 0x6A}, {VK_F20, 0x6B}, {VK_F21, 0x6C},
    {VK_F22, 0x6D}, {VK_F23, 0x6E}, {VK_F24, 0x76}, {VK_PAUSE, 0x45},
    {VK_RCONTROL, kExtended | 0x1D}, {VK_DIVIDE, kExtended | 0x35}, {VK_SNAPSHOT, kExtended | 0x37},
    {VK_RMENU, kExtended | 0x38}, {VK_HOME, kExtended | 0x47}, {VK_UP, kExtended | 0x48},
    {VK_PRIOR, kExtended | 0x49}, {VK_LEFT, kExtended | 0x4B}, {VK_RIGHT, kExtended | 0x4D},
    {VK_END, kExtended | 0x4F}, {VK_DOWN, kExtended | 0x50}, {VK_NEXT, kExtended | 0x51},
    {VK_INSERT, kExtended | 0x52}, {VK_DELETE, kExtended | 0x53}, {VK_LWIN, kExtended | 0x5B},
    {VK_RWIN, kExtended | 0x5C}, {VK_APPS, kExtended | 0x5D},
};

// The unshifted characters of the keys that type one (letters as capitals,
// as MapVirtualKey gives them).
constexpr KeyCode kCharacters[] = {
    {VK_BACK, 0x08}, {VK_TAB, '\t'}, {VK_RETURN, '\r'}, {VK_ESCAPE, 0x1B}, {VK_SPACE, ' '},
    {VK_OEM_1, ';'}, {VK_OEM_PLUS, '='}, {VK_OEM_COMMA, ','}, {VK_OEM_MINUS, '-'}, {VK_OEM_PERIOD, '.'},
    {VK_OEM_2, '/'}, {VK_OEM_3, '`'}, {VK_OEM_4, '['}, {VK_OEM_5, '\\'}, {VK_OEM_6, ']'}, {VK_OEM_7, '\''},
    {VK_OEM_102, '\\'}, {VK_MULTIPLY, '*'}, {VK_ADD, '+'}, {VK_SUBTRACT, '-'}, {VK_DECIMAL, '.'},
    {VK_DIVIDE, '/'},
};
// clang-format on

UINT ScanOf(int vk) {
    for (const KeyCode& k : kScanCodes)
        if (k.vk == vk) return k.scan;
    // 0 means that the table has no scan code for the key.
    return 0;
}

// The virtual key of a scan code (with kExtended for an extended one);
// `sides` tells the left and right Shift, Ctrl and Alt apart.
UINT VirtualKeyOf(UINT scan, bool sides) {
    // Only the 0xE0 prefix marks an extended key; a code with another prefix is treated as its low
    // byte alone.
    const bool extended = (scan & 0xFF00) == kExtended;
    const UINT code = scan & 0xFF;
    // Without sides the prefix is dropped before the switch, so 0xE01D becomes 0x1D and gives
    // VK_CONTROL. With sides it is kept, and the same code gives VK_RCONTROL.
    switch (sides ? code | (extended ? kExtended : 0) : code) {
    case 0x2A: return sides ? VK_LSHIFT : VK_SHIFT;
    case 0x36: return sides ? VK_RSHIFT : VK_SHIFT;
    case 0x1D: return sides ? VK_LCONTROL : VK_CONTROL;
    case 0x38: return sides ? VK_LMENU : VK_MENU;
    case kExtended | 0x1D: return VK_RCONTROL;
    case kExtended | 0x38: return VK_RMENU;
    default: break;
    }
    // An extended code is tried with its prefix first, so 0xE047 gives VK_HOME while 0x47 gives
    // VK_NUMPAD7. If that finds nothing the plain code is used: 0xE01C has no entry and falls back
    // to 0x1C, VK_RETURN. The first entry in the table wins, so 0x45 gives VK_NUMLOCK, which
    // stands before VK_PAUSE; keep that order.
    for (UINT want : {sides && extended ? code | kExtended : code, code})
        for (const KeyCode& k : kScanCodes)
            if (k.scan == want) return static_cast<UINT>(k.vk);
    return 0;
}

UINT CharacterOf(int vk) {
    // The virtual keys of letters and digits equal their ASCII codes, so they need no table
    // entries.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return static_cast<UINT>(vk);
    // VK_NUMPAD5 lies five above VK_NUMPAD0 and so gives '5'.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<UINT>('0' + vk - VK_NUMPAD0);
    for (const KeyCode& k : kCharacters)
        if (k.vk == vk) return k.scan;
    // 0 for a key that types no character, such as VK_F1.
    return 0;
}

// The single conversion behind all four MapVirtualKey exports. A code with no counterpart gives 0
// without setting an error; only an unknown type sets one.
UINT Map(UINT code, UINT type) {
    switch (type) {
    // The prefix is cut off here, so VK_HOME (0xE047) gives 0x47. Mapping that back with
    // MAPVK_VSC_TO_VK yields VK_NUMPAD7, not VK_HOME.
    case MAPVK_VK_TO_VSC: return ScanOf(static_cast<int>(code)) & 0xFF;
    case MAPVK_VSC_TO_VK: return VirtualKeyOf(code & 0xFF, false);
    case MAPVK_VK_TO_CHAR: return CharacterOf(static_cast<int>(code));
    case MAPVK_VSC_TO_VK_EX: return VirtualKeyOf((code & 0xFF00) == kExtended ? code : code & 0xFF, true);
    // Keeps the prefix, so VK_RCONTROL gives 0xE01D.
    case MAPVK_VK_TO_VSC_EX: return ScanOf(static_cast<int>(code));
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

}  // namespace

// Builds just the scan code (bits 16 to 23) and the extended flag (bit 24) of a key message's
// lParam; the repeat count and the other state bits stay 0. VK_HOME, 0xE047, gives 0x01470000.
LPARAM ScanCodeParam(int vk, bool alternate) {
    UINT scan = ScanOf(vk);
    if (alternate) {
        // The right Shift has a scan code of its own and no prefix, while the right Ctrl, the
        // right Alt and the keypad's Enter share the main key's code and differ by the extended
        // flag. An alternate VK_RETURN therefore gives 0x011C0000, an alternate VK_SHIFT
        // 0x00360000.
        if (vk == VK_SHIFT) scan = 0x36;
        if (vk == VK_CONTROL || vk == VK_MENU || vk == VK_RETURN) scan |= kExtended;
    }
    LPARAM param = static_cast<LPARAM>(scan & 0xFF) << 16;
    if (scan & kExtended) param |= LPARAM{1} << 24;
    return param;
}

}  // namespace umbra::win32

using namespace umbra::win32;

UINT WINAPI MapVirtualKeyA(UINT code, UINT type) { return Map(code, type); }
UINT WINAPI MapVirtualKeyW(UINT code, UINT type) { return Map(code, type); }
// The layout handle is ignored, since the tables describe one layout.
UINT WINAPI MapVirtualKeyExA(UINT code, UINT type, HKL) { return Map(code, type); }
UINT WINAPI MapVirtualKeyExW(UINT code, UINT type, HKL) { return Map(code, type); }

// English (United States), keyboard and language alike.
HKL WINAPI GetKeyboardLayout(DWORD) { return reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04090409)); }
