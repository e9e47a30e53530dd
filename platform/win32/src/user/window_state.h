// State kept behind a window in its extra bytes (the class's cbWndExtra), as
// the Win32 controls and dialogs keep theirs: made when the window is created,
// owned by the window from then on, and deleted at its WM_NCDESTROY. A handle
// that names no window, or a window of another class, has none.
#pragma once

#include <windows.h>

#include <memory>

namespace umbra::win32 {

template <typename State>
State* WindowState(HWND window, int offset) {
    return reinterpret_cast<State*>(GetWindowLongPtrA(window, offset));
}

// Gives `state` to the window; returns it, now owned by the window.
template <typename State>
State* AttachWindowState(HWND window, int offset, std::unique_ptr<State> state) {
    State* owned = state.release();
    SetWindowLongPtrA(window, offset, reinterpret_cast<LONG_PTR>(owned));
    return owned;
}

// Deletes the window's state and clears its slot; for WM_NCDESTROY.
template <typename State>
void FreeWindowState(HWND window, int offset) {
    std::unique_ptr<State> freed(reinterpret_cast<State*>(SetWindowLongPtrA(window, offset, 0)));
}

}  // namespace umbra::win32
