// The Win32 virtual keys the host reports and scripts name, with their
// documented values. The host sits below the Win32 layer, so this is its one
// copy of them: the SDL key map, the script's key names and the headless
// keyboard all read this table.
#pragma once

#include <string_view>

namespace umbra::host {

struct VirtualKeyName {
    std::string_view name;
    int code = 0;
};

// Letters and digits are their own upper-case character codes and need no name.
inline constexpr VirtualKeyName kVirtualKeys[] = {
    {"VK_BACK", 0x08},     {"VK_TAB", 0x09},       {"VK_RETURN", 0x0D},    {"VK_SHIFT", 0x10},
    {"VK_CONTROL", 0x11},  {"VK_MENU", 0x12},      {"VK_PAUSE", 0x13},     {"VK_CAPITAL", 0x14},
    {"VK_ESCAPE", 0x1B},   {"VK_SPACE", 0x20},     {"VK_PRIOR", 0x21},     {"VK_NEXT", 0x22},
    {"VK_END", 0x23},      {"VK_HOME", 0x24},      {"VK_LEFT", 0x25},      {"VK_UP", 0x26},
    {"VK_RIGHT", 0x27},    {"VK_DOWN", 0x28},      {"VK_SNAPSHOT", 0x2C},  {"VK_INSERT", 0x2D},
    {"VK_DELETE", 0x2E},   {"VK_NUMPAD0", 0x60},   {"VK_NUMPAD1", 0x61},   {"VK_NUMPAD2", 0x62},
    {"VK_NUMPAD3", 0x63},  {"VK_NUMPAD4", 0x64},   {"VK_NUMPAD5", 0x65},   {"VK_NUMPAD6", 0x66},
    {"VK_NUMPAD7", 0x67},  {"VK_NUMPAD8", 0x68},   {"VK_NUMPAD9", 0x69},   {"VK_MULTIPLY", 0x6A},
    {"VK_ADD", 0x6B},      {"VK_SUBTRACT", 0x6D},  {"VK_DECIMAL", 0x6E},   {"VK_DIVIDE", 0x6F},
    {"VK_F1", 0x70},       {"VK_F2", 0x71},        {"VK_F3", 0x72},        {"VK_F4", 0x73},
    {"VK_F5", 0x74},       {"VK_F6", 0x75},        {"VK_F7", 0x76},        {"VK_F8", 0x77},
    {"VK_F9", 0x78},       {"VK_F10", 0x79},       {"VK_F11", 0x7A},       {"VK_F12", 0x7B},
    {"VK_F13", 0x7C},      {"VK_F14", 0x7D},       {"VK_F15", 0x7E},       {"VK_F16", 0x7F},
    {"VK_F17", 0x80},      {"VK_F18", 0x81},       {"VK_F19", 0x82},       {"VK_F20", 0x83},
    {"VK_F21", 0x84},      {"VK_F22", 0x85},       {"VK_F23", 0x86},       {"VK_F24", 0x87},
    {"VK_LWIN", 0x5B},     {"VK_RWIN", 0x5C},      {"VK_APPS", 0x5D},      {"VK_NUMLOCK", 0x90},
    {"VK_SCROLL", 0x91},   {"VK_LSHIFT", 0xA0},    {"VK_RSHIFT", 0xA1},    {"VK_LCONTROL", 0xA2},
    {"VK_RCONTROL", 0xA3}, {"VK_LMENU", 0xA4},     {"VK_RMENU", 0xA5},     {"VK_OEM_1", 0xBA},
    {"VK_OEM_PLUS", 0xBB}, {"VK_OEM_COMMA", 0xBC}, {"VK_OEM_MINUS", 0xBD}, {"VK_OEM_PERIOD", 0xBE},
    {"VK_OEM_2", 0xBF},    {"VK_OEM_3", 0xC0},     {"VK_OEM_4", 0xDB},     {"VK_OEM_5", 0xDC},
    {"VK_OEM_6", 0xDD},    {"VK_OEM_7", 0xDE},
};

// The code of a name in the table; 0 when it is not there.
constexpr int VirtualKeyCode(std::string_view name) {
    for (const VirtualKeyName& key : kVirtualKeys)
        if (key.name == name) return key.code;
    return 0;
}

// The same for a name the code spells out, checked while compiling: a name
// that is not in the table does not build.
consteval int Vk(std::string_view name) {
    const int code = VirtualKeyCode(name);
    if (code == 0) throw "not a virtual-key name";
    return code;
}

}  // namespace umbra::host
