// Input state: the active window and the application's activation, the
// keyboard focus, mouse capture, the key state behind GetKeyState and
// GetAsyncKeyState, and the pointer's last known place.
#include "user.h"

#include <array>

namespace umbra::win32 {
namespace {

// One shared record for the whole layer. The window handles are kept as plain values and can
// outlive their windows, so the getters look them up with FindWindowRecord and return null for one
// that is gone.
struct InputState {
    HWND active = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;
    bool appActive = false;
    std::array<bool, 256> down{};
    // Set on a press and left set by the release, so a key tapped between two GetAsyncKeyState
    // calls still shows. GetAsyncKeyState clears it for the key asked about, ResetKeyState for
    // all.
    std::array<bool, 256> pressedSinceAsked{};
    POINT cursor{0, 0};
    // The virtual key that is armed, or 0 for none.
    int armedMenuKey = 0;
};

InputState& TheInput() {
    static InputState input;
    return input;
}

}  // namespace

void ResetKeyState() {
    TheInput().down.fill(false);
    TheInput().pressedSinceAsked.fill(false);
    TheInput().armedMenuKey = 0;
}

void ArmMenuKey(int vk) { TheInput().armedMenuKey = vk; }

void DisarmMenuKey() { TheInput().armedMenuKey = 0; }

// One-shot test: asking about Alt or F10 clears whatever is armed, even on a mismatch. With VK_F10
// armed, asking for VK_MENU returns false and a later ask for VK_F10 does too.
bool TakeArmedMenuKey(int vk) {
    if (vk != VK_MENU && vk != VK_F10) return false;  // the other keys disarm as they go down
    bool armed = TheInput().armedMenuKey == vk;
    TheInput().armedMenuKey = 0;
    return armed;
}

// Keeps the plain and the sided modifier keys in step. VK_RSHIFT sets VK_RSHIFT and VK_SHIFT;
// plain VK_SHIFT counts as the left key and sets VK_SHIFT and VK_LSHIFT.
void SetKeyDown(int vk, bool down) {
    auto set = [down](int k) {
        TheInput().down[static_cast<size_t>(k & 0xFF)] = down;
        if (down) TheInput().pressedSinceAsked[static_cast<size_t>(k & 0xFF)] = true;
    };
    set(vk);
    if (vk == VK_SHIFT || vk == VK_LSHIFT || vk == VK_RSHIFT)
        set(VK_SHIFT), set(vk == VK_RSHIFT ? VK_RSHIFT : VK_LSHIFT);
    if (vk == VK_CONTROL || vk == VK_LCONTROL || vk == VK_RCONTROL)
        set(VK_CONTROL), set(vk == VK_RCONTROL ? VK_RCONTROL : VK_LCONTROL);
    if (vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU) set(VK_MENU), set(vk == VK_RMENU ? VK_RMENU : VK_LMENU);
}

bool KeyDown(int vk) { return vk >= 0 && vk < 256 && TheInput().down[static_cast<size_t>(vk)]; }

// Falls back to the active window when no window has the focus or the focused one has been
// destroyed.
HWND KeyboardTarget() {
    const InputState& in = TheInput();
    if (in.focus && FindWindowRecord(in.focus)) return in.focus;
    return in.active;
}

HWND ActiveWindow() { return FindWindowRecord(TheInput().active) ? TheInput().active : nullptr; }

// Activation belongs to top-level windows, so a child's handle is replaced by that of its
// top-level window. Hidden windows and those being destroyed are refused. The order is
// WM_ACTIVATEAPP, then the old window's deactivation, then the new window's activation.
void ActivateWindow(HWND handle) {
    InputState& in = TheInput();
    Window* w = FindWindowRecord(handle);
    if (w) w = TopLevelOf(w);
    if (!w || !w->visible || w->destroying) return;
    handle = w->handle;
    HWND old = ActiveWindow();
    // The same window still goes on when the application was inactive, because WM_ACTIVATEAPP and
    // WM_ACTIVATE are then due again.
    if (old == handle && in.appActive) return;
    if (!in.appActive) {
        // Set before the messages go out, so a handler that activates a window does not start a
        // second round of WM_ACTIVATEAPP.
        in.appActive = true;
        for (Window* t : TopLevelWindows()) SendMessageA(t->handle, WM_ACTIVATEAPP, TRUE, 0);
    }
    if (old && old != handle) {
        SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageA(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(handle));
    }
    // The messages above run window procedures that may have destroyed this window, so its record
    // is looked up again.
    if (!(w = FindWindowRecord(handle))) return;
    in.active = handle;
    SendMessageA(handle, WM_NCACTIVATE, TRUE, 0);
    if (!(w = FindWindowRecord(handle))) return;
    SendMessageA(handle, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, w->minimized ? 1 : 0),
                 reinterpret_cast<LPARAM>(old == handle ? nullptr : old));
}

