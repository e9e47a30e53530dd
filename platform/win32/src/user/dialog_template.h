// The standard binary dialog template (DIALOG, not DIALOGEX) as the resource
// compiler writes it: the dialog's styles, place, caption and font, then one
// item per control. Parsing is bounded: a template that ends early, or whose
// strings run past its end, is refused rather than read beyond.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace umbra::win32 {

struct DialogItemTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    WORD id = 0;
    std::string className;  // "BUTTON", "STATIC", "COMBOBOX"... for the predefined atoms
    std::string text;
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    WORD pointSize = 0;  // with DS_SETFONT
    std::string faceName;
    std::vector<DialogItemTemplate> items;
};

// False for a template that is truncated, malformed or of the extended kind.
bool ParseDialogTemplate(std::span<const uint8_t> bytes, DialogTemplate* out);

}  // namespace umbra::win32
