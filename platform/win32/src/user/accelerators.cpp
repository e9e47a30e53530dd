// Accelerator tables: loaded from resources or built from ACCEL arrays, and
// TranslateAcceleratorA, which turns a matching key message into WM_COMMAND
// (or WM_SYSCOMMAND for a system-menu command) sent to the window.
#include "handle_table.h"
#include "resources.h"
#include "user.h"

#include <vector>

namespace umbra::win32 {
namespace {

// Built on the first call and shared by all the functions below, so a handle from loading and one
// from creating are looked up and erased the same way.
HandleTable<HACCEL, std::vector<ACCEL>>& Tables() {
    static HandleTable<HACCEL, std::vector<ACCEL>> tables(0x30010);
    return tables;
}

HACCEL Add(std::vector<ACCEL> table) { return Tables().Add(std::move(table)); }

}  // namespace
}  // namespace umbra::win32

using namespace umbra::win32;

HACCEL WINAPI LoadAcceleratorsA(HINSTANCE instance, LPCSTR name) {
    auto entries = ParseProgramResource(instance, name, RT_ACCELERATOR, res::ParseAccelerators);
    if (!entries) return nullptr;
    std::vector<ACCEL> table;
    for (const res::Accel& a : *entries) table.push_back(ACCEL{a.flags, a.key, a.command});
    return Add(std::move(table));
}

HACCEL WINAPI CreateAcceleratorTableA(LPACCEL entries, int count) {
    // A count of zero or less is refused before `entries + count` is formed, so the range copied
    // is never empty or reversed.
    if (!entries || count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Add(std::vector<ACCEL>(entries, entries + count));
}

int WINAPI CopyAcceleratorTableA(HACCEL handle, LPACCEL out, int count) {
    const std::vector<ACCEL>* table = Tables().Find(handle);
    if (!table) return 0;
    // With no buffer the call reports the table's size, so a caller can allocate first and copy
    // with a second call.
    if (!out) return static_cast<int>(table->size());
    int n = std::min<int>(count, static_cast<int>(table->size()));
    for (int i = 0; i < n; ++i) out[i] = (*table)[static_cast<size_t>(i)];
    return n;
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL handle) { return Tables().Erase(handle) ? TRUE : FALSE; }

int WINAPI TranslateAcceleratorA(HWND window, HACCEL handle, LPMSG msg) {
    const std::vector<ACCEL>* table = Tables().Find(handle);
    if (!msg || !table || !IsWindow(window)) return 0;
    const UINT m = msg->message;
    bool keyDown = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    bool character = m == WM_CHAR || m == WM_SYSCHAR;
    if (!keyDown && !character) return 0;
    // Bit 29 of a key message's lParam is set while Alt is held.
    const bool alt = (msg->lParam & (1 << 29)) != 0;
    const bool shift = KeyDown(VK_SHIFT), control = KeyDown(VK_CONTROL);
    for (const ACCEL& a : *table) {
        bool virtualKey = (a.fVirt & FVIRTKEY) != 0;
        if (virtualKey) {
            if (!keyDown || msg->wParam != a.key) continue;
            // Modifiers must match exactly: an entry for Ctrl+S does not fire on Ctrl+Shift+S.
            // Character entries skip this test, since the character already reflects Shift and
            // Control.
            if (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != control) continue;
        } else {
            if (!character || msg->wParam != a.key) continue;
        }
        if (((a.fVirt & FALT) != 0) != alt) continue;
        // While the window or its application is disabled the key is eaten
        // without a command, as with a disabled menu item.
        if (!IsWindowEnabled(window)) return 1;
        // Returning 0 leaves the key unhandled, so the caller goes on to dispatch it.
        if (MenuTrackingActive()) return 0;
        // Command 0xF060 (SC_CLOSE) goes out as WM_SYSCOMMAND. Command 101 goes out as WM_COMMAND
        // with wParam 0x00010065, whose high word 1 marks an accelerator.
        UINT message = (a.cmd & 0xF000) == 0xF000 ? WM_SYSCOMMAND : WM_COMMAND;
        SendMessageA(window, message, message == WM_COMMAND ? MAKEWPARAM(a.cmd, 1) : a.cmd, 0);
        return 1;
    }
    return 0;
}