void ReturnToOwner(HWND owner) {
    Window* w = FindWindowRecord(owner);
    if (w) w = TopLevelOf(w);
    if (!w) return;
    // The surface is raised only when the host does not already give it the focus.
    if (w->surface && w->visible && !host::Current().hasFocus(w->surface)) host::Current().raiseSurface(w->surface);
    ActivateWindow(w->handle);
}

void DeactivateApp() {
    InputState& in = TheInput();
    HWND old = ActiveWindow();
    if (!in.appActive && !old) return;
    // Releases all keys, so one held while the application loses activation does not stay down.
    ResetKeyState();
    if (in.focus) {
        HWND focus = in.focus;
        // Cleared before the message, so GetFocus inside the WM_KILLFOCUS handler already returns
        // null.
        in.focus = nullptr;
        SendMessageA(focus, WM_KILLFOCUS, 0, 0);
    }
    if (old) {
        SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageA(old, WM_ACTIVATE, WA_INACTIVE, 0);
    }
    in.active = nullptr;
    if (in.appActive) {
        in.appActive = false;
        for (Window* t : TopLevelWindows()) SendMessageA(t->handle, WM_ACTIVATEAPP, FALSE, 0);
    }
    // Only a Direct3D device makes a window fullscreen, and Direct3D 9
    // minimises its fullscreen window when the application loses activation,
    // giving the display back to the desktop; the application sees
    // SIZE_MINIMIZED and its device is lost.
    for (Window* t : TopLevelWindows())
        if (t->fullscreen && t->visible && !t->minimized) ShowWindow(t->handle, SW_MINIMIZE);
}

// Returns a reference, so callers can store a new position through it as well as read it.
POINT& CursorPosition() { return TheInput().cursor; }

}  // namespace umbra::win32

using namespace umbra::win32;

// A null handle takes the focus away from the window that has it. An unknown or disabled window
// gets null back and the focus stays where it was.
HWND WINAPI SetFocus(HWND handle) {
    InputState& in = TheInput();
    HWND old = FindWindowRecord(in.focus) ? in.focus : nullptr;
    Window* w = FindWindowRecord(handle);
    if (handle && (!w || !w->enabled)) return nullptr;
    if (old == handle) return old;
    if (w) {
        Window* top = TopLevelOf(w);
        if (top->handle != ActiveWindow()) ActivateWindow(top->handle);
        if (!FindWindowRecord(handle)) return nullptr;
        // Activation sends messages, and a handler may already have focused this window; its
        // WM_SETFOCUS must not be sent twice. Otherwise the old focus is read again below, since a
        // handler may have moved it.
        if (in.focus == handle) return old;
        old = FindWindowRecord(in.focus) ? in.focus : nullptr;
    }
    in.focus = handle;
    if (old) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
    // The WM_KILLFOCUS handler may have moved the focus elsewhere; then this window is not told
    // that it has it.
    if (handle && in.focus == handle) SendMessageA(handle, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND WINAPI GetFocus(void) { return FindWindowRecord(TheInput().focus) ? TheInput().focus : nullptr; }

HWND WINAPI GetActiveWindow(void) { return ActiveWindow(); }

HWND WINAPI SetActiveWindow(HWND handle) {
    HWND old = ActiveWindow();
    ActivateWindow(handle);
    return old;
}

HWND WINAPI GetForegroundWindow(void) { return ActiveWindow(); }

BOOL WINAPI SetForegroundWindow(HWND handle) {
    if (!FindWindowRecord(handle)) return FALSE;
    ActivateWindow(handle);
    return TRUE;
}

HWND WINAPI SetCapture(HWND handle) {
    HWND old = GetCapture();
    if (FindWindowRecord(handle)) TheInput().capture = handle;
    return old;
}

BOOL WINAPI ReleaseCapture(void) {
    HWND old = GetCapture();
    // Cleared first, so GetCapture inside the WM_CAPTURECHANGED handler returns null.
    TheInput().capture = nullptr;
    if (old) SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND WINAPI GetCapture(void) { return FindWindowRecord(TheInput().capture) ? TheInput().capture : nullptr; }

SHORT WINAPI GetAsyncKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    auto i = static_cast<size_t>(vk);
    InputState& in = TheInput();
    // A key pressed and still held gives 0x8001, and 0x8000 on the next call. One pressed and
    // released since the last call gives 0x0001 once, then 0.
    SHORT state = static_cast<SHORT>((in.down[i] ? 0x8000 : 0) | (in.pressedSinceAsked[i] ? 1 : 0));
    in.pressedSinceAsked[i] = false;
    return state;
}

SHORT WINAPI GetKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    return static_cast<SHORT>(TheInput().down[static_cast<size_t>(vk)] ? 0x8000 : 0);
}
