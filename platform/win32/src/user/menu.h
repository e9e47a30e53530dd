// Menus inside the layer: records behind HMENU and what drawing and
// tracking need of them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace umbra::win32 {

struct MenuItemRecord {
    std::string text;  // '&' marks the mnemonic; after '\t' the accelerator text
    UINT flags = 0;    // MF_SEPARATOR, MF_POPUP, MF_GRAYED, MF_DISABLED, MF_CHECKED
    UINT id = 0;
    HMENU popup = nullptr;
};

struct MenuRecord {
    std::vector<MenuItemRecord> items;
};

MenuRecord* FindMenuRecord(HMENU menu);

// The mnemonic of an item text, lower-case; 0 when it has none.
char MnemonicOf(const std::string& text);

}  // namespace umbra::win32
