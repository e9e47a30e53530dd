// The headless host's script: one action per line, `#` starts a comment.
// Parsing is separate from carrying out so that a bad line is reported with
// its number before anything runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace umbra::host {

struct ScriptLine {
    enum class Kind {
        Wait,     // a: idle passes
        KeyDown,  // a: virtual key
        KeyUp,
        Key,        // down then up
        Type,       // text
        MouseMove,  // a, b: client position
        MouseDown,  // c: button (0 left, 1 right, 2 middle, 3 x1, 4 x2), a, b: position
        MouseUp,
        MouseLeave,  // the pointer leaves the window
        Resize,      // a, b: window size
        Minimize,
        Maximize,
        Restore,
        FocusLost,
        FocusBack,
        Display,  // d: which display (1 the first), a, b, c: width, height, refresh rate
        Capture,  // text: file name
        Memory,   // text: file name the process's memory is added to
        Close,
    };
    Kind kind = Kind::Wait;
    int a = 0, b = 0, c = 0, d = 1;
    std::string text;
    int line = 0;  // 1-based line number in the script
};

// Parses a whole script. On failure returns false with the 1-based number of
// the first line it cannot read.
bool ParseScript(std::string_view text, std::vector<ScriptLine>* lines, int* badLine);

// The virtual-key code for a `VK_` name or a single letter or digit; 0 when
// the name is unknown.
int VirtualKeyByName(std::string_view name);

}  // namespace umbra::host
