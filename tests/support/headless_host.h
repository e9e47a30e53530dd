// Test set-up on the headless host: starting it afresh and opening a plain
// top-level window on it.
#pragma once

#include <windows.h>

#include "umbra/host.h"

#include <cstdlib>

namespace umbra_test {

// Starts the headless host afresh on the script file `script` (null: none)
// and, when given, the display list `displays` (otherwise the setting stays).
inline void StartHeadlessHost(const char* script, const char* displays = nullptr) {
    setenv("UMBRA_HOST", "headless", 1);
    if (displays) setenv("UMBRA_DISPLAY", displays, 1);
    if (script)
        setenv("UMBRA_SCRIPT", script, 1);
    else
        unsetenv("UMBRA_SCRIPT");
    umbra::host::Override(nullptr);
}

// What a test window is made of; the class is registered with `proc` on
// first use.
struct WindowSpec {
    const char* className;
    WNDPROC proc = DefWindowProcA;
    const char* title = "main";
    DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    int x = 0, y = 0, width = 200, height = 150;
    HMENU menu = nullptr;
    HINSTANCE instance = nullptr;
};

inline HWND CreateTestWindow(const WindowSpec& spec) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = spec.proc;
    wc.hInstance = spec.instance;
    wc.lpszClassName = spec.className;
    RegisterClassA(&wc);
    return CreateWindowExA(0, spec.className, spec.title, spec.style, spec.x, spec.y, spec.width, spec.height, nullptr,
                           spec.menu, spec.instance, nullptr);
}

}  // namespace umbra_test
