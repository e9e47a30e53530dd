// The program's main window and message loop as the tests that stand in for
// the program build them: a 500 x 375 client area below menu 141, and a loop
// that tries accelerator table 113 before translating and dispatching.
#pragma once

#include <windows.h>

namespace umbra_test {

// The main window of the registered class `className`, shown.
inline HWND CreateProgramWindow(const char* className) {
    RECT r{0, 0, 500, 375};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, TRUE);
    HINSTANCE self = GetModuleHandleA(nullptr);
    return CreateWindowExA(0, className, "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                           r.right - r.left, r.bottom - r.top, nullptr, LoadMenuA(self, MAKEINTRESOURCEA(141)), self,
                           nullptr);
}

// Runs the loop until WM_QUIT; returns its exit code.
inline int RunProgramLoop(HWND window) {
    HACCEL accel = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(113));
    MSG msg{};
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        if (accel && IsWindow(window) && TranslateAcceleratorA(window, accel, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    DestroyAcceleratorTable(accel);
    return static_cast<int>(msg.wParam);
}

}  // namespace umbra_test
