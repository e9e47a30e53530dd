// The pixels of a top-level window as the Win32 layer composes them: the menu
// bar (non-client area drawn by us) at the top, the client area below it. GDI
// device contexts of a window draw into this memory; the window layer shows it
// on the host surface when something marked it dirty.
#pragma once

#include <windows.h>

#include <cstdint>

namespace umbra::win32 {

struct WindowSurface {
    uint32_t* pixels = nullptr;  // BGRX, top-down
    int width = 0;               // the whole window: menu bar plus client area
    int height = 0;
    int pitch = 0;       // bytes between rows
    int clientLeft = 0;  // where the client area starts inside it
    int clientTop = 0;   // (the height of the menu bar)
    int clientWidth = 0;
    int clientHeight = 0;
};

// The surface of `window`'s top-level window with the client rectangle of
// `window` itself (a child window's client area lies inside its parent's).
// False for a handle that names no window.
bool SurfaceOfWindow(HWND window, WindowSurface* surface);

// Marks the top-level window's pixels as changed so that they reach the host
// surface at the next pump of the message queue (or at once when `now`).
void MarkSurfaceDirty(HWND window, bool now = false);

}  // namespace umbra::win32
